// The export decisions without a window: which lanes a bounce writes and under
// which names, the questions before a file is replaced, what the notices say,
// the drag's URLs and the clipboard text. Dialogs are answered by a fake seam
// whose clock stands at 2024-05-01 12:00:00.

#include "editor/ExportActions.h"

#include "support/EditorRig.h"
#include "support/FakeSeam.h"
#include "support/PlaybackRig.h"

#include <gtest/gtest.h>

using namespace lumbrant::test;

namespace
{
// The tests call the export actions directly and read the outcome from two places: the files in a
// temporary home and the lists in which the fake seam records choosers, questions, notices, drags
// and copied text. A dialog stays pending until the test answers it through the seam, so the state
// before and after an answer can be compared. Row names reach the actions through a callback that
// hands out the rows built here, which lets a test relabel one.
const ExportActions::Rows defaultRows()
{
    ExportActions::Rows rows;
    const char* tags[] = { "KICK", "BASS", "HI_HAT", "CLAP", "PERC_1", "PERC_2", "SYNTH", "VOCAL", "TOP_LOOP" };
    for (int r = 0; r < 9; ++r)
        rows.tags[(size_t) r] = tags[r];
    return rows;
}

// Fills lane 5 with a tone of 88200 samples at 44100 Hz, which is 2 s or four beats at the
// fixture's 120 BPM. In the default rows lane 5 is shown by the second row, so its files carry the
// number 2 and the tag BASS.
void bassLoop (QuorvelAudioProcessor& p)
{
    loadLane (p, 5, makeSample (2, 88200, [] (int, int i) { return 0.3f * (float) std::sin (i * 0.0125); }), 44100.0,
              true, 1);
}

// The order of the members matters. The temporary home must be in place before the processor is
// made, and the actions come last because they are built from the processor, the seam and the
// rows. Destruction runs the other way, so the actions go first.
struct Fixture
{
    ScopedTempHome home;
    std::unique_ptr<QuorvelAudioProcessor> processor = quietProcessor();
    FakeSeam seam;
    ExportActions::Rows rows = defaultRows();
    // The callback returns the fixture's current rows when it is called, so changing a tag after
    // construction still takes effect.
    ExportActions actions { *processor, seam, [this] { return rows; } };

    Fixture()
    {
        processor->setStepCount (16);
        processor->hostBpm.store (120.0);
    }

    // The argument false selects the folder for dragged audio; dragged MIDI files go to a folder
    // of their own.
    juce::File loops() const { return ExportActions::dragFolder (false); }
};

juce::MemoryBlock bytesOf (const juce::File& file)
{
    juce::MemoryBlock bytes;
    file.loadFileAsData (bytes);
    return bytes;
}
} // namespace

TEST (ExportActions, BouncesTakeAudibleRowsAndNeverReplaceADraggedFile)
{
    Fixture f;
    kickOnTheBeats (*f.processor);
    bassLoop (*f.processor);
    f.processor->setChannelMuted (5, true);

    struct Case
    {
        int lane;
        const char* expected; // file name written, empty for none
    };
    const Case cases[] = {
        { -1, "LM_20240501_120000_1_KICK.wav" },   // lane 5 is muted
        { -1, "LM_20240501_120000_1_KICK_2.wav" }, // same second: a new name, the first file kept
        { 5, "LM_20240501_120000_2_BASS.wav" },    // a single lane is written even when muted
    };
    // The cases share one fixture and must run in this order. The second gets the suffix _2
    // because the first has already written the same name under the same stopped clock.
    for (const auto& c : cases)
    {
        const auto written = f.actions.bounceLoopsToFiles (c.lane);
        // Stops the test unless exactly one path came back, since the next lines read the first
        // entry.
        ASSERT_EQ (written.size(), 1) << c.expected;
        EXPECT_EQ (juce::File (written[0]), f.loops().getChildFile (c.expected));
        EXPECT_TRUE (juce::File (written[0]).existsAsFile());
    }
    EXPECT_TRUE (f.loops().getChildFile ("LM_20240501_120000_1_KICK.wav").existsAsFile());
    EXPECT_EQ (f.loops().getFullPathName(),
               juce::File::getSpecialLocation (juce::File::userMusicDirectory).getFullPathName() + "/Lumbrant/Dragged Loops");

    // Nothing audible: no file, no clipboard text, no drag (so no COPIED flash).
    f.processor->setChannelMuted (0, true);
    // The three files written above are still in the folder. Comparing the count catches a file
    // that was written before an action reported that it had nothing to do.
    const auto before = f.loops().getNumberOfChildFiles (juce::File::findFiles);
    EXPECT_FALSE (f.actions.copyAudioToClipboard (-1));
    EXPECT_FALSE (f.actions.dragOutAudio (-1));
    EXPECT_EQ (f.loops().getNumberOfChildFiles (juce::File::findFiles), before);
    EXPECT_TRUE (f.seam.copies.isEmpty());
    EXPECT_TRUE (f.seam.drags.empty());
}

TEST (ExportActions, TheDragOffersFileUrlsAndTheClipboardGetsThePathsLineByLine)
{
    Fixture f;
    kickOnTheBeats (*f.processor);
    bassLoop (*f.processor);

    ASSERT_TRUE (f.actions.dragOutAudio (-1));
    ASSERT_EQ (f.seam.drags.size(), 1u);
    ASSERT_EQ (f.seam.drags[0].size(), 2);
    EXPECT_TRUE (f.seam.drags[0][0].startsWith ("file:///"));
    // The offered text is a URL, so the space in the folder's name appears as %20. The clipboard
    // check below expects plain paths.
    EXPECT_TRUE (f.seam.drags[0][0].endsWith ("/Dragged%20Loops/LM_20240501_120000_1_KICK.wav")) << f.seam.drags[0][0];

    ASSERT_TRUE (f.actions.copyAudioToClipboard (-1));
    ASSERT_EQ (f.seam.copies.size(), 1);
    // The drag above has already written both lanes and the clock has not moved, so each name gets
    // the suffix _2. The paths are joined by one line feed, with none after the last.
    EXPECT_EQ (f.seam.copies[0], f.loops().getChildFile ("LM_20240501_120000_1_KICK_2.wav").getFullPathName() + "\n"
                                     + f.loops().getChildFile ("LM_20240501_120000_2_BASS_2.wav").getFullPathName());
}

TEST (ExportActions, RowTagsNameBouncesAndStemsWhileDialogsAndMidiDragsKeepLaneTags)
{
    Fixture f;
    kickOnTheBeats (*f.processor);
    bassLoop (*f.processor);
    // Only the row's tag changes here. The names below then show which exports follow the row and
    // which follow the lane.
    f.rows.tags[1] = "SUB_808"; // the row showing lane 5 is labelled "SUB / 808"

    EXPECT_TRUE (juce::File (f.actions.bounceLoopsToFiles (5)[0]).getFileName() == "LM_20240501_120000_2_SUB_808.wav");

    const auto stems = freshFolder ("stems");
    f.actions.exportStems (stems);
    // Stems carry the row number and the row's tag but no time stamp, so a second export into the
    // same folder meets its own files.
    EXPECT_TRUE (stems.getChildFile ("2_SUB_808.wav").existsAsFile());

    f.actions.chooseExportDestination (5, false);
    ASSERT_EQ (f.seam.choosers.size(), 1u);
    EXPECT_EQ (f.seam.choosers[0].chooser.title, "Export QUORVEL");
    // Still BASS although the row is now tagged SUB_808: the suggested name in the dialog comes
    // from the lane, not from the row.
    EXPECT_EQ (f.seam.choosers[0].chooser.start.getFileName(), "LUMBRANT_BASS.wav");
    EXPECT_EQ (f.seam.choosers[0].chooser.pattern, "*.wav");
    EXPECT_TRUE (f.seam.choosers[0].chooser.save);
    f.actions.chooseExportDestination (0, true);
    EXPECT_EQ (f.seam.choosers.back().chooser.start.getFileName(), "LUMBRANT_KICK_MIDI.mid");
    f.actions.chooseExportDestination (-1, false);
    // Lane -1 stands for all lanes, and the suggested name then has no lane tag.
    EXPECT_EQ (f.seam.choosers.back().chooser.start.getFileName(), "QUORVEL_ALL.wav");

    f.actions.dragOutMidi (0);
    ASSERT_EQ (f.seam.drags.size(), 1u);
    // A dragged MIDI file has the time stamp and the lane's tag, without the row number that a
    // bounced loop has.
    EXPECT_TRUE (f.seam.drags[0][0].endsWith ("/Dragged%20MIDI/LM_20240501_120000_KICK.mid")) << f.seam.drags[0][0];
}

TEST (ExportActions, AForcedExtensionAsksAboutTheFileWrittenAndCancelKeepsItsBytes)
{
    Fixture f;
    kickOnTheBeats (*f.processor);
    const auto folder = freshFolder ("export");
    const auto beat = folder.getChildFile ("beat.wav");
    ASSERT_TRUE (beat.replaceWithText ("an older take"));
    const auto before = bytesOf (beat);

    // The name is passed without an extension. The question must be about beat.wav, because a
    // check on the bare name would find nothing and the older take would be replaced unasked.
    f.actions.exportToChosenFile (folder.getChildFile ("beat"), 0, false);
    ASSERT_EQ (f.seam.questions.size(), 1u);
    EXPECT_EQ (f.seam.questions[0].title, "Replace file?");
    EXPECT_EQ (f.seam.questions[0].body, "beat.wav already exists. Replace it?");
    EXPECT_EQ (f.seam.questions[0].yes, "Replace");
    f.seam.answerQuestion (false);
    EXPECT_TRUE (bytesOf (beat) == before);
    // A cancel is silent: the bytes stay as they were and no notice appears.
    EXPECT_TRUE (f.seam.notices.empty());

    f.actions.exportToChosenFile (folder.getChildFile ("beat"), 0, false);
    f.seam.answerQuestion (true);
    // The same request is made again and accepted. Different bytes show that the old text was
    // really replaced, not just reported as exported.
    EXPECT_FALSE (bytesOf (beat) == before);
    ASSERT_EQ (f.seam.notices.size(), 1u);
    EXPECT_EQ (f.seam.notices[0].title, "WAV exported");
    EXPECT_EQ (f.seam.notices[0].detail, "beat.wav");
}

TEST (ExportActions, TheMidiNoticeNamesTheLaneTheNotesAndTheFileWritten)
{
    Fixture f;
    kickOnTheBeats (*f.processor);
    const auto folder = freshFolder ("midi");
    int notes = 0;
    juce::String report;
    // An export straight through the processor supplies the report text, so the expected notice is
    // built from the same source as the real one and doesn't depend on its wording.
    ASSERT_TRUE (f.processor->exportMidi (folder.getChildFile ("reference.mid"), 0, &notes, &report));

    f.actions.exportToChosenFile (folder.getChildFile ("beat"), 0, true);
    ASSERT_EQ (f.seam.notices.size(), 1u);
    EXPECT_EQ (f.seam.notices[0].kind, 0);
    EXPECT_EQ (f.seam.notices[0].title, "MIDI exported");
    // The lane tag and the note count come first, then the name with the added extension, then an
    // empty line and the processor's report.
    EXPECT_EQ (f.seam.notices[0].body, "KICK: 4 notes extracted from the audio.\nbeat.mid\n\n" + report);
    EXPECT_TRUE (folder.getChildFile ("beat.mid").existsAsFile());
}

TEST (ExportActions, AStemThatCannotBeWrittenIsNamedAndTheOthersAreWritten)
{
    Fixture f;
    kickOnTheBeats (*f.processor);
    const auto folder = freshFolder ("stems");
    // A directory under a stem's name does two jobs. It counts as an existing entry, which brings
    // up the question, and it can't be written as a file, which makes this one stem fail after the
    // answer is yes.
    ASSERT_TRUE (folder.getChildFile ("3_HI_HAT.wav").createDirectory());

    f.actions.exportStems (folder);
    ASSERT_EQ (f.seam.questions.size(), 1u); // asked once for the whole folder
    EXPECT_EQ (f.seam.questions[0].title, "Replace files?");
    EXPECT_EQ (f.seam.questions[0].body, "Some files already exist in this folder. Replace them?");
    f.seam.answerQuestion (true);

    ASSERT_EQ (f.seam.notices.size(), 1u);
    EXPECT_EQ (f.seam.notices[0].kind, 1);
    EXPECT_EQ (f.seam.notices[0].title, "WAV export incomplete");
    EXPECT_EQ (f.seam.notices[0].body, "These stems could not be written: 3_HI_HAT.wav.");
    EXPECT_EQ (f.seam.notices[0].detail, folder.getFullPathName());
    // Only lane 0 is loaded, yet eight files are expected: empty lanes are written as stems too,
    // and the failure of the third doesn't stop the six after it.
    for (const char* name : { "1_KICK.wav", "2_BASS.wav", "4_CLAP.wav", "5_PERC_1.wav", "6_PERC_2.wav", "7_SYNTH.wav",
                              "8_VOCAL.wav", "9_TOP_LOOP.wav" })
        EXPECT_TRUE (folder.getChildFile (name).existsAsFile()) << name;
    const auto blocked = folder.getChildFile ("3_HI_HAT.wav").getFullPathName();
    // The path appears twice in the line, first as the target of the export and then inside the
    // reason for the failure.
    EXPECT_TRUE (QuorvelAudioProcessor::logFile().loadFileAsString().contains (
        "EXPORT failed  wav  " + blocked + "  " + blocked + " is a folder, not a file"));
}

TEST (ExportActions, ABusyLaneLockDoesNotMakeALoadedLaneLookEmpty)
{
    Fixture f;
    kickOnTheBeats (*f.processor);
    {
        // The lock is held by someone else while the action checks lane 0. Failing to get it must
        // not be taken for an empty lane, so the file chooser has to open without a notice.
        const LaneLockHolder busy (*f.processor, 200);
        f.actions.chooseExportDestination (0, false);
    }
    EXPECT_TRUE (f.seam.notices.empty());
    ASSERT_EQ (f.seam.choosers.size(), 1u);

    f.actions.chooseExportDestination (3, false); // really empty
    ASSERT_EQ (f.seam.notices.size(), 1u);
    EXPECT_EQ (f.seam.notices[0].title, "Empty channel");
    EXPECT_EQ (f.seam.notices[0].body, "Load a sample or press GENERATE on this channel first, then export it.");
}

TEST (ExportActions, AnswersAfterTheActionsAreGoneDoNothing)
{
    ScopedTempHome home;
    auto processor = quietProcessor();
    kickOnTheBeats (*processor);
    FakeSeam seam;
    // Built without the fixture because the actions must go away before the seam and the processor
    // do.
    auto actions = std::make_unique<ExportActions> (*processor, seam, [] { return defaultRows(); });
    actions->chooseExportDestination (0, false);
    actions.reset();
    // The pending answer is kept by the seam and so outlives the actions. Its callback has to find
    // out that they are gone before it uses them.
    seam.answerChooser ({ freshFolder ("late").getChildFile ("late.wav") });
    EXPECT_TRUE (seam.notices.empty());
}
