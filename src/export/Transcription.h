#pragma once

// Audio-to-MIDI transcription of one lane's mono render: attacks from spectral
// flux (or the lane's known hit times), one segment per attack, fixed drum notes
// for drum categories, pitch-tracked notes (or chords on synth lanes) for melodic
// ones.
//
// Threads: a pure function of its arguments; any thread but the audio thread.

#include <vector>

namespace QuorvelMidiTx
{
/** One transcribed note; times in seconds from the render's start. */
struct Note
{
    double start = 0.0, end = 0.0;
    int note = -1;      // MIDI note number; -1 only while the notes are built
    int velocity = 100; // 20..127
};

/** What transcription learned about its input, for the export's report. */
struct Stats
{
    float peakDb = -100.0f; // largest absolute sample in dB, -100 for silence
    double duration = 0.0;  // seconds
    int attacks = 0;        // distinct attack positions used
};

/** Categories that get fixed drum notes: kick, clap, hat, perc, perc 2, top loop,
    snare, open hat and shaker. */
bool isDrumCategory (int category) noexcept;

/** The notes of `mono` at `sampleRate`. `hitTimes` (seconds) are attacks known
    from the lane's steps; they take precedence over detected attacks near them.
    Drum notes come in attack order, melodic notes sorted by start, then note. */
std::vector<Note> transcribe (const std::vector<float>& mono, double sampleRate, int category,
                              const std::vector<double>& hitTimes, double tempo, Stats* stats);
} // namespace QuorvelMidiTx
