#include "processor/PlaybackBlock.h"

#include <algorithm>
#include <cmath>

// Each lane's chain over a whole block, in place on its two scratch channels:
// transient shaper, equaliser, the analyser ring, the pre effects, the sidechain
// pump and the post effects; then the lane's analysis meters and its share of the
// mix.
//
// Audio thread only (prepareEffects: the host's prepare, while the audio thread is
// idle). Nothing here allocates or locks: every state was sized by prepareEffects.

void QuorvelAudioProcessor::prepareEffects (double sampleRate)
{
    effectsPrepared.store (false);
    for (int l = 0; l < laneCount; ++l)
    {
        pumpStates[(size_t) l].reset();
        pumpOnsets[(size_t) l].clear();

        auto& eq = eqStates[(size_t) l];
        eq.clearMemories();
        eq.seenCounter = -1;
        eq.lastOutGain = eq.outGain;

        laneFx[(size_t) l].prepare (sampleRate);
        shaperStates[(size_t) l].clear();

        compGainReduction[(size_t) l].store (0.0f, std::memory_order_relaxed);
        compLevel[(size_t) l].store (-100.0f, std::memory_order_relaxed);
        shaperClip[(size_t) l].store (0.0f, std::memory_order_relaxed);
        for (auto& gain : shaperBandGain[(size_t) l])
            gain.store (0.0f, std::memory_order_relaxed);
    }
    effectsPrepared.store (true);
}

void QuorvelAudioProcessor::reportAudioThreadFaults()
{
    const uint32_t raised = nonFiniteLanes.exchange (0);
    if (raised == 0)
        return;
    const uint32_t fresh = raised & ~reportedNonFiniteLanes.fetch_or (raised);
    for (int l = 0; l < laneCount; ++l)
        if ((fresh & (1u << l)) != 0)
            appendLog ("LANE FX lane " + juce::String (l) + " (" + laneName (l)
                       + "): non-finite audio; the block was silenced and the lane's effect states cleared");
}

namespace QuorvelPlayback
{
namespace
{
constexpr double twoPi = 6.283185307179586;

void setShaperMeters (Processor& processor, int lane, const QuorvelTransient::LaneState* state) noexcept
{
    processor.shaperClip[(size_t) lane].store (state != nullptr ? (float) state->clipMeter : 0.0f,
                                               std::memory_order_relaxed);
    for (int b = 0; b < 4; ++b)
        processor.shaperBandGain[(size_t) lane][(size_t) b].store (state != nullptr ? (float) state->gainDb[b] : 0.0f,
                                                                   std::memory_order_relaxed);
}

void setCompressorMeters (Processor& processor, int lane, float gainReduction, float level) noexcept
{
    processor.compGainReduction[(size_t) lane].store (gainReduction, std::memory_order_relaxed);
    processor.compLevel[(size_t) lane].store (level, std::memory_order_relaxed);
}

/** Transient shaper: runs when on and not neutral; returns whether it ran. A
    shaper that stops running is cleared once and its meters fall to 0. */
bool runTransientShaper (Processor& processor, int lane, const RenderChannel& ch, float* left, float* right, int n,
                         double sampleRate) noexcept
{
    auto& state = processor.shaperStates[(size_t) lane];
    if (ch.shaper.on && ! QuorvelTransient::isNeutral (QuorvelTransient::clamp (ch.shaper)))
    {
        state.update (ch.shaper, (uint32_t) ch.shaperCounter, sampleRate);
        state.process (left, right, n);
        setShaperMeters (processor, lane, &state);
        return true;
    }
    if (state.inUse)
    {
        state.clear();
        setShaperMeters (processor, lane, nullptr);
    }
    return false;
}

/** Equaliser with its output-gain ramp while the lane's equaliser is on; its
    memories are cleared once when it goes off. */
void runEqualiser (Processor& processor, int lane, const RenderChannel& ch, float* left, float* right, int n,
                   double sampleRate) noexcept
{
    auto& state = processor.eqStates[(size_t) lane];
    if (ch.eqOn)
        state.process (left, right, n, ch.eqBands, ch.eqAdaptiveQ, ch.eqOut, (uint32_t) ch.eqCounter, sampleRate);
    else
        state.switchOff();
}

/** Pre effects (filter, saturator, compressor, stereo), then the panels' meters. */
void runPreEffects (Processor& processor, int lane, const QuorvelFx::Records& fx, float* left, float* right,
                    int n) noexcept
{
    auto& chain = processor.laneFx[(size_t) lane];
    chain.processPre (left, right, n, fx);
    if (fx[QuorvelFx::compressor].on)
        setCompressorMeters (processor, lane, chain.compressor.gainReductionDb(), chain.compressor.levelDb());
    else
        setCompressorMeters (processor, lane, 0.0f, -100.0f);
    if (fx[QuorvelFx::stereo].on)
    {
        const auto meters = chain.stereo.meters();
        for (int m = 0; m < 4; ++m)
            processor.stereoMeters[(size_t) lane][(size_t) m].store (meters[(size_t) m], std::memory_order_relaxed);
    }
}

/** True when every sample of both channels is a finite number. */
bool isFinite (const float* left, const float* right, int n) noexcept
{
    // x * 0 is 0 for every finite x and NaN for an infinity or a NaN.
    float probe = 0.0f;
    for (int i = 0; i < n; ++i)
        probe += left[i] * 0.0f + right[i] * 0.0f;
    return probe == 0.0f;
}

/** One non-finite sample would poison the filter, equaliser and delay memories
    for good: the block is silenced, the lane's states start again from silence,
    and a non-audio thread logs it. */
void recoverFromNonFinite (Processor& processor, int lane, float* left, float* right, int n) noexcept
{
    std::fill (left, left + n, 0.0f);
    std::fill (right, right + n, 0.0f);
    processor.shaperStates[(size_t) lane].clear();
    setShaperMeters (processor, lane, nullptr);
    processor.eqStates[(size_t) lane].clearMemories();
    processor.laneFx[(size_t) lane].clear();
    setCompressorMeters (processor, lane, 0.0f, -100.0f);
    processor.pumpStates[(size_t) lane].reset();
    processor.pumpOnsets[(size_t) lane].clear();
    processor.nonFiniteLanes.fetch_or (1u << lane, std::memory_order_relaxed);
}

void writeAnalyserRing (Processor& processor, int lane, const float* left, const float* right, int n) noexcept
{
    auto& ring = processor.analyserRing[(size_t) lane];
    constexpr int ringSize = 2048;
    int write = processor.analyserWrite[(size_t) lane].load (std::memory_order_relaxed) & (ringSize - 1);
    for (int k = 0; k < n;)
    {
        // Up to the ring's end, then on from its start.
        const int run = std::min (n - k, ringSize - write);
        for (int m = 0; m < run; ++m)
            ring[(size_t) (write + m)].store ((left[k + m] + right[k + m]) * 0.5f, std::memory_order_relaxed);
        write = (write + run) & (ringSize - 1);
        k += run;
    }
    processor.analyserWrite[(size_t) lane].store (write, std::memory_order_release);
}

/** Pole coefficients of the analysis's one-pole low-passes at 220 Hz (the low
    band) and 3200 Hz (below the high band), for the block's rate. */
struct AnalysisPoles
{
    float low, high;
    explicit AnalysisPoles (double sampleRate) noexcept
    {
        const double sr = std::max (sampleRate, 1.0);
        low = (float) std::exp (-twoPi * 220.0 / sr);
        high = (float) std::exp (-twoPi * 3200.0 / sr);
    }
};

/** RMS, low, mid and high level of the lane's mono signal, and its peak. */
void analyseLane (Processor& processor, int lane, const float* left, const float* right, int n,
                  const AnalysisPoles& poles, float master) noexcept
{
    const float a = poles.low;
    const float c = poles.high;
    float lo = processor.analysisLow[(size_t) lane];
    float hi = processor.analysisHigh[(size_t) lane];
    double sumMono = 0.0, sumLow = 0.0, sumHigh = 0.0;
    float peak = 0.0f;
    constexpr int stretch = 64; // samples summed in float before joining the double sums
    for (int k0 = 0; k0 < n; k0 += stretch)
    {
        const int k1 = std::min (n, k0 + stretch);
        float partMono = 0.0f, partLow = 0.0f, partHigh = 0.0f;
        for (int k = k0; k < k1; ++k)
        {
            const float m = (left[k] + right[k]) * 0.5f;
            // lo += (m - lo)(1 - a), arranged so each step waits on one multiply-add.
            lo = lo * a + m * (1.0f - a);
            hi = hi * c + m * (1.0f - c);
            peak = std::max (peak, std::abs (m));
            partMono += m * m;
            partLow += lo * lo;
            partHigh += (m - hi) * (m - hi);
        }
        sumMono += partMono;
        sumLow += partLow;
        sumHigh += partHigh;
    }
    processor.analysisLow[(size_t) lane] = lo;
    processor.analysisHigh[(size_t) lane] = hi;

    const double rms = std::sqrt (sumMono / n);
    const double low = std::sqrt (sumLow / n);
    const double high = std::sqrt (sumHigh / n);
    const double mid = std::max (rms - low - 0.5 * high, 0.0);

    raiseMeter (processor.lanePeakSinceRead[(size_t) lane], peak * master);
    const double values[] = { rms, low, mid, high };
    for (int m = 0; m < 4; ++m)
        processor.laneAnalysis[(size_t) m][(size_t) lane].store ((float) values[m] * master, std::memory_order_relaxed);
}
} // namespace

void runLaneChains (Processor& processor, Block& block, juce::AudioBuffer<float>& output, float master) noexcept
{
    const int n = block.n;
    auto& scratch = processor.laneScratch;
    const AnalysisPoles poles (block.sampleRate);
    // Without a usable rate from the host the chain passes the lanes through.
    const bool effectsReady = processor.effectsPrepared.load (std::memory_order_relaxed);

    for (int l = 0; l < laneCount; ++l)
    {
        const auto& ch = block.snapshot->channels[(size_t) l];
        float* left = scratch.getWritePointer (2 * l);
        float* right = scratch.getWritePointer (2 * l + 1);
        const bool hadAudio = block.laneHadAudio[(size_t) l];

        bool shaperRan = false;
        if (effectsReady)
        {
            shaperRan = runTransientShaper (processor, l, ch, left, right, n, block.sampleRate);
            runEqualiser (processor, l, ch, left, right, n, block.sampleRate);
        }

        writeAnalyserRing (processor, l, left, right, n);

        QuorvelFx::Records fx = ch.fx;
        fx[QuorvelFx::stereo] = processor.getStereoParams (l);
        const bool anyEffect = QuorvelFx::anyOn (fx);
        bool tailActive = false;

        if (effectsReady)
        {
            auto& chain = processor.laneFx[(size_t) l];
            if (! anyEffect)
            {
                if (! chain.isIdle())
                {
                    chain.clear();
                    setCompressorMeters (processor, l, 0.0f, -100.0f);
                }
            }
            else if (hadAudio)
            {
                runPreEffects (processor, l, fx, left, right, n);
            }

            // The pump follows the phase curve of the source it listens to.
            if (QuorvelPump::runs (ch.pump))
                processor.pumpStates[(size_t) l].process (left, right, processor.pumpPhase[(size_t) pumpSlot (ch.pump)].data(),
                                                          n, QuorvelPump::clamp (ch.pump), block.sampleRate);
            else
                processor.pumpStates[(size_t) l].reset();

            if (anyEffect)
                tailActive = chain.processPost (left, right, n, fx, block.bpm, hadAudio);
        }

        if (! isFinite (left, right, n))
            recoverFromNonFinite (processor, l, left, right, n);

        const bool sounds = hadAudio || (effectsReady && ch.eqOn) || shaperRan || tailActive;
        if (! sounds)
        {
            for (int m = 0; m < 4; ++m)
                processor.laneAnalysis[(size_t) m][(size_t) l].store (0.0f, std::memory_order_relaxed);
            continue;
        }

        analyseLane (processor, l, left, right, n, poles, master);

        // A still-clear output takes the lane by copy; the output's other channels
        // are already silent.
        output.addFrom (0, 0, scratch, 2 * l, 0, n);
        if (block.outputChannels >= 2)
            output.addFrom (1, 0, scratch, 2 * l + 1, 0, n);
    }
}
} // namespace QuorvelPlayback
