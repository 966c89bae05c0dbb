#include "processor/PlaybackBlock.h"

#include <algorithm>
#include <cmath>

// Each lane's chain over a whole block, in place on its two scratch channels:
// transient shaper, equaliser, the analyser ring, the pre effects, the sidechain
// pump and the post effects; then the lane's analysis meters and its share of the
// mix.
//
// Audio thread only (prepareEffects: the host's prepare, while the audio thread is
// idle). The effect stages are the channel-effects subsystem's; until their states
// join the engine they are seams that leave the audio as it is, report neutral
// meters and never run or keep a tail.

void QuorvelAudioProcessor::prepareEffects (double) {}

namespace QuorvelPlayback
{
namespace
{
constexpr double twoPi = 6.283185307179586;

/** Transient shaper: runs when on and not neutral; returns whether it ran. */
bool runTransientShaper (Processor&, int /*lane*/, const RenderChannel&, float*, float*, int) noexcept
{
    return false;
}

/** Equaliser with its output-gain ramp, when the lane's equaliser is on. */
void runEqualiser (Processor&, int /*lane*/, const RenderChannel&, float*, float*, int) noexcept {}

/** Pre effects (filter, saturator, compressor, stereo) when some effect is on and
    the lane sounded; writes the compressor meters. */
void runPreEffects (Processor& processor, int lane, const std::array<QuorvelFx::Params, QuorvelFx::effectCount>&,
                    float*, float*, int) noexcept
{
    processor.compGainReduction[(size_t) lane].store (0.0f, std::memory_order_relaxed);
    processor.compLevel[(size_t) lane].store (-100.0f, std::memory_order_relaxed);
}

/** Sidechain pump on the lane, driven by its source's phase curve. */
void runPump (Processor& processor, int lane, const QuorvelPump::Params&, const float* /*phase*/, float*, float*, int) noexcept
{
    processor.pumpGain[(size_t) lane] = 1.0f;
}

/** Post effects (delay, reverb); returns whether their tail still sounds. */
bool runPostEffects (Processor&, int /*lane*/, const std::array<QuorvelFx::Params, QuorvelFx::effectCount>&,
                     float*, float*, int, bool /*active*/) noexcept
{
    return false;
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

    for (int l = 0; l < laneCount; ++l)
    {
        const auto& ch = block.snapshot->channels[(size_t) l];
        float* left = scratch.getWritePointer (2 * l);
        float* right = scratch.getWritePointer (2 * l + 1);
        const bool hadAudio = block.laneHadAudio[(size_t) l];

        const bool shaperRan = ch.shaper.on && runTransientShaper (processor, l, ch, left, right, n);
        if (ch.eqOn)
            runEqualiser (processor, l, ch, left, right, n);

        writeAnalyserRing (processor, l, left, right, n);

        auto fx = ch.fx;
        fx[QuorvelFx::stereo] = processor.getStereoParams (l);
        const bool anyEffect = std::any_of (fx.begin(), fx.end(), [] (const QuorvelFx::Params& p) { return p.on; });
        if (anyEffect && hadAudio)
            runPreEffects (processor, l, fx, left, right, n);

        if (QuorvelPump::runs (ch.pump))
        {
            runPump (processor, l, QuorvelPump::clamp (ch.pump), processor.pumpPhase[(size_t) pumpSlot (ch.pump)].data(), left, right, n);
        }
        else
        {
            processor.pumpGain[(size_t) l] = 1.0f;
        }

        const bool tailActive = anyEffect && runPostEffects (processor, l, fx, left, right, n, hadAudio);

        const bool sounds = hadAudio || ch.eqOn || shaperRan || tailActive;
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
