/*
 * Indexes a real sample folder with a full processor and compares the library with a separate walk
 * over the same directory. The walk counts the files that isIndexedSample accepts, and the
 * library, keyed by full path, must hold exactly those. Entries from the drums folder then check
 * category and loop detection by file name prefix.
 */
#include "library/LibraryListing.h"
#include "library/SampleCategory.h"
#include "support/LibraryFixtures.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

// Debian's lmms-common ships a few hundred real samples (Ogg, FLAC and WAV):
// the library must index every one of them and sort the plainly named drum
// hits into their categories.
TEST (LibrarySmoke, IndexesTheLmmsSampleFolder)
{
    const juce::File samples ("/usr/share/lmms/samples");
    if (! samples.isDirectory())
        GTEST_SKIP() << "lmms-common is not installed";

    const lumbrant::test::ScopedTempHome home;
    QuorvelAudioProcessor p;
    p.addLibraryFolderAsync (samples, true);
    ASSERT_TRUE (lumbrant::test::waitForLibraryIdle (p, 600000));

    const auto library = lumbrant::test::libraryByPath (p);
    int listed = 0;
    for (const auto& entry : juce::RangedDirectoryIterator (samples, true, "*", juce::File::findFiles))
    {
        if (! QuorvelLibraryListing::isIndexedSample (entry.getFile()))
            continue;
        ++listed;
        EXPECT_EQ (library.count (entry.getFile().getFullPathName()), 1u) << entry.getFile().getFullPathName();
    }
    EXPECT_GT (listed, 200);
    // With every listed path found above, equal sizes rule out extra entries.
    EXPECT_EQ ((int) library.size(), listed);

    struct Case
    {
        const char* prefix;
        int category;
    };
    const Case cases[] = {
        { "kick", SampleCategory::kick },
        { "clap", SampleCategory::clap },
        { "snare", SampleCategory::clap },
        { "hihat", SampleCategory::hiHat },
    };
    int checked = 0;
    for (const auto& [path, entry] : library)
    {
        if (entry.file.getParentDirectory().getFileName() != "drums")
            continue;
        for (const auto& c : cases)
        {
            if (! entry.file.getFileName().startsWith (c.prefix))
                continue;
            ++checked;
            // subCategoryBase folds a sub-code into its parent, so a snare file passes as clap or
            // as the snare sub-code.
            EXPECT_EQ (subCategoryBase (entry.category), c.category) << path;
            EXPECT_FALSE (entry.isLoop) << path;
        }
    }
    // Without a minimum the checks above would also pass if no file matched a prefix.
    EXPECT_GT (checked, 30);
}
