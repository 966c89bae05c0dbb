/*
 * Makes loop material for render tests and measures the timing of the result. Channel vectors
 * become buffers and prepared samples, or a processor is set up with a loop loaded from a file. On
 * the way back, monoOf folds a render to one channel, attacksOf finds its hits, and
 * worstAttackOffGridMs turns those positions into one error in milliseconds.
 */
#include "support/LoopFixtures.h"

#include "analysis/MonoMix.h"
#include "support/EditFixtures.h"
#include "support/SignalMakers.h"
#include "support/StretchSignals.h"

#include <algorithm>
#include <cmath>

#include <gtest/gtest.h>

namespace lumbrant::test
{
juce::AudioBuffer<float> bufferOf (const std::vector<std::vector<float>>& channels)
{
    // The first channel sets the length for all, so no other channel may be shorter: copyFrom
    // reads that many frames from each. No channels gives an empty buffer.
    const int frames = channels.empty() ? 0 : (int) channels.front().size();
    juce::AudioBuffer<float> buffer ((int) channels.size(), frames);
    for (size_t ch = 0; ch < channels.size(); ++ch)
        buffer.copyFrom ((int) ch, 0, channels[ch].data(), frames);
    return buffer;
}

std::vector<float> monoOf (const juce::AudioBuffer<float>& buffer)
{
    return QuorvelAudio::monoMix (buffer, buffer.getNumSamples());
}

QuorvelAudioProcessor::PreparedSample preparedLoop (const std::vector<std::vector<float>>& channels,
                                                    double sampleRate, int bars, double fileBpm,
                                                    const juce::String& name)
{
    QuorvelAudioProcessor::PreparedSample prepared;
    prepared.buffer = std::make_shared<const juce::AudioBuffer<float>> (bufferOf (channels));
    prepared.sampleRate = sampleRate;
    prepared.isLoop = true;
    prepared.bars = bars;
    prepared.fileBpm = fileBpm;
    prepared.name = name;
    prepared.path = "/loops/" + name;
    // The cache is computed from the buffer stored above, so the buffer must be set first.
    QuorvelAudioProcessor::buildWaveformCache (*prepared.buffer, prepared.waveMin, prepared.waveMax);
    return prepared;
}

std::vector<float> laidBackPercLoop (double bpm, double sampleRate)
{
    constexpr int bars = 2;
    // One offset for each eighth of a bar, picked by slot / 2, so the same pattern repeats in both
    // bars.
    const double jitterMs[] = { 1.2, -1.0, 0.6, -1.4, 1.0, -0.5, 1.4, -1.2 };
    LoopSpec shape;
    shape.bpm = bpm;
    shape.bars = bars;
    shape.sampleRate = sampleRate;
    const double sixteenth = 15.0 / bpm; // seconds
    std::vector<double> times;
    for (int bar = 0; bar < bars; ++bar)
        for (int slot = 0; slot < 16; slot += 2)
        {
            // Slots 12 and 14 are the last two eighths. At 120 bpm a sixteenth is 125 ms, so they
            // move 37.5 ms; with its 1.4 ms of jitter, slot 12 lands 38.9 ms late.
            const double layBack = slot >= 12 ? 0.3 * sixteenth : 0.0;
            times.push_back (slotTime (shape, 16 * bar + slot) + jitterMs[slot / 2] / 1000.0 + layBack);
        }
    return clicksAt (times, bars * 240.0 / bpm, sampleRate);
}

void tellHostTempo (QuorvelAudioProcessor& processor, double bpm)
{
    processor.hostBpm = bpm;
    processor.hostTempoKnown = true;
}

std::unique_ptr<QuorvelAudioProcessor> processorWithLoadedLoop (double bpm, float swing, int lane,
                                                                const juce::File& file)
{
    auto processor = processorWithIdleWorker();
    // Tempo and swing go in before the load, so both are in place when loadSample runs.
    tellHostTempo (*processor, bpm);
    processor->setSwing (swing);
    EXPECT_TRUE (processor->loadSample (lane, file)) << file.getFullPathName();
    return processor;
}

std::vector<int> attacksOf (const std::vector<float>& mono, double sampleRate)
{
    float peak = 0.0f;
    for (float v : mono)
        peak = std::max (peak, std::abs (v));
    // The threshold follows the peak, so the result does not depend on the render's gain. At 44.1
    // kHz the 5 ms become 220 samples.
    return stretch::findAttacks (mono, 0.15f * peak, (int) (0.005 * sampleRate));
}

// With 88200 frames and 16 sixteenths a step is 5512.5 samples. An attack at 88100 rounds to slot
// 16, the loop's end and so its start again, and is 100 samples or about 2.3 ms off at 44.1 kHz.
// An empty list gives 0, and sixteenths must not be 0.
double worstAttackOffGridMs (const std::vector<int>& attacks, int frames, int sixteenths, double sampleRate)
{
    const double step = (double) frames / sixteenths;
    double worst = 0.0;
    for (int attack : attacks)
    {
        const double slot = std::round (attack / step);
        double distance = std::abs (attack - slot * step);
        distance = std::min (distance, std::abs (frames - distance)); // the loop wraps
        worst = std::max (worst, distance);
    }
    return worst * 1000.0 / sampleRate;
}
} // namespace lumbrant::test
