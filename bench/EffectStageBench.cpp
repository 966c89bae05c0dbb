// Cost of each lane effect stage on its own: one lane's stereo blocks of 512 at
// 44.1 kHz with the settings a busy session uses (LP 24 with drive, TAPE, the
// default compressor, the widener at the host's settings, a synced delay at 40 %
// feedback, a 2 s reverb). "ns_per_sample" is processing time per stereo frame;
// 22.7 ns per sample is 0.1 % of one core per lane.

#include "effects/Compressor.h"
#include "effects/Delay.h"
#include "effects/Filter.h"
#include "effects/Reverb.h"
#include "effects/Saturator.h"
#include "effects/StereoWidener.h"
#include "support/EffectSignals.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <ctime>

using namespace lumbrant::test;

namespace
{
constexpr double rate = 44100.0;
constexpr int blockSize = 512;

double threadCpuSeconds()
{
    timespec now {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &now);
    return (double) now.tv_sec + (double) now.tv_nsec * 1.0e-9;
}

template <typename Process>
void runStage (benchmark::State& state, Process&& process)
{
    const auto noise = stereoNoise (0.3, blockSize * 64, 21);
    StereoSignal block (blockSize);
    int offset = 0;
    for (int warm = 0; warm < 200; ++warm)
        process (block.left.data(), block.right.data(), blockSize);

    const double start = threadCpuSeconds();
    for (auto _ : state)
    {
        std::copy_n (noise.left.begin() + offset, blockSize, block.left.begin());
        std::copy_n (noise.right.begin() + offset, blockSize, block.right.begin());
        offset = (offset + blockSize) % noise.frames();
        process (block.left.data(), block.right.data(), blockSize);
        benchmark::DoNotOptimize (block.left.data());
    }
    const double seconds = threadCpuSeconds() - start;
    state.counters["ns_per_sample"] = 1.0e9 * seconds / ((double) state.iterations() * blockSize);
}

void filterStage (benchmark::State& state)
{
    QuorvelFx::FilterState s;
    s.prepare (rate);
    const auto p = effectRecord (QuorvelFx::filter, { { 0, 1.0f }, { 1, 2000.0f }, { 3, 6.0f } });
    runStage (state, [&] (float* l, float* r, int n) { s.process (l, r, n, p); });
}

void saturatorStage (benchmark::State& state)
{
    QuorvelFx::SaturatorState s;
    s.prepare (rate);
    const auto p = effectRecord (QuorvelFx::saturator, { { 0, (float) state.range (0) } });
    runStage (state, [&] (float* l, float* r, int n) { s.process (l, r, n, p); });
}

void compressorStage (benchmark::State& state)
{
    QuorvelFx::CompressorState s;
    s.prepare (rate);
    const auto p = effectRecord (QuorvelFx::compressor);
    runStage (state, [&] (float* l, float* r, int n) { s.process (l, r, n, p); });
}

void stereoStage (benchmark::State& state)
{
    QuorvelFx::StereoState s;
    s.prepare (rate);
    const auto p = effectRecord (QuorvelFx::stereo, { { 5, (float) state.range (0) } });
    runStage (state, [&] (float* l, float* r, int n) { s.process (l, r, n, p); });
}

void delayStage (benchmark::State& state)
{
    QuorvelFx::DelayState s;
    s.prepare (rate);
    const auto p = effectRecord (QuorvelFx::delay);
    runStage (state, [&] (float* l, float* r, int n) { s.process (l, r, n, p, 124.0); });
}

void reverbStage (benchmark::State& state)
{
    QuorvelFx::ReverbState s;
    s.prepare (rate);
    const auto p = effectRecord (QuorvelFx::reverb);
    runStage (state, [&] (float* l, float* r, int n) { s.process (l, r, n, p); });
}
} // namespace

BENCHMARK (filterStage);
BENCHMARK (saturatorStage)->Arg (0)->Arg (1)->Arg (2)->Arg (3);          // TUBE, TAPE, DIODE, FOLD
BENCHMARK (compressorStage);
BENCHMARK (stereoStage)->Arg (100)->Arg (0);                            // AUTO FIX on (the host's) and off
BENCHMARK (delayStage);
BENCHMARK (reverbStage);
