#pragma once

// Helpers for the waveform edit tests: noise samples from a seed, sample-exact
// comparison, and a processor whose generation worker only waits for its stop,
// so loop re-render passes run where a test calls them.
//
// Threads: plain functions; any test thread.

#include "processor/PluginProcessor.h"

#include <memory>

namespace lumbrant::test
{
/** `channels` x `frames` of seeded noise at about half scale. */
QuorvelAudioProcessor::BufferPtr noiseSample (int channels, int frames, uint32_t seed);

/** True when both buffers have the same shape and every sample is equal. */
bool sameAudio (const juce::AudioBuffer<float>& x, const juce::AudioBuffer<float>& y);
/** The same for shared buffers: true also when both are null. */
bool sameAudio (const QuorvelAudioProcessor::BufferPtr& x, const QuorvelAudioProcessor::BufferPtr& y);

/** The next processor constructed on this thread gets a generation worker that
    does nothing but wait for its stop. */
void idleWorkerForNextProcessor();

/** A quietProcessor whose generation worker does nothing but wait for its stop. */
std::unique_ptr<QuorvelAudioProcessor> processorWithIdleWorker();
} // namespace lumbrant::test
