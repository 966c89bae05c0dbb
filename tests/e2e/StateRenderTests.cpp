// lumbrant-render's state and groove options, run as a user would: a state saved
// by one run and restored by another in a new HOME plays the same groove, a
// groove file holds the state's bytes, and a file that is not a state is refused.

#include "e2e/ToolRun.h"
#include "support/SampleFiles.h"
#include "support/StateFixtures.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>

namespace
{
// Allows 300000 ms a run and passes no env options, so the tests give full paths for whatever they
// read back.
lumbrant::test::ToolRun runTool (const juce::StringArray& args, const juce::File& home)
{
    return lumbrant::test::runRenderTool (args, home, 300000);
}

// An unreadable file gives a buffer with no channels and no samples instead of a failure, so
// callers have to check the length or level before they trust a comparison.
juce::AudioBuffer<float> readWav (const juce::File& file)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
    juce::AudioBuffer<float> audio;
    if (reader != nullptr)
    {
        audio.setSize ((int) reader->numChannels, (int) reader->lengthInSamples);
        reader->read (&audio, 0, audio.getNumSamples(), 0, true, true);
    }
    return audio;
}
} // namespace

// Three runs: the first makes a groove and saves it as a state and as a groove file, the second
// restores the state, the third loads the groove file. Each of the later two gets a new home, so
// what they play has to come from the file they are given.
TEST (StateRender, AStateSavedByOneRunPlaysTheSameGrooveInAnother)
{
    const auto home = lumbrant::test::freshFolder ("state-home");
    const auto work = lumbrant::test::freshFolder ("state-work");
    const auto state = work.getChildFile ("session.state");
    const auto first = work.getChildFile ("first.wav");
    const auto take = work.getChildFile ("take.wav");

    const auto saved = runTool ({ "--bars", "2", "--bpm", "124", "--out", first.getFullPathName(), "--state-out",
                                  state.getFullPathName(), "--groove-save", take.getFullPathName() },
                                home);
    ASSERT_EQ (saved.exitCode, 0) << saved.output;
    ASSERT_TRUE (state.existsAsFile());
    // The size the tool prints must be the size of the file on disk, so a short write shows up
    // here.
    EXPECT_TRUE (saved.output.contains ("state: " + juce::String (state.getSize()) + " bytes")) << saved.output;

    // SAVE GROOVE with any name writes the same bytes under the groove extension.
    const auto groove = work.getChildFile ("take.lmgroove");
    EXPECT_TRUE (lumbrant::test::fileBytes (groove) == lumbrant::test::fileBytes (state));
    // The extension is replaced, not added: asking for take.wav leaves take.lmgroove and no
    // take.wav.
    EXPECT_FALSE (take.exists());

    const auto newHome = lumbrant::test::freshFolder ("state-home");
    const auto second = work.getChildFile ("second.wav");
    const auto restored = runTool ({ "--bars", "2", "--bpm", "124", "--out", second.getFullPathName(), "--state-in",
                                     state.getFullPathName() },
                                   newHome);
    ASSERT_EQ (restored.exitCode, 0) << restored.output;
    // A restored run must neither generate a groove of its own nor fall back on the demo pack;
    // either could cover up a state that did not load.
    EXPECT_FALSE (restored.output.contains ("GENERATE ALL")) << restored.output;
    EXPECT_FALSE (restored.output.contains ("demo pack")) << restored.output;
    for (int lane = 0; lane < 9; ++lane)
    {
        const auto line = "lane " + juce::String (lane) + ": ";
        // Cuts out the text from "lane N: " up to the line's end, prefix included, so the whole
        // lane line is compared between the runs.
        const auto firstLine = saved.output.fromFirstOccurrenceOf (line, true, false).upToFirstOccurrenceOf ("\n", false, false);
        const auto secondLine = restored.output.fromFirstOccurrenceOf (line, true, false).upToFirstOccurrenceOf ("\n", false, false);
        EXPECT_EQ (secondLine, firstLine);
    }

    const auto a = readWav (first), b = readWav (second);
    ASSERT_EQ (a.getNumSamples(), b.getNumSamples());
    // Two silent or empty files would agree with each other, so the first must have a real level;
    // this also keeps levelA on channel 0 from being a zero divisor below.
    ASSERT_GT (a.getRMSLevel (0, 0, a.getNumSamples()), 0.01f);
    for (int c = 0; c < 2; ++c)
    {
        const double levelA = a.getRMSLevel (c, 0, a.getNumSamples());
        const double levelB = b.getRMSLevel (c, 0, b.getNumSamples());
        // Compares loudness, not samples: 0.1 dB allows levelB / levelA from about 0.989 to 1.012.
        EXPECT_NEAR (20.0 * std::log10 (levelB / levelA), 0.0, 0.1) << "channel " << c;
    }

    // The groove file, loaded as the editor's LOAD GROOVE does, plays the same too.
    const auto third = work.getChildFile ("third.wav");
    const auto loaded = runTool ({ "--bars", "2", "--bpm", "124", "--out", third.getFullPathName(), "--groove-load",
                                   groove.getFullPathName() },
                                 lumbrant::test::freshFolder ("state-home"));
    ASSERT_EQ (loaded.exitCode, 0) << loaded.output;
    const auto c = readWav (third);
    // The lengths must match before the loop, which indexes both buffers by c's sample count.
    ASSERT_EQ (c.getNumSamples(), b.getNumSamples());
    // This comparison is exact, unlike the one in decibels above, because the second and third
    // runs both start from the same saved bytes. ASSERT stops at the first differing sample
    // instead of reporting thousands.
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < c.getNumSamples(); ++i)
            ASSERT_EQ (c.getSample (ch, i), b.getSample (ch, i)) << "sample " << i;
}

TEST (StateRender, RefusesAFileThatIsNotAStateAndWritesNothing)
{
    const auto home = lumbrant::test::freshFolder ("state-home");
    const auto work = lumbrant::test::freshFolder ("state-work");
    const auto notAState = work.getChildFile ("take.wav");
    // Starts like a WAV header but is only 16 characters of text, so the file exists and can be
    // read, yet holds no state.
    ASSERT_TRUE (notAState.replaceWithText ("RIFF....WAVEfmt "));
    const auto out = work.getChildFile ("out.wav");

    struct Case { const char* option; const char* message; };
    const Case cases[] = { { "--groove-load", "groove file refused" }, { "--state-in", "state file refused" } };
    for (const auto& c : cases)
    {
        // Each option is tried with a file of the wrong content and with a path that does not
        // exist; both must end in the same message and exit code 2.
        for (const auto& file : { notAState, work.getChildFile ("missing.state") })
        {
            const auto run = runTool ({ c.option, file.getFullPathName(), "--out", out.getFullPathName() }, home);
            EXPECT_EQ (run.exitCode, 2) << run.output;
            EXPECT_TRUE (run.output.contains (c.message)) << run.output;
            // Every run names this output, so its absence shows the refusal came before anything
            // was written there. It also means no earlier run can leave a file that upsets a later
            // check.
            EXPECT_FALSE (out.exists());
        }
    }
    // The option comes last with no value after it, which must be reported as a missing argument,
    // not as a refused file.
    const auto run = runTool ({ "--state-in" }, home);
    EXPECT_EQ (run.exitCode, 2) << run.output;
    EXPECT_TRUE (run.output.contains ("--state-in needs FILE")) << run.output;
}

TEST (StateRender, ALaneWhoseFileIsGoneSaysItDidNotLoad)
{
    const auto home = lumbrant::test::freshFolder ("state-home");
    const auto work = lumbrant::test::freshFolder ("state-work");
    const auto first = work.getChildFile ("first.wav"), second = work.getChildFile ("second.wav");
    // Both lanes need a real file for the saving run; the files are removed only afterwards.
    for (const auto& file : { first, second })
        ASSERT_TRUE (lumbrant::test::writeSampleFile (file, { lumbrant::test::steadySine (440.0, 1.0, 44100.0) }, 44100.0,
                                                      lumbrant::test::SampleFormat::wav));
    const auto state = work.getChildFile ("lanes.state");
    // Only lane 0 gets an edit. That is the one difference between the two lanes, and it decides
    // which message each gives on restore.
    const auto saved = runTool ({ "--lane", "0=" + first.getFullPathName(), "--lane", "1=" + second.getFullPathName(),
                                  "--edit", "0:reverse", "--bars", "1", "--out", work.getChildFile ("a.wav").getFullPathName(),
                                  "--state-out", state.getFullPathName() },
                                home);
    ASSERT_EQ (saved.exitCode, 0) << saved.output;
    // Deleted after the saving run has exited, so the state still names both paths but neither can
    // be opened.
    ASSERT_TRUE (first.deleteFile() && second.deleteFile());

    // Lane 0 was edited, so the state holds its audio; lane 1 has nothing but its file.
    const auto restored = runTool ({ "--state-in", state.getFullPathName(), "--bars", "1", "--out",
                                     work.getChildFile ("b.wav").getFullPathName() },
                                   lumbrant::test::freshFolder ("state-home"));
    EXPECT_TRUE (restored.output.contains ("lane 0: KICK " + first.getFullPathName()
                                           + " (not loaded: file missing, stored audio kept)\n"))
        << restored.output;
    // The bracket closes right after "missing", so this text cannot match the wording for a lane
    // with stored audio.
    EXPECT_TRUE (restored.output.contains ("lane 1: CLAP " + second.getFullPathName() + " (not loaded: file missing)\n"))
        << restored.output;
}
