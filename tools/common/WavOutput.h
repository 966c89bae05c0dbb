#pragma once

// The WAV writer of the tools: lumbrant-render's output and the loops they synthesise.
//
// Threads: any thread; it shares nothing.

#include <juce_audio_formats/juce_audio_formats.h>

namespace lumbrant::wav
{
/** Writes a WAV (24-bit, or 32-bit float with bitsPerSample 32) by the rule of
    every writer (library/FileReplace.h): a temporary file that replaces the
    target only when the whole write succeeded, a device or pipe written in place,
    a link's file replaced. Returns an error text, empty on success. */
juce::String writeWav (const juce::File& target, const juce::AudioBuffer<float>& audio, double sampleRate,
                       int bitsPerSample = 24);
} // namespace lumbrant::wav
