#pragma once

// Synthesised sounds of known category for the classification tests: drum hits,
// a sustained bass note, a noise downlifter, and loops of bass, hats, chords,
// a vocal-like phrase and a full drum groove. Deterministic (fixed noise seeds),
// mono, at any rate. Test threads only.

#include <juce_core/juce_core.h>

#include <vector>

namespace lumbrant::test
{
enum class CategorySound
{
    kick,        // 0.45 s pitch-swept sine, 150 -> 50 Hz
    clap,        // 0.3 s three bursts of 1..2.5 kHz noise
    closedHat,   // 0.12 s short bright noise
    openHat,     // 0.8 s ringing bright noise
    perc,        // 0.3 s conga-like 350 Hz tone
    bassNote,    // 1.5 s sustained 55 Hz note
    downlifter,  // 3 s falling, fading noise sweep
    bassLoop,    // 4 s (2 bars at 120 bpm) of eighth-note bass in A
    hatLoop,     // 4 s of sixteenth closed hats
    chordLoop,   // 4 s of sustained A minor and F major chords
    vocalPhrase, // 4 s of vowel-like syllables on a 180 Hz voice
    drumLoop,    // 4 s of kick, clap and hats
};

/** The sound as mono samples at sampleRate Hz, peak about 0.8. */
std::vector<float> makeCategorySound (CategorySound sound, double sampleRate);

/** Writes samples as a 24-bit WAV file with the given channel count (every
    channel the same); false when the file cannot be written. */
bool writeSoundFile (const juce::File& file, const std::vector<float>& samples, double sampleRate,
                     int channels = 1);
} // namespace lumbrant::test
