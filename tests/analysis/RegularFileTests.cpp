/*
 * Builds a scratch folder with a plain file, a named pipe and symbolic links, then checks that
 * isRegularFile judges a path by what its links finally lead to and refuses pipes, folders,
 * devices and paths with nothing behind them.
 */
#include "analysis/RegularFile.h"
#include "support/LibraryFixtures.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

TEST (RegularFile, OnlyRegularFilesPassWithLinksFollowed)
{
    const auto folder = lumbrant::test::freshFolder ("regular");
    const auto file = folder.getChildFile ("kick.wav");
    ASSERT_TRUE (file.replaceWithText ("not really audio"));
    ASSERT_TRUE (lumbrant::test::makeFifo (folder.getChildFile ("pipe.wav")));
    ASSERT_TRUE (lumbrant::test::makeSymlink ("kick.wav", folder.getChildFile ("link.wav")));
    ASSERT_TRUE (lumbrant::test::makeSymlink ("pipe.wav", folder.getChildFile ("pipe link.wav")));
    ASSERT_TRUE (lumbrant::test::makeSymlink ("link.wav", folder.getChildFile ("link to link.wav")));
    // Nothing called gone.wav is created, so this link dangles; missing.wav in the table has no
    // directory entry at all.
    ASSERT_TRUE (lumbrant::test::makeSymlink ("gone.wav", folder.getChildFile ("broken.wav")));

    struct Case
    {
        juce::File file;
        bool regular;
    };
    const Case cases[] = {
        { file, true },
        { folder.getChildFile ("link.wav"), true },
        { folder.getChildFile ("link to link.wav"), true },
        { folder.getChildFile ("pipe.wav"), false },
        { folder.getChildFile ("pipe link.wav"), false },
        { folder.getChildFile ("broken.wav"), false },
        { folder.getChildFile ("missing.wav"), false },
        { folder, false },
        { juce::File ("/dev/null"), false },
        { juce::File(), false },
    };
    // The path is printed on a mismatch because the rows share one check; an empty juce::File
    // prints an empty path.
    for (const auto& c : cases)
        EXPECT_EQ (QuorvelFiles::isRegularFile (c.file), c.regular) << c.file.getFullPathName();
}
