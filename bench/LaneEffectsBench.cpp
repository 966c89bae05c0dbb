// Cost of each lane effect stage of this chain on one stereo lane at 44.1 kHz in
// blocks of 512: the equaliser (a typical setting and the worst case, forty 48 dB
// cuts), the transient shaper, the sidechain pump, and the six effects with the
// settings a busy session uses (LP 24 with drive; each saturator curve; the
// default compressor; the widener at the host's settings and with AUTO FIX off; a
// synced delay at 40 % feedback; a 2 s reverb). "ns_per_sample" is the time per
// sample frame of one lane; 22.7 ns per sample is 0.1 % of one core.

#include "effects/Compressor.h"
#include "effects/Delay.h"
#include "effects/Equaliser.h"
#include "effects/Filter.h"
#include "effects/Reverb.h"
#include "effects/Saturator.h"
#include "effects/SidechainPump.h"
#include "effects/StereoWidener.h"
#include "effects/TransientShaper.h"
#include "support/EffectSignals.h"
#include "support/SeededNoise.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace
{
constexpr double sampleRate = 44100.0;
constexpr int blockSize = 512;

/** A lane's two channels of noise, refreshed from a copy before every block so the
    stages never settle into silence or blow up. */
struct LaneAudio
{
    std::vector<float> sourceLeft, sourceRight, left, right;
    LaneAudio() : sourceLeft (blockSize), sourceRight (blockSize), left (blockSize), right (blockSize)
    {
        lumbrant::test::Noise noise (11);
        for (int i = 0; i < blockSize; ++i)
        {
            sourceLeft[(size_t) i] = 0.3f * noise.next();
            sourceRight[(size_t) i] = 0.3f * noise.next();
        }
    }
    void refresh()
    {
        left = sourceLeft;
        right = sourceRight;
    }
};

void reportPerSample (benchmark::State& state)
{
    state.counters["ns_per_sample"] = benchmark::Counter ((double) state.iterations() * blockSize,
                                                          benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void runEqualiser (benchmark::State& state, const QuorvelEq::BandSets& sets)
{
    QuorvelEq::LaneState eq;
    LaneAudio audio;
    for (auto _ : state)
    {
        audio.refresh();
        eq.process (audio.left.data(), audio.right.data(), blockSize, sets, false, 1.5f, 1, sampleRate);
        benchmark::DoNotOptimize (audio.left.data());
    }
    reportPerSample (state);
}

void equaliserTypical (benchmark::State& state)
{
    QuorvelEq::BandSets sets;
    sets.fill (QuorvelEq::defaultBandSet());
    sets[0][0] = { 40, 0, 0.707f, QuorvelEq::lowCut, 1, 0, true };
    sets[0][2] = { 350, -3, 1.2f, QuorvelEq::bell, 0, 0, true };
    sets[0][4] = { 1800, 2, 0.8f, QuorvelEq::bell, 0, 0, true };
    sets[0][7] = { 12000, 3, 0.707f, QuorvelEq::highShelf, 0, 0, true };
    runEqualiser (state, sets);
}

void equaliserFortySteepCuts (benchmark::State& state)
{
    QuorvelEq::BandSets sets;
    for (int s = 0; s < QuorvelEq::setCount; ++s)
        for (int b = 0; b < QuorvelEq::bandCount; ++b)
            sets[(size_t) s][(size_t) b] = { 30.0f + 10.0f * (float) b, 0, 0.707f,
                                             b % 2 == 0 ? QuorvelEq::lowCut : QuorvelEq::highCut, 2, 0, true };
    for (int s = 0; s < QuorvelEq::setCount; ++s)
        for (int b = 1; b < QuorvelEq::bandCount; b += 2)
            sets[(size_t) s][(size_t) b].freq = 16000.0f - 500.0f * (float) b;
    runEqualiser (state, sets);
}

void transientShaper (benchmark::State& state)
{
    QuorvelTransient::LaneState shaper;
    QuorvelTransient::Params p;
    p.on = true;
    p.attack[0] = 0.5f;
    p.attack[2] = 0.3f;
    p.sustain[1] = -0.4f;
    p.clip = 1;
    shaper.update (p, 1, sampleRate);
    LaneAudio audio;
    for (auto _ : state)
    {
        audio.refresh();
        shaper.process (audio.left.data(), audio.right.data(), blockSize);
        benchmark::DoNotOptimize (audio.left.data());
    }
    reportPerSample (state);
}

void sidechainPump (benchmark::State& state)
{
    QuorvelPump::LaneState pump;
    LaneAudio audio;
    std::vector<float> phase (blockSize);
    double beats = 0.0;
    const double beatsPerSample = 124.0 / (60.0 * sampleRate);
    for (auto _ : state)
    {
        for (int i = 0; i < blockSize; ++i)
        {
            phase[(size_t) i] = (float) (beats - std::floor (beats));
            beats += beatsPerSample;
        }
        audio.refresh();
        pump.process (audio.left.data(), audio.right.data(), phase.data(), blockSize, { true, 0.6f, 0.5f, 2, 9 },
                      sampleRate);
        benchmark::DoNotOptimize (audio.left.data());
    }
    reportPerSample (state);
}
/** Runs `process (left, right, n)` on fresh noise every block. */
template <typename Process>
void runEffect (benchmark::State& state, Process&& process)
{
    LaneAudio audio;
    for (auto _ : state)
    {
        audio.refresh();
        process (audio.left.data(), audio.right.data(), blockSize);
        benchmark::DoNotOptimize (audio.left.data());
    }
    reportPerSample (state);
}

void filterLp24Driven (benchmark::State& state)
{
    QuorvelFx::FilterState filter;
    filter.prepare (sampleRate);
    const auto p = lumbrant::test::effectRecord (QuorvelFx::filter, { { 0, 1.0f }, { 1, 2000.0f }, { 3, 6.0f } });
    runEffect (state, [&] (float* l, float* r, int n) { filter.process (l, r, n, p); });
}

void saturator (benchmark::State& state)
{
    QuorvelFx::SaturatorState saturator;
    saturator.prepare (sampleRate);
    const auto p = lumbrant::test::effectRecord (QuorvelFx::saturator, { { 0, (float) state.range (0) } });
    runEffect (state, [&] (float* l, float* r, int n) { saturator.process (l, r, n, p); });
}

void compressor (benchmark::State& state)
{
    QuorvelFx::CompressorState compressor;
    compressor.prepare (sampleRate);
    const auto p = lumbrant::test::effectRecord (QuorvelFx::compressor);
    runEffect (state, [&] (float* l, float* r, int n) { compressor.process (l, r, n, p); });
}

void stereoWidener (benchmark::State& state)
{
    QuorvelFx::StereoState stereo;
    stereo.prepare (sampleRate);
    const auto p = lumbrant::test::effectRecord (QuorvelFx::stereo, { { 5, (float) state.range (0) } });
    runEffect (state, [&] (float* l, float* r, int n) { stereo.process (l, r, n, p); });
}

void syncedDelay (benchmark::State& state)
{
    QuorvelFx::DelayState delay;
    delay.prepare (sampleRate);
    const auto p = lumbrant::test::effectRecord (QuorvelFx::delay);
    runEffect (state, [&] (float* l, float* r, int n) { delay.process (l, r, n, p, 124.0); });
}

void reverb (benchmark::State& state)
{
    QuorvelFx::ReverbState reverb;
    reverb.prepare (sampleRate);
    const auto p = lumbrant::test::effectRecord (QuorvelFx::reverb);
    runEffect (state, [&] (float* l, float* r, int n) { reverb.process (l, r, n, p); });
}
} // namespace

BENCHMARK (equaliserTypical);
BENCHMARK (equaliserFortySteepCuts);
BENCHMARK (transientShaper);
BENCHMARK (sidechainPump);
BENCHMARK (filterLp24Driven);
BENCHMARK (saturator)->Arg (0)->Arg (1)->Arg (2)->Arg (3); // TUBE, TAPE, DIODE, FOLD
BENCHMARK (compressor);
BENCHMARK (stereoWidener)->Arg (100)->Arg (0);            // AUTO FIX at the host's 100 %, and off
BENCHMARK (syncedDelay);
BENCHMARK (reverb);
