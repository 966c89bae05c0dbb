#pragma once

// Helpers for tests and benchmarks that play the processor as a host would: sample
// buffers of known content, direct lane set-up under the lane lock (as the lane
// operations do: change, bump the counter, publish), and a host run that feeds
// processBlock blocks of chosen sizes with a fake play head that follows them.

#include "processor/PluginProcessor.h"
#include "support/FakePlayHead.h"

#include <functional>
#include <memory>
#include <vector>

namespace lumbrant::test
{
using SampleBuffer = QuorvelAudioProcessor::BufferPtr;
using Lane = QuorvelAudioProcessor::SampleChannel;

/** `channels` x `frames`, sample i of channel c = value (c, i). */
SampleBuffer makeSample (int channels, int frames, const std::function<float (int channel, int frame)>& value);

/** 1 at frame 0 and silence after: each trigger shows as one nonzero output sample. */
SampleBuffer impulseSample (int frames = 64);

/** Frame i holds i * scale on both channels, so the output tells the read position. */
SampleBuffer rampSample (int frames, float scale = 1.0f);

/** Every frame holds `value` on both channels. */
SampleBuffer constantSample (int frames, float value);

/** Changes one lane under the lane lock and publishes, like a lane setter. */
void changeLane (QuorvelAudioProcessor& processor, int lane, const std::function<void (Lane&)>& change);

/** A sample load: buffer and facts in, restart counter bumped, published. */
void loadLane (QuorvelAudioProcessor& processor, int lane, SampleBuffer buffer, double rate, bool isLoop, int bars = 1);

/** Lane 0 holds a synthesised kick one-shot, sequenced on every beat of one
    bar at velocity 100. */
void kickOnTheBeats (QuorvelAudioProcessor& processor);

/** Every lane without steps, at volume 1 and pan 0, and no sidechain pump, so a
    test hears only what it sets up, at unit gain. */
void neutralLanes (QuorvelAudioProcessor& processor);

/** A new processor with neutralLanes applied: silent until a test sets a lane up. */
std::unique_ptr<QuorvelAudioProcessor> quietProcessor();

/** Drives processBlock block by block with a fake play head that advances by
    each block's length. Nothing is allocated per block. */
class HostRun
{
public:
    HostRun (QuorvelAudioProcessor& processor, double sampleRate, double bpm, int outputChannels = 2,
             int largestBlock = QuorvelAudioProcessor::preparedScratchSamples);

    /** Processes one block of n samples (n at most the largest block) and returns it. */
    const juce::AudioBuffer<float>& process (int n);

    /** Renders `total` samples in blocks of the sizes `nextSize` gives. */
    juce::AudioBuffer<float> render (int total, const std::function<int()>& nextSize);
    juce::AudioBuffer<float> render (int total, int blockSize);

    /** Beats per sample at the run's tempo and rate. */
    double beatsPerSample() const noexcept { return bpm / (60.0 * sampleRate); }

    /** Changes the host's tempo from the next block on; the position goes on from
        where it is. */
    void setTempo (double newBpm);

    /** Moves the host's position by `beats` without playing the samples between. */
    void moveBy (double beats) { startBeat += beats; }

    QuorvelAudioProcessor& processor;
    FakePlayHead head;
    double sampleRate;
    double bpm;
    double startBeat = 0.0;  // the host position of sample 0
    long long samplesDone = 0;
    int largestBlock;

private:
    juce::AudioBuffer<float> blockBuffer;
    juce::MidiBuffer midi;
};

/** Sample indices at which `channel` is not zero. */
std::vector<int> nonZeroPositions (const juce::AudioBuffer<float>& buffer, int channel);
} // namespace lumbrant::test
