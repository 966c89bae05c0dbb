// SAVE GROOVE, LOAD GROOVE and ADD PACKS without a window: what each dialog
// asks, what its answer does, and that a refused or cancelled answer changes
// nothing.

#include "editor/FileDialogs.h"

#include "support/FakeSeam.h"
#include "support/LibraryFixtures.h"
#include "support/StateFixtures.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

using namespace lumbrant::test;

namespace
{
// Each test lets a dialog register its chooser or question with the fake seam, answers it there,
// and then compares files, the processor's saved state and the two counters kept here. The
// counters rise when the dialogs report a loaded groove or added packs, so a refused or cancelled
// answer must leave them alone. The temporary home comes first among the members, ahead of the
// processor and the dialogs that work inside it.
struct Fixture
{
    ScopedTempHome home;
    QuorvelAudioProcessor processor;
    FakeSeam seam;
    FileDialogs dialogs { processor, seam };
    int loads = 0, packsAdded = 0;

    Fixture()
    {
        dialogs.onGrooveLoaded = [this] { ++loads; };
        dialogs.onPacksAdded = [this] { ++packsAdded; };
    }
};

// Writes the given bytes followed by a run of zero bytes and replaces what the file held. Eight
// head bytes and 64 zeros, as used below, make a file of 72 bytes.
juce::File writeBytes (const juce::File& file, std::initializer_list<uint8_t> head, int zeros = 0)
{
    juce::MemoryBlock bytes;
    for (auto b : head)
        bytes.append (&b, 1);
    const uint8_t zero = 0;
    for (int i = 0; i < zeros; ++i)
        bytes.append (&zero, 1);
    file.replaceWithData (bytes.getData(), bytes.getSize());
    return file;
}
} // namespace

TEST (FileDialogs, SaveLoadSaveGivesTheSameBytesAndAskedAboutTheFileWritten)
{
    Fixture f;
    // A step that was switched on gives the groove some content of its own, so the comparison of
    // the two saves at the end covers more than an untouched processor.
    f.processor.setStep (2, 5, true);
    f.dialogs.saveGroove();
    ASSERT_EQ (f.seam.choosers.size(), 1u);
    const auto& save = f.seam.choosers[0].chooser;
    EXPECT_EQ (save.title, "Save groove");
    EXPECT_EQ (save.start, FileDialogs::groovesFolder().getChildFile ("My Groove 2024-05-01 12-00.lmgroove"));
    EXPECT_EQ (save.pattern, "*.lmgroove");
    EXPECT_TRUE (save.save && ! save.folders);
    EXPECT_TRUE (FileDialogs::groovesFolder().isDirectory());

    const auto first = FileDialogs::groovesFolder().getChildFile ("take");
    // The answer has no extension. Both the notice and the file on disk must carry the added one.
    f.seam.answerChooser ({ first });
    ASSERT_EQ (f.seam.notices.size(), 1u);
    EXPECT_EQ (f.seam.notices[0].title, "Groove saved");
    EXPECT_EQ (f.seam.notices[0].detail, "take.lmgroove");
    const auto saved = first.withFileExtension ("lmgroove");

    f.dialogs.loadGroove();
    EXPECT_EQ (f.seam.choosers.back().chooser.start, FileDialogs::groovesFolder());
    f.seam.answerChooser ({ saved });
    EXPECT_EQ (f.loads, 1);

    // Saving over it asks about take.lmgroove, the file actually written.
    f.dialogs.saveGrooveTo (first);
    // This question is left unanswered, so take.lmgroove keeps the bytes of the first save and can
    // be compared below.
    ASSERT_EQ (f.seam.questions.size(), 1u);
    EXPECT_EQ (f.seam.questions[0].body, "take.lmgroove already exists. Replace it?");
    const auto again = FileDialogs::groovesFolder().getChildFile ("again.lmgroove");
    f.dialogs.saveGrooveTo (again);
    // The second file is written after the load, so a value that loading dropped or altered would
    // show as a difference between the files.
    EXPECT_TRUE (fileBytes (again) == fileBytes (saved));
}

TEST (FileDialogs, WhatIsNotAGrooveIsRefusedAtOnceAndChangesNothing)
{
    Fixture f;
    f.processor.setStep (1, 3, true);
    // The state is taken with one step set, so a refused load that reset the processor would be
    // noticed as well as one that took over foreign data.
    const auto before = savedState (f.processor);
    const auto folder = freshFolder ("not-grooves");
    {
        juce::XmlElement other ("SOMETHING_ELSE");
        juce::MemoryBlock block;
        // The block is a properly wrapped XML document with the wrong root name. It gets past the
        // unpacking and has to be refused for its content.
        juce::AudioProcessor::copyXmlToBinary (other, block);
        folder.getChildFile ("other.lmgroove").replaceWithData (block.getData(), block.getSize());
    }
    // The fixed seed gives the same 4096 bytes in each run.
    juce::Random random (7);
    juce::MemoryBlock noise (4096);
    random.fillBitsRandomly (noise.getData(), noise.getSize());
    folder.getChildFile ("random.lmgroove").replaceWithData (noise.getData(), noise.getSize());
    folder.getChildFile ("empty.lmgroove").create();
    writeBytes (folder.getChildFile ("zero-length.lmgroove"), { 0x56, 0x43, 0x32, 0x21, 0, 0, 0, 0 }, 64);
    ASSERT_TRUE (makeFifo (folder.getChildFile ("pipe.lmgroove")));

    for (const char* name : { "empty.lmgroove", "random.lmgroove", "other.lmgroove", "zero-length.lmgroove",
                              "pipe.lmgroove" })
    {
        // Cleared for each file, so that exactly one notice is expected and the first entry
        // belongs to the current name.
        f.seam.notices.clear();
        f.dialogs.loadGrooveFrom (folder.getChildFile (name)); // a pipe would block here if it were opened
        ASSERT_EQ (f.seam.notices.size(), 1u) << name;
        EXPECT_EQ (f.seam.notices[0].title, "Not a valid groove") << name;
        EXPECT_EQ (f.seam.notices[0].body, "This file is not a LUMBRANT groove (.lmgroove).");
        EXPECT_EQ (f.seam.notices[0].detail, name);
    }
    // The pipe is turned away for its type and not for its content, and the log line tells the two
    // apart.
    EXPECT_TRUE (QuorvelAudioProcessor::logFile().loadFileAsString().contains (
        "GROOVE load refused  not a regular file  " + folder.getChildFile ("pipe.lmgroove").getFullPathName()));
    // A folder is not offered as a file: nothing happens at all.
    f.seam.notices.clear();
    f.dialogs.loadGrooveFrom (folder);
    EXPECT_TRUE (f.seam.notices.empty());
    EXPECT_EQ (f.loads, 0);
    EXPECT_TRUE (savedState (f.processor) == before);
}

TEST (FileDialogs, AddPacksRegistersChosenFoldersInOrderAndACancelChangesNothing)
{
    Fixture f;
    const auto root = freshFolder ("packs");
    // The names are chosen so that the order of the answer differs from the alphabetical one:
    // Zebra Drums must stay ahead of Alpha Keys.
    const auto a = root.getChildFile ("Zebra Drums"), b = root.getChildFile ("Alpha Keys");
    writeTinyPack (a, 2);
    writeTinyPack (b, 2);
    const auto file = root.getChildFile ("loose.wav");
    ASSERT_TRUE (writeSilence (file, 0.5));

    f.dialogs.addPacks();
    ASSERT_EQ (f.seam.choosers.size(), 1u);
    const auto& chooser = f.seam.choosers[0].chooser;
    EXPECT_EQ (chooser.title, "Add sample pack folders to QUORVEL library");
    EXPECT_TRUE (chooser.folders && chooser.multiple && ! chooser.save);
    // A loose file lies between the two folders in the answer. It must be skipped without ending
    // the loop, since the folder after it still has to be added.
    f.seam.answerChooser ({ a, file, b });
    const auto names = f.processor.getLibraryPackNames();
    ASSERT_EQ (names.size(), 2);
    EXPECT_EQ (names[0], "Zebra Drums");
    EXPECT_EQ (names[1], "Alpha Keys");
    // The callback runs once for the whole answer, not once for each of the two packs.
    EXPECT_EQ (f.packsAdded, 1);
    ASSERT_TRUE (waitForLibraryIdle (f.processor, 10000));

    f.processor.saveGlobalLibrary();
    // The list is written in the background, so the test waits for the writer. Without that the
    // file could be absent or change after its bytes are read.
    f.processor.libraryListWriter.waitUntilIdle();
    const auto library = dataFolder().getChildFile ("library.xml");
    ASSERT_TRUE (library.existsAsFile());
    const auto bytes = fileBytes (library);
    f.dialogs.addPacks();
    // An empty result is how a cancelled chooser answers.
    f.seam.answerChooser ({});
    EXPECT_TRUE (fileBytes (library) == bytes);
    EXPECT_EQ (f.packsAdded, 1);
}
