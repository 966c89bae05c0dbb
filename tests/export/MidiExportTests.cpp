// MIDI export: the file read back byte by byte (format, division, conductor,
// names, channels, note ticks), the report, and the cases that write nothing.

#include "support/MidiFileReader.h"
#include "support/PlaybackRig.h"

#include <gtest/gtest.h>

using namespace lumbrant::test;

namespace
{
// Each test builds a fresh processor with the helpers here, loads lanes, exports to a file in a
// shared folder and parses that file back with readMidiFile, so the checks see the bytes on disk
// and not the exporter's own view. Sixteen steps and zero swing keep every hit on the plain grid,
// which lets ticks be compared exactly. Lane numbers 0 to 8 select one lane and -1 selects them
// all. The tests use different file names because the folder outlives a run.
std::unique_ptr<QuorvelAudioProcessor> project (double bpm = 120.0)
{
    auto p = quietProcessor();
    p->setStepCount (16);
    p->hostBpm.store (bpm);
    p->setSwing (0.0f);
    return p;
}

/** A bass loop of four held notes (one a beat) on lane 5. */
void bassLoop (QuorvelAudioProcessor& p)
{
    const int notes[] = { 45, 48, 52, 43 };
    loadLane (p, 5, makeSample (1, 88200, [&] (int, int i)
    {
        // 88200 frames hold four beats of 22050 (0.5 s each at 44.1 kHz, a beat at 120 bpm), so
        // beat stays within 0 to 3.
        const int beat = i / 22050, within = i % 22050;
        const double hz = 440.0 * std::exp2 ((notes[beat] - 69) / 12.0);
        // Rises over 200 frames and falls to zero at frame 18000. After that the second factor is
        // negative, about -10 at the beat's end, so the clamp at the return is what makes the gap
        // between notes silent.
        const double envelope = std::min (1.0, within / 200.0) * std::min (1.0, (18000 - within) / 400.0);
        double s = 0.0;
        for (int h = 1; h <= 6; ++h)
            s += std::sin (6.283185307179586 * hz * h * within / 44100.0) / h;
        return (float) (std::max (envelope, 0.0) * s * 0.3);
    }), 44100.0, true, 1);
}

juce::File midiFolder()
{
    // A fixed place under the user's home, so exported files remain there after the tests.
    auto dir = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("midi");
    dir.createDirectory();
    return dir;
}

std::vector<MidiEvent> notesOn (const std::vector<MidiEvent>& track)
{
    std::vector<MidiEvent> out;
    for (const auto& e : track)
        if (e.isNoteOn())
            out.push_back (e);
    return out;
}
} // namespace

TEST (MidiExport, AKickLaneIsAFormatZeroFileOnTheBeat)
{
    auto p = project();
    kickOnTheBeats (*p);
    const auto file = midiFolder().getChildFile ("kick.mid");
    // Start values that a correct export can't leave behind, so the checks below prove both
    // outputs were written.
    int count = -1;
    juce::String report = "old";
    ASSERT_TRUE (p->exportMidi (file, 0, &count, &report));
    EXPECT_EQ (count, 4);

    const auto midi = readMidiFile (file);
    ASSERT_TRUE (midi.valid);
    EXPECT_EQ (midi.format, 0);
    EXPECT_EQ (midi.trackCount, 1);
    EXPECT_EQ (midi.division, 960);
    const auto& track = midi.tracks[0];
    // Stops the test before the fixed subscripts 0 to 3 could run past a short track.
    ASSERT_GE (track.size(), 4u);
    EXPECT_EQ (track[0].metaType, 3);
    EXPECT_EQ (metaText (track[0]), "LUMBRANT KICK");
    // Tempo and 4/4 at tick 0, after the note-on at tick 0.
    EXPECT_TRUE (track[1].isNoteOn());
    EXPECT_EQ (track[2].metaType, 0x51);
    // Microseconds per beat, high byte first: 60000000 / 120 = 500000 = 0x07A120.
    EXPECT_EQ (track[2].data, (std::vector<uint8_t> { 0x07, 0xA1, 0x20 })); // 500000 us
    EXPECT_EQ (track[3].metaType, 0x58);
    // The second byte is a power of two, so 4 and 2 mean 4/4.
    EXPECT_EQ (track[3].data, (std::vector<uint8_t> { 4, 2, 24, 8 }));
    EXPECT_EQ (track.back().metaType, 0x2F);

    const auto on = notesOn (track);
    ASSERT_EQ (on.size(), 4u);
    for (size_t i = 0; i < on.size(); ++i)
    {
        // At 960 ticks a beat the four kicks sit at 0, 960, 1920 and 2880.
        EXPECT_EQ (on[i].tick, 960 * (long long) i);
        EXPECT_EQ (on[i].data[0], 36);
        EXPECT_EQ (on[i].channel(), 10);
    }
    // The report ends in a newline, which would count as an extra empty line unless trimmed first.
    const auto lines = juce::StringArray::fromLines (report.trimEnd());
    ASSERT_EQ (lines.size(), 1);
    // The 16-step pattern is 2.0 s at 120 bpm; the extra half second is the tail of the hit at 1.5
    // s.
    EXPECT_TRUE (lines[0].startsWith ("KICK: audio 2.5 s, peak ")) << lines[0]; // the last hit plays out
    EXPECT_TRUE (lines[0].endsWith (" dB, type 0, steps 4, attacks 4, notes 4")) << lines[0];
    EXPECT_TRUE (report.endsWith ("\n"));
}

TEST (MidiExport, BassPlaysOnChannelOneAndATempoAbove240IsClamped)
{
    auto p = project (250.0);
    bassLoop (*p);
    const auto file = midiFolder().getChildFile ("bass.mid");
    int count = 0;
    ASSERT_TRUE (p->exportMidi (file, 5, &count, nullptr));
    const auto midi = readMidiFile (file);
    ASSERT_TRUE (midi.valid);
    const auto on = notesOn (midi.tracks[0]);
    ASSERT_FALSE (on.empty());
    for (const auto& e : on)
        EXPECT_EQ (e.channel(), 1);
    // Stays false when the track has no tempo event, so a missing event fails as well as a wrong
    // value.
    bool tempo = false;
    for (const auto& e : midi.tracks[0])
        if (e.metaType == 0x51)
            tempo = e.data == std::vector<uint8_t> { 0x03, 0xD0, 0x90 }; // 250000 us: 240 bpm
    EXPECT_TRUE (tempo);
}

TEST (MidiExport, AllLanesGiveTenTracksInRowOrder)
{
    auto p = project();
    kickOnTheBeats (*p);
    bassLoop (*p);
    const auto file = midiFolder().getChildFile ("all.mid");
    juce::String report;
    ASSERT_TRUE (p->exportMidi (file, -1, nullptr, &report));
    const auto midi = readMidiFile (file);
    ASSERT_TRUE (midi.valid);
    EXPECT_EQ (midi.format, 1);
    // Track 0 is the conductor and the lanes follow in row order, which is not lane number order:
    // the bass is lane 5 but sits in track 2.
    ASSERT_EQ (midi.trackCount, 10);
    EXPECT_EQ (midi.tracks[0][0].metaType, 0x51);
    const char* names[] = { "KICK", "BASS", "HI-HAT", "CLAP", "PERC 1", "PERC 2", "SYNTH", "VOCAL", "TOP LOOP" };
    for (int t = 0; t < 9; ++t)
        EXPECT_EQ (metaText (midi.tracks[(size_t) t + 1][0]), juce::String ("LUMBRANT ") + names[t]);
    EXPECT_EQ (notesOn (midi.tracks[1]).size(), 4u);
    // Tracks 1 to 3 are kick, bass and hi-hat. The hi-hat was never loaded, yet it keeps its named
    // track.
    EXPECT_FALSE (notesOn (midi.tracks[2]).empty());
    EXPECT_TRUE (notesOn (midi.tracks[3]).empty());

    const auto lines = juce::StringArray::fromLines (report.trimEnd());
    ASSERT_EQ (lines.size(), 9);
    EXPECT_TRUE (lines[2].startsWith ("HI-HAT: audio 2.0 s, peak -inf dB, type 2, steps 0, attacks 0, notes 0"))
        << lines[2];
}

TEST (MidiExport, NothingIsWrittenWithoutNotes)
{
    auto p = project();
    const auto file = midiFolder().getChildFile ("keep.mid");
    ASSERT_TRUE (file.replaceWithText ("keep me"));
    // Non-zero, so a failed export has to reset it.
    int count = 7;
    juce::String report = "old";
    // Lane 9 is just past the last lane: the count is zeroed and the old report cleared. An
    // existing but empty lane, tried next, still gets its report line.
    EXPECT_FALSE (p->exportMidi (file, 9, &count, &report));
    EXPECT_EQ (count, 0);
    EXPECT_TRUE (report.isEmpty());

    EXPECT_FALSE (p->exportMidi (file, 3, &count, &report));
    EXPECT_EQ (count, 0);
    EXPECT_EQ (report, "PERC 1: audio 2.0 s, peak -inf dB, type 3, steps 0, attacks 0, notes 0\n");
    EXPECT_FALSE (p->exportMidi (file, -1, &count, nullptr));
    // Checked once at the end, so it covers all three refused exports.
    EXPECT_EQ (file.loadFileAsString(), "keep me");
}
