// Groove files: the state's bytes in a ".lmgroove" file, written whole or not
// at all, and read back only when the file is a state of this plug-in.

#include "processor/PluginProcessor.h"
#include "support/SampleFiles.h"
#include "support/SignalMakers.h"
#include "support/StateFixtures.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <unistd.h>

using namespace lumbrant::test;

// The processor is given a step first so that the saved state differs from a default one and a
// file of default bytes could not pass.
TEST (GrooveFile, SavesTheStateBytesUnderTheGrooveExtension)
{
    QuorvelAudioProcessor p;
    p.setStep (2, 5, true);
    const auto folder = freshFolder ("groove-save");
    const auto target = folder.getChildFile ("take.lmgroove");
    ASSERT_TRUE (target.replaceWithText ("an older take"));

    // The caller asks for "take.wav" but the bytes are expected in "take.lmgroove": a different
    // extension is replaced, and the "plain" case below shows that a missing one is added. The
    // file already at the target proves that a save overwrites an older take.
    EXPECT_TRUE (p.saveGrooveToFile (folder.getChildFile ("take.wav")));
    EXPECT_TRUE (fileBytes (target) == savedState (p));
    EXPECT_FALSE (folder.getChildFile ("take.wav").exists());

    EXPECT_TRUE (p.saveGrooveToFile (folder.getChildFile ("plain")));
    EXPECT_TRUE (folder.getChildFile ("plain.lmgroove").existsAsFile());

    // Only the finished file appears: no temporary file is left beside it.
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFiles | juce::File::ignoreHiddenFiles, "*"), 2);
    // Hidden files are counted separately because the count above skips them; a leftover temporary
    // file with a leading dot would show up only here. The 2 above are "take.lmgroove" and
    // "plain.lmgroove".
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFiles, ".*"), 0);
}

TEST (GrooveFile, AFailedSaveReportsItAndLeavesTheOldFile)
{
    QuorvelAudioProcessor p;
    const auto folder = freshFolder ("groove-save");
    // A regular file cannot have children, so this save fails for every user, root included,
    // unlike the locked folder below.
    const auto blocker = folder.getChildFile ("not a folder");
    ASSERT_TRUE (blocker.replaceWithText ("a file where a folder should be"));
    EXPECT_FALSE (p.saveGrooveToFile (blocker.getChildFile ("take.lmgroove")));

    // A folder the user may not write: the existing groove stays as it was.
    const auto locked = folder.getChildFile ("locked");
    ASSERT_TRUE (locked.createDirectory());
    const auto old = locked.getChildFile ("take.lmgroove");
    ASSERT_TRUE (old.replaceWithText ("old take"));
    // Only the folder loses write permission, while the file in it keeps its own. The refusal
    // therefore comes from not being able to create or rename entries in the folder.
    ASSERT_TRUE (locked.setReadOnly (true));
    if (::access (locked.getFullPathName().toRawUTF8(), W_OK) != 0) // root may write anyway
    {
        EXPECT_FALSE (p.saveGrooveToFile (old));
        EXPECT_EQ (old.loadFileAsString(), "old take");
    }
    // Write permission is given back because the entries of a read-only folder cannot be deleted
    // when the tree is cleaned up later.
    locked.setReadOnly (false);
}

TEST (GrooveFile, LoadsAGrooveOfAnyExtension)
{
    const auto folder = freshFolder ("groove-load");
    const auto file = folder.getChildFile ("session.txt");
    {
        QuorvelAudioProcessor source;
        source.setStep (2, 5, true);
        source.setChannelPan (4, 0.5f);
        ASSERT_TRUE (file.replaceWithData (savedState (source).getData(), savedState (source).getSize()));
    }
    QuorvelAudioProcessor p;
    EXPECT_TRUE (p.loadGrooveFromFile (file));
    EXPECT_TRUE (p.getStep (2, 5));
    EXPECT_FLOAT_EQ (p.getChannelPan (4), 0.5f);
    // Saving again gives the very bytes that were loaded, so nothing was lost or altered on the
    // way.
    EXPECT_TRUE (savedState (p) == fileBytes (file));
}

TEST (GrooveFile, RefusesWhatIsNotAGrooveAndChangesNothing)
{
    const auto folder = freshFolder ("groove-load");
    const auto wav = writeWav (folder.getChildFile ("take.wav"), { steadySine (440.0, 0.2, 44100.0) }, 44100.0);
    const auto empty = folder.getChildFile ("empty.lmgroove");
    ASSERT_TRUE (empty.create());
    const auto otherRoot = folder.getChildFile ("other.lmgroove");
    {
        // The block is well formed and differs from a groove in its root tag, so the refusal has
        // to come from checking that name.
        juce::XmlElement root ("QUORVEL_GLOBAL_LIBRARY");
        const auto block = stateBlock (root);
        ASSERT_TRUE (otherRoot.replaceWithData (block.getData(), block.getSize()));
    }
    const auto magicOnly = folder.getChildFile ("magic.lmgroove");
    // The length is given explicitly because the data holds zero bytes, where a string length
    // would stop. The 13 includes the literal's closing zero.
    ASSERT_TRUE (magicOnly.replaceWithData ("\x56\x43\x32\x21\x05\0\0\0<a/>", 13));
    // Larger than any state is read at all: a sparse file, so the test writes nothing.
    const auto huge = folder.getChildFile ("huge.lmgroove");
    ASSERT_TRUE (huge.replaceWithData ("\x56\x43\x32\x21", 4));
    // Here truncate lengthens the four-byte file to one byte past the limit, the smallest size
    // that is too large.
    ASSERT_EQ (::truncate (huge.getFullPathName().toRawUTF8(), QuorvelAudioProcessor::grooveFileByteLimit + 1), 0);

    QuorvelAudioProcessor p;
    p.setStep (2, 5, true);
    const auto before = savedState (p);
    for (const auto& file : { wav, empty, otherRoot, magicOnly, huge, folder.getChildFile ("missing.lmgroove"), folder })
    {
        EXPECT_FALSE (p.loadGrooveFromFile (file)) << file.getFileName();
        // The state is compared after each file, so a load that changed something before refusing
        // is pinned on the file that caused it.
        EXPECT_TRUE (savedState (p) == before) << file.getFileName();
    }
}
