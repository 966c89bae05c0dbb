#include "export/OfflineChain.h"

#include "processor/PlaybackBlock.h"

#include <algorithm>
#include <cmath>

namespace QuorvelOfflineRender
{
namespace
{
constexpr int pumpRun = 8192; // samples of phase computed at a time

/** The shaper changes the sound: some band moves, the output is not 0 dB, or the
    clipper is on. */
bool shaperActs (const QuorvelTransient::Params& p) noexcept
{
    if (! p.on)
        return false;
    if (std::abs (p.output) > 0.01f || p.clip != 0)
        return true;
    for (int b = 0; b < 4; ++b)
        if (std::abs (p.attack[b]) > 0.001f || std::abs (p.sustain[b]) > 0.001f)
            return true;
    return false;
}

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
    juce::ignoreUnused (rate, tempo);

    if (shaperActs (lane.shaper))
    {
        // EFFECT SEAM (lane effects, part one): a fresh QuorvelTransient::LaneState,
        // updated with lane.shaper, change counter 0 and `rate`, runs over the whole
        // render here. Until it exists the shaper leaves the audio as it is.
    }

    if (lane.eqOn)
    {
        // EFFECT SEAM (lane effects, part one): a fresh QuorvelEq::LaneState, updated
        // with lane.eqBands, lane.eqAdaptiveQ, lane.eqOut, counter 0 and `rate`, runs
        // processBands over the whole render here.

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

    const bool anyEffect = std::any_of (lane.fx.begin(), lane.fx.end(), [] (const QuorvelFx::Params& p) { return p.on; });
    if (anyEffect)
    {
        // EFFECT SEAM (lane effects): a fresh QuorvelFx::LaneFx, prepared at `rate`,
        // runs processPre (filter, saturator, compressor, stereo) with lane.fx here.
    }

    if (QuorvelPump::runs (lane.pump) && phase != nullptr)
    {
        const auto record = pumpRecord (lane.pump);
        juce::ignoreUnused (record);
        std::vector<float> phaseRun ((size_t) pumpRun);
        for (int start = 0; start < n; start += pumpRun)
        {
            const int count = std::min (pumpRun, n - start);
            phase->fill (start, count, phaseRun.data());
            // EFFECT SEAM (lane effects, part one): one fresh QuorvelPump::LaneState
            // (gain 1), kept across the runs, processes [start, start + count) of
            // both channels with phaseRun, `record` and `rate` here.
        }
    }

    if (anyEffect)
    {
        // EFFECT SEAM (lane effects): the same LaneFx runs processPost (delay, then
        // reverb) with lane.fx, `tempo` and its activity flag set, so no tail is
        // skipped for silence; tails end with the render.
    }
}
} // namespace QuorvelOfflineRender
