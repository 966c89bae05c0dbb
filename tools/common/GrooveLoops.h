#pragma once

// Groove loops synthesised from a few plain voices (a pitched kick, band-passed
// noise claps, bright noise hats, sine percussion, a bass line in A minor,
// chord stabs, a sung vowel and a full top loop). Loops are whole bars at a
// known tempo, so the library indexes them as loops of their category and the
// pick tests accept them. lumbrant-render writes its demo pack from them; the
// tests and benchmarks write their fixture libraries from them.
//
// Threads: plain functions without shared state.

#include <juce_core/juce_core.h>

#include <vector>

namespace lumbrant::groove
{
enum class GrooveSound { kick, clap, hat, perc, bass, synth, vocal, topLoop };

constexpr GrooveSound allGrooveSounds[] = { GrooveSound::kick, GrooveSound::clap,  GrooveSound::hat,
                                            GrooveSound::perc, GrooveSound::bass,  GrooveSound::synth,
                                            GrooveSound::vocal, GrooveSound::topLoop };

/** The category the library gives the sound's files (KICK 0 .. TOP LOOP 9). */
int categoryOf (GrooveSound sound);

/** A loop of `bars` bars (4 beats a bar) at bpm, mono, peak 0.8. Variants differ
    in pitch, pattern and noise, so that files of one sound are not copies. */
std::vector<float> grooveLoop (GrooveSound sound, double bpm, int bars, double sampleRate, int variant = 0);

/** Writes a mono loop as a stereo 24-bit WAV (the right channel 0.95 of the
    left) at sampleRate, creating the folder and replacing the file only when
    the write succeeded. Returns an error text, empty on success. */
juce::String writeStereoLoop (const juce::File& file, const std::vector<float>& mono, double sampleRate);
} // namespace lumbrant::groove
