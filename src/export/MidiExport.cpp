#include "analysis/AnalysisMath.h"
#include "export/Transcription.h"
#include "library/FileReplace.h"
#include "processor/PluginProcessor.h"

#include <array>

// MIDI export: each exported lane is rendered raw, folded to mono and transcribed;
// the notes become a Standard MIDI File at 960 ticks per quarter note, one lane as
// format 0, all lanes as format 1 behind a conductor track. Message thread (any
// thread but the audio thread); each lane's render takes the lane lock once.

namespace
{
constexpr int ticksPerQuarter = 960;
constexpr std::array<int, QuorvelAudioProcessor::laneCount> trackOrder { { 0, 5, 2, 1, 3, 4, 6, 7, 8 } };
constexpr std::array<const char*, QuorvelAudioProcessor::laneCount> trackNames {
    { "KICK", "CLAP", "HI-HAT", "PERC 1", "PERC 2", "BASS", "SYNTH", "VOCAL", "TOP LOOP" }
};

/** Drum categories (kick, clap, hat, perc, perc 2, top loop, snare, open hat,
    shaker) play on channel 10, everything else on channel 1. */
int midiChannel (int category) noexcept
{
    return (category >= 0 && category <= 4) || (category >= 9 && category <= 12) ? 10 : 1;
}

int tickOf (double seconds, double tempo) noexcept
{
    return (int) QuorvelAnalysisMath::roundHalfAway (seconds * tempo / 60.0 * ticksPerQuarter);
}

/** Tempo and 4/4 at tick 0. The signature carries the standard 24 clocks per
    click and 8 thirty-seconds per quarter (the framework's own event writes 1, 96). */
juce::MidiMessageSequence conductor (double tempo)
{
    juce::MidiMessageSequence sequence;
    const auto microseconds = (int) QuorvelAnalysisMath::roundHalfAway (60000000.0 / tempo);
    sequence.addEvent (juce::MidiMessage::tempoMetaEvent (microseconds), 0.0);
    sequence.addEvent (juce::MidiMessage (0xff, 0x58, 0x04, 4, 2, 24, 8), 0.0);
    return sequence;
}

juce::String reportLine (int lane, const QuorvelMidiTx::Stats& stats, int category, size_t hits, size_t notes)
{
    const auto peak = stats.peakDb <= -99.0f ? juce::String ("-inf") : juce::String (stats.peakDb, 1);
    return juce::String (trackNames[(size_t) lane]) + ": audio "
         + juce::String (stats.duration, 1) + " s, peak " + peak + " dB, type " + juce::String (category)
         + ", steps " + juce::String ((int) hits) + ", attacks " + juce::String (stats.attacks) + ", notes "
         + juce::String ((int) notes) + "\n";
}
} // namespace

bool QuorvelAudioProcessor::exportMidi (const juce::File& file, int lane, int* noteCount, juce::String* report,
                                        juce::String* failure) const
{
    const auto fail = [failure] (const char* why)
    {
        if (failure != nullptr)
            *failure = why;
        return false;
    };
    if (noteCount != nullptr)
        *noteCount = 0;
    if (report != nullptr)
        report->clear();
    if (lane < -1 || lane >= laneCount)
        return fail ("no such lane");

    try
    {
        std::vector<juce::MidiMessageSequence> tracks;
        int total = 0;
        double tempo = 120.0;

        for (int l : trackOrder)
        {
            if (lane >= 0 && l != lane)
                continue;

            juce::AudioBuffer<float> render;
            int category = l;
            std::vector<double> hits;
            if (! renderLanes (l, true, render, tempo, category, &hits))
                return fail ("the render failed (out of memory)");

            const int frames = render.getNumSamples();
            const float* left = render.getReadPointer (0);
            const float* right = render.getNumChannels() > 1 ? render.getReadPointer (1) : left;
            std::vector<float> mono ((size_t) frames);
            for (int i = 0; i < frames; ++i)
                mono[(size_t) i] = (left[i] + right[i]) * 0.5f;
            render.setSize (0, 0); // the mono fold is all transcription needs

            QuorvelMidiTx::Stats stats;
            const auto notes = QuorvelMidiTx::transcribe (mono, exportSampleRate, category, hits, tempo, &stats);
            total += (int) notes.size();
            if (noteCount != nullptr)
                *noteCount += (int) notes.size();
            if (report != nullptr)
                *report += reportLine (l, stats, category, hits.size(), notes.size());

            juce::MidiMessageSequence track;
            track.addEvent (juce::MidiMessage::textMetaEvent (3, juce::String ("LUMBRANT ") + trackNames[(size_t) l]), 0.0);
            const int channel = midiChannel (category);
            for (const auto& note : notes)
            {
                const int on = tickOf (note.start, tempo);
                const int off = std::max (tickOf (note.end, tempo), on + 1);
                const auto velocity = (juce::uint8) juce::jlimit (1, 127, note.velocity);
                track.addEvent (juce::MidiMessage::noteOn (channel, note.note, velocity), on);
                track.addEvent (juce::MidiMessage::noteOff (channel, note.note, (juce::uint8) 0), off);
            }
            tracks.push_back (std::move (track));
        }

        // With no note at all nothing is written and an old file stays as it was.
        if (total <= 0)
            return fail ("no notes to write");

        juce::MidiFile midi;
        midi.setTicksPerQuarterNote (ticksPerQuarter);
        int format = 1;
        if (lane < 0)
        {
            midi.addTrack (conductor (tempo));
            for (const auto& track : tracks)
                midi.addTrack (track);
        }
        else
        {
            // One track: the lane's events, then the conductor's, each after the
            // events already at its tick.
            auto merged = tracks.front();
            merged.addSequence (conductor (tempo), 0.0);
            midi.addTrack (merged);
            format = 0;
        }

        return QuorvelFiles::replaceWithStream (file, [&midi, format] (juce::OutputStream& stream)
        {
            return midi.writeTo (stream, format);
        }, failure);
    }
    catch (...)
    {
        return fail ("out of memory");
    }
}
