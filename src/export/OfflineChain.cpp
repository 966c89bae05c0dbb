#include "export/OfflineChain.h"

#include "effects/Equaliser.h"
#include "effects/LaneFx.h"
#include "effects/SidechainPump.h"
#include "effects/TransientShaper.h"
#include "processor/PlaybackBlock.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace QuorvelOfflineRender
{
namespace
{
constexpr int pumpRun = 8192; // samples of phase computed at a time

/** The record the pump runs with: limited values, the source as its slot. */
QuorvelPump::Params pumpRecord (const QuorvelPump::Params& p) noexcept
{
    auto record = QuorvelPump::clamp (p);
    record.source = QuorvelPlayback::pumpSlot (p);
    return record;
}
} // namespace

PumpPhase::PumpPhase (std::vector<long long> list, double spb)
    : triggers (std::move (list)), samplesPerBeat (std::max (spb, 1.0))
{
}

void PumpPhase::fill (long long start, int count, float* out) noexcept
{
    if (start != position)
    {
        // Only runs that follow one another are supported; a gap counts as idle.
        since = QuorvelAudioProcessor::pumpIdleSamples;
        next = 0;
        while (next < triggers.size() && triggers[next] < start)
            ++next;
    }
    for (int k = 0; k < count; ++k)
    {
        const long long s = start + k;
        bool triggered = false;
        for (; next < triggers.size() && triggers[next] <= s; ++next)
            triggered = triggered || triggers[next] == s;
        if (triggered)
            since = 0.0;
        out[k] = (float) (since / samplesPerBeat);
        since += 1.0;
    }
    position = start + count;
}

void runLaneChain (const QuorvelAudioProcessor::RenderChannel& lane, bool raw, float* left, float* right, int n,
                   double tempo, PumpPhase* phase)
{
    const double rate = QuorvelAudioProcessor::exportSampleRate;

    // Every state is built fresh for this render and runs the whole render as one
    // block; none of them is the live playback's.
    if (lane.shaper.on && ! QuorvelTransient::isNeutral (QuorvelTransient::clamp (lane.shaper)))
    {
        auto shaper = std::make_unique<QuorvelTransient::LaneState>();
        shaper->update (lane.shaper, 0, rate);
        shaper->process (left, right, n);
    }

    if (lane.eqOn)
    {
        auto eq = std::make_unique<QuorvelEq::LaneState>();
        eq->update (lane.eqBands, lane.eqAdaptiveQ, lane.eqOut, 0, rate);
        eq->processBands (left, right, n);

        // The output gain is one fixed gain over the whole render, from its first
        // sample on: the render has no earlier setting to ramp from.
        const float gain = (float) std::pow (10.0, (double) lane.eqOut / 20.0);
        if (std::isfinite (gain) && gain != 1.0f)
        {
            juce::FloatVectorOperations::multiply (left, gain, n);
            juce::FloatVectorOperations::multiply (right, gain, n);
        }
    }

    if (raw)
        return;

    std::unique_ptr<QuorvelFx::LaneFx> chain;
    if (QuorvelFx::anyOn (lane.fx))
    {
        chain = std::make_unique<QuorvelFx::LaneFx>();
        chain->prepare (rate);
        chain->processPre (left, right, n, lane.fx);
    }

    if (QuorvelPump::runs (lane.pump) && phase != nullptr)
    {
        const auto record = pumpRecord (lane.pump);
        QuorvelPump::LaneState pump;
        std::vector<float> phaseRun ((size_t) pumpRun);
        for (int start = 0; start < n; start += pumpRun)
        {
            const int count = std::min (pumpRun, n - start);
            phase->fill (start, count, phaseRun.data());
            pump.process (left + start, right + start, phaseRun.data(), count, record, rate);
        }
    }

    // Tails end with the render; the activity flag keeps them from being skipped.
    if (chain != nullptr)
        chain->processPost (left, right, n, lane.fx, tempo, true);
}
} // namespace QuorvelOfflineRender
