#pragma once

// A seeded corpus of synthesised lanes with known notes, for the transcription's
// accuracy goals and benchmark: drum loops, detached and legato melodic lines,
// triads and long single notes, all mono at the rate given. Plus the scoring:
// notes matched by onset within 50 ms.
//
// Threads: plain functions without shared state; any test thread may call them.

#include "export/Transcription.h"

#include <cstdint>
#include <vector>

namespace lumbrant::test
{
/** One note the corpus placed: seconds and MIDI note number. */
struct KnownNote
{
    double start = 0.0, end = 0.0;
    int note = 0;
};

/** Audio with the notes it holds, in start order. */
struct CorpusLane
{
    std::vector<float> audio;
    std::vector<KnownNote> notes;
    double sampleRate = 44100.0;
    double bpm = 120.0;
};

/** Drum hits of the category (0 kick, 1 clap, 2 hat, 10 snare, ...) on random
    sixteenths of `bars` bars, each up to 8 ms early or late and at a random level
    within 12 dB; every note carries the category's drum note. */
CorpusLane drumLane (uint32_t seed, int category, double bpm, int bars, double sampleRate = 44100.0);

/** One drum hit of the category, as drumLane places them, alone in `seconds`. */
std::vector<float> drumOneShot (int category, float level, double seconds, double sampleRate = 44100.0);

/** A melodic line of `count` notes between `lowest` and `highest` (MIDI) with a
    saw-like tone. Detached notes last 0.15..0.4 s with gaps of 0.06..0.2 s; legato
    notes follow one another without a gap and never repeat a pitch. */
CorpusLane melodicLane (uint32_t seed, int lowest, int highest, int count, bool legato, double sampleRate = 44100.0);

/** Twelve root-position major or minor triads (one per root, shuffled, roots
    48..59), 1.2 s each with 0.3 s between; each known note is one chord tone. */
CorpusLane triadLane (uint32_t seed, double sampleRate = 44100.0);

/** Single saw-like notes of 1.5 s with 0.5 s between, for the synth lane's
    chord test: none may turn into a chord. */
CorpusLane longNoteLane (uint32_t seed, int count, double sampleRate = 44100.0);

/** How found notes compare with the known ones. */
struct Score
{
    int known = 0, found = 0, matched = 0, exactPitch = 0;
    double meanOnsetErrorMs = 0.0;

    double precision() const noexcept { return found > 0 ? (double) matched / found : 0.0; }
    double recall() const noexcept { return known > 0 ? (double) matched / known : 0.0; }
    double f1() const noexcept;
    double exactShare() const noexcept { return matched > 0 ? (double) exactPitch / matched : 0.0; }
};

/** Matches each found note to the nearest unmatched known note whose onset lies
    within 50 ms (greedily, in time order), then counts pitches that agree. */
Score scoreNotes (const std::vector<KnownNote>& known, const std::vector<QuorvelMidiTx::Note>& found);
} // namespace lumbrant::test
