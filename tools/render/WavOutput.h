#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

namespace lumbrant::render
{
/** Writes a stereo 24-bit WAV through a temporary file that replaces the target
    only when the whole write succeeded. Returns an error text, empty on success. */
juce::String writeWav (const juce::File& target, const juce::AudioBuffer<float>& audio, double sampleRate);
} // namespace lumbrant::render
