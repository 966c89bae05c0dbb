#pragma once

// Loops for the loop-render tests: synthesised channels packed as buffers and
// prepared samples, and measures of where a render's attacks fall against a
// sixteenth grid. Plain functions; any test thread.

#include "processor/PluginProcessor.h"

#include <vector>

namespace lumbrant::test
{
/** One or more equal-length channels as an audio buffer. */
juce::AudioBuffer<float> bufferOf (const std::vector<std::vector<float>>& channels);

/** The per-frame mean of a buffer's channels. */
std::vector<float> monoOf (const juce::AudioBuffer<float>& buffer);

/** A prepared loop as sample preparation would hand it over: the channels,
    its rate, bars and tempo, no detected key. */
QuorvelAudioProcessor::PreparedSample preparedLoop (const std::vector<std::vector<float>>& channels,
                                                    double sampleRate, int bars, double fileBpm,
                                                    const juce::String& name);

/** Attack positions (samples) of `mono`: where its level first reaches 15 % of
    its peak after at least 5 ms below that. */
std::vector<int> attacksOf (const std::vector<float>& mono, double sampleRate);

/** The largest distance (ms) from an attack to the nearest sixteenth of a loop
    of `frames` samples holding `sixteenths` sixteenths; the loop wraps. */
double worstAttackOffGridMs (const std::vector<int>& attacks, int frames, int sixteenths, double sampleRate);
} // namespace lumbrant::test
