#pragma once

// Loops for the loop-render tests: synthesised channels packed as buffers and
// prepared samples, and measures of where a render's attacks fall against a
// sixteenth grid. Plain functions; any test thread.

#include "processor/PluginProcessor.h"

#include <memory>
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

/** A percussion loop whose first render to another tempo misses the sixteenths:
    two bars of clicks on the eighths at bpm, each up to 1.4 ms early or late,
    with the last two eighths of every bar laid back by 0.3 of a sixteenth. The
    normal grid warp does not reach that far, so those hits stay late in the
    first render (about 3 ms off on average); only the percussive retry, which
    warps along the clicks with a wider reach, pulls them onto the grid. Mono. */
std::vector<float> laidBackPercLoop (double bpm, double sampleRate);

/** The host's tempo as the audio thread stores it from the play head. */
void tellHostTempo (QuorvelAudioProcessor& processor, double bpm);

/** A processor whose worker runs no loop re-render pass by itself, the host at
    `bpm` and the swing set, with `file` loaded on `lane` as a user's load does
    (a failed load fails the calling test). */
std::unique_ptr<QuorvelAudioProcessor> processorWithLoadedLoop (double bpm, float swing, int lane,
                                                                const juce::File& file);

/** Attack positions (samples) of `mono`: where its level first reaches 15 % of
    its peak after at least 5 ms below that. */
std::vector<int> attacksOf (const std::vector<float>& mono, double sampleRate);

/** The largest distance (ms) from an attack to the nearest sixteenth of a loop
    of `frames` samples holding `sixteenths` sixteenths; the loop wraps. */
double worstAttackOffGridMs (const std::vector<int>& attacks, int frames, int sixteenths, double sampleRate);
} // namespace lumbrant::test
