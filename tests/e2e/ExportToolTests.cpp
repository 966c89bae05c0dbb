// lumbrant-render's exports, checked from outside: the WAV file's format and
// length, the MIDI file's header and tracks (through `midicsv` when it is
// installed), and exit code 2 when an export fails.

#include "e2e/ToolRun.h"
#include "support/MidiFileReader.h"
#include "support/SampleFiles.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>
#include <juce_audio_formats/juce_audio_formats.h>

using namespace lumbrant::test;

// Exports are judged by what an outside reader finds in the files and by the exit code. The first
// test exports one generated groove as WAV and MIDI in a single run, then reads both back, the
// MIDI file a second time through midicsv. The second makes exports fail in different ways and
// expects exit code 2 with the cause in the output. Paths are passed in full, as these runs set no
// working folder.
TEST (ExportTool, ExportsTheGeneratedGrooveAsWavAndMidi)
{
    const auto home = freshFolder ("export-home");
    const auto wav = home.getChildFile ("mix.wav");
    const auto mid = home.getChildFile ("all.mid");
    // Lane -1 stands for all lanes together, which is why the MIDI file below holds a track for
    // each of them. --out is the separate playback recording and gets its own file.
    const auto run = runRenderTool ({ "--bpm", "120", "--bars", "1", "--out", home.getChildFile ("play.wav").getFullPathName(),
                                      "--export-wav", wav.getFullPathName(), "--export-midi", mid.getFullPathName(),
                                      "--export-lane", "-1" },
                                    home, 300000);
    ASSERT_EQ (run.exitCode, 0) << run.output;
    EXPECT_TRUE (run.output.contains ("export wav (lane -1): written")) << run.output;
    EXPECT_TRUE (run.output.contains ("export midi (lane -1): written")) << run.output;
    EXPECT_TRUE (run.output.contains ("KICK: audio ")) << run.output;
    EXPECT_TRUE (run.output.contains ("TOP LOOP: audio ")) << run.output;

    juce::WavAudioFormat format;
    std::unique_ptr<juce::AudioFormatReader> reader (format.createReaderFor (wav.createInputStream().release(), true));
    // The reader is used without further checks from here on, so an unreadable file has to end the
    // test.
    ASSERT_NE (reader, nullptr);
    EXPECT_EQ (reader->sampleRate, 44100.0);
    EXPECT_EQ (reader->numChannels, 2u);
    EXPECT_EQ (reader->bitsPerSample, 24u);
    // One beat is 60 / 120 * 44100 = 22050 frames.
    EXPECT_EQ (reader->lengthInSamples % 22050, 0); // whole beats at 120 bpm
    // 176400 frames are eight beats, twice the single bar asked for with --bars, so the export's
    // length comes from the groove and not from --bars.
    EXPECT_GE (reader->lengthInSamples, 176400);    // 32 steps at least

    const auto midi = readMidiFile (mid);
    ASSERT_TRUE (midi.valid);
    EXPECT_EQ (midi.format, 1);
    // One track for tempo and time signature, then nine lane tracks.
    EXPECT_EQ (midi.trackCount, 10);
    EXPECT_EQ (midi.division, 960);

    const juce::File midicsv ("/usr/bin/midicsv");
    if (! midicsv.existsAsFile())
        return; // the byte-level reader above has checked the file
    // The arguments go in as a list, so a space in a path cannot split it. Reading all the output
    // also waits for the child to finish.
    juce::ChildProcess child;
    ASSERT_TRUE (child.start (juce::StringArray { midicsv.getFullPathName(), mid.getFullPathName() }));
    const auto csv = child.readAllProcessOutput();
    EXPECT_TRUE (csv.contains ("0, 0, Header, 1, 10, 960")) << csv.substring (0, 400);
    // Microseconds per quarter note: 60000000 / 120 = 500000.
    EXPECT_TRUE (csv.contains ("1, 0, Tempo, 500000"));
    // The denominator is stored as a power of two, so "4, 2" means 4/4.
    EXPECT_TRUE (csv.contains ("1, 0, Time_signature, 4, 2, 24, 8"));
    // midicsv counts tracks from 1 and the tempo track comes first, so KICK is track 2 and TOP
    // LOOP, the ninth lane, is track 10.
    EXPECT_TRUE (csv.contains ("2, 0, Title_t, \"LUMBRANT KICK\""));
    EXPECT_TRUE (csv.contains ("3, 0, Title_t, \"LUMBRANT BASS\""));
    EXPECT_TRUE (csv.contains ("10, 0, Title_t, \"LUMBRANT TOP LOOP\""));
}

TEST (ExportTool, AFailedExportExitsWithTwo)
{
    const auto home = freshFolder ("export-home");
    // A plain file that is later used as a parent folder: "file/mix.wav" can never be created,
    // whatever rights the test runs with.
    const auto blocker = home.getChildFile ("file");
    ASSERT_TRUE (blocker.replaceWithText ("x"));
    const auto tone = home.getChildFile ("tone.wav");
    ASSERT_TRUE (writeSampleFile (tone, { steadySine (440.0, 1.0, 44100.0) }, 44100.0, SampleFormat::wav));
    // A folder sits where the export wants to write its file.
    const auto folder = home.getChildFile ("a folder.mid");
    ASSERT_TRUE (folder.createDirectory());
    // Loads one tone into lane 0, which leaves lane 3 without notes for the empty MIDI case.
    const juce::StringArray oneLane { "--lane", "0=" + tone.getFullPathName(), "--bars", "1", "--out",
                                      home.getChildFile ("p.wav").getFullPathName() };
    // Returns a copy with the extra arguments added, so one row's options do not leak into the
    // next.
    const auto withLane = [&] (const juce::StringArray& more)
    {
        auto args = oneLane;
        args.addArray (more);
        return args;
    };
    struct Case { juce::StringArray args; juce::String message; };
    // The first two rows are refused as command lines. The others start the job and fail at the
    // export itself, and both kinds must end with 2.
    const Case cases[] = {
        { { "--export-lane", "9" }, "--export-lane needs a lane" },
        { { "--export-wav" }, "--export-wav needs FILE" },
        { { "--bars", "1", "--out", home.getChildFile ("p.wav").getFullPathName(), "--export-wav",
            blocker.getChildFile ("mix.wav").getFullPathName() },
          "export wav (lane -1): FAILED " + blocker.getChildFile ("mix.wav").getFullPathName()
              + " (cannot create the folder " + blocker.getFullPathName() + ")" },
        // Each failure names its cause.
        { withLane ({ "--export-lane", "3", "--export-midi", home.getChildFile ("empty.mid").getFullPathName() }),
          "export midi (lane 3): FAILED " + home.getChildFile ("empty.mid").getFullPathName()
              + ", 0 notes (no notes to write)" },
        { withLane ({ "--export-wav", folder.getFullPathName() }),
          "export wav (lane -1): FAILED " + folder.getFullPathName() + " (" + folder.getFullPathName()
              + " is a folder, not a file)" },
    };
    for (const auto& c : cases)
    {
        const auto run = runRenderTool (c.args, home, 300000);
        EXPECT_EQ (run.exitCode, 2) << c.message << "\n" << run.output;
        EXPECT_TRUE (run.output.contains (c.message)) << run.output;
    }
}
