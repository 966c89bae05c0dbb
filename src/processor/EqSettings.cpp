#include "processor/LaneAccess.h"

#include <algorithm>
#include <cmath>

// A lane's equaliser as the equaliser panel, the state restore and lumbrant-render
// set it: the switch, the output gain and adaptive Q, the five sets of eight
// bands; and the analyser ring the panel's spectrum reads.
//
// Threads: message thread (or the host's state thread), under `laneLock`; every
// change bumps the lane's EQ change counter, which makes the audio thread
// redesign the bands, and publishes. getAnalyzerSnapshot takes no lock.

using QuorvelLaneAccess::changeLane;
using QuorvelLaneAccess::isLane;
using QuorvelLaneAccess::readLane;

namespace
{
bool isBand (int band) noexcept
{
    return band >= 0 && band < QuorvelEq::bandCount;
}

size_t setIndex (int set) noexcept
{
    return (size_t) std::clamp (set, 0, QuorvelEq::setCount - 1);
}
} // namespace

void QuorvelAudioProcessor::setChannelEqEnabled (int lane, bool on)
{
    if (! isLane (lane))
        return;
    const juce::ScopedLock lock (laneLock);
    auto& l = lanes[(size_t) lane];
    if (l.eqOn == on)
        return;
    l.eqOn = on;
    ++l.eqCounter;
    publishRender();
}

bool QuorvelAudioProcessor::isChannelEqEnabled (int lane) const
{
    return readLane (*this, lane, false, [] (const SampleChannel& l) { return l.eqOn; });
}

void QuorvelAudioProcessor::setChannelEqOptions (int lane, float outDb, bool adaptiveQ)
{
    // A gain that is not a number carries no intent: nothing changes.
    if (! std::isfinite (outDb))
        return;
    changeLane (*this, lane, [&] (SampleChannel& l)
    {
        l.eqOut = std::clamp (outDb, -15.0f, 15.0f);
        l.eqAdaptiveQ = adaptiveQ;
        ++l.eqCounter;
    });
}

void QuorvelAudioProcessor::getChannelEqOptions (int lane, float& outDb, bool& adaptiveQ) const
{
    outDb = 0.0f;
    adaptiveQ = false;
    if (! isLane (lane))
        return;
    const juce::ScopedLock lock (laneLock);
    outDb = lanes[(size_t) lane].eqOut;
    adaptiveQ = lanes[(size_t) lane].eqAdaptiveQ;
}

void QuorvelAudioProcessor::setChannelEqBand (int lane, int band, float freq, float gain, float q, int set)
{
    if (! isBand (band) || ! std::isfinite (freq) || ! std::isfinite (gain) || ! std::isfinite (q))
        return;
    changeLane (*this, lane, [&] (SampleChannel& l)
    {
        // Type, slope and the switch stay; the band is clamped whole.
        auto& b = l.eqBands[setIndex (set)][(size_t) band];
        auto changed = b;
        changed.freq = freq;
        changed.gain = gain;
        changed.q = q;
        b = QuorvelEq::clampBand (changed);
        ++l.eqCounter;
    });
}

void QuorvelAudioProcessor::setChannelEqBandFull (int lane, int band, const QuorvelEq::Band& record, int set)
{
    if (! isBand (band))
        return;
    changeLane (*this, lane, [&] (SampleChannel& l)
    {
        l.eqBands[setIndex (set)][(size_t) band] = QuorvelEq::clampBand (record);
        ++l.eqCounter;
    });
}

QuorvelEq::Band QuorvelAudioProcessor::getChannelEqBand (int lane, int band) const
{
    if (! isBand (band))
        return {};
    return readLane (*this, lane, QuorvelEq::Band {}, [band] (const SampleChannel& l) { return l.eqBands[0][(size_t) band]; });
}

QuorvelEq::BandSet QuorvelAudioProcessor::getChannelEq (int lane, int set) const
{
    return readLane (*this, lane, QuorvelEq::defaultBandSet(),
                     [set] (const SampleChannel& l) { return l.eqBands[setIndex (set)]; });
}

void QuorvelAudioProcessor::resetChannelEq (int lane)
{
    changeLane (*this, lane, [] (SampleChannel& l)
    {
        l.eqBands.fill (QuorvelEq::defaultBandSet());
        l.eqOut = 0.0f;
        l.eqAdaptiveQ = false;
        ++l.eqCounter;
    });
}

bool QuorvelAudioProcessor::getAnalyzerSnapshot (int lane, float* dst) const
{
    if (! isLane (lane) || dst == nullptr)
        return false;
    const auto& ring = analyserRing[(size_t) lane];
    const int size = (int) ring.size();
    const int start = analyserWrite[(size_t) lane].load (std::memory_order_acquire) & (size - 1);
    for (int i = 0; i < size; ++i)
        dst[i] = ring[(size_t) ((start + i) & (size - 1))].load (std::memory_order_relaxed);
    return true;
}
