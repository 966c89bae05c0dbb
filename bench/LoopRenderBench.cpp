// The whole loop render of a lane: an 8-bar stereo loop at 44.1 kHz (a kit
// whose hits sit up to 8 ms off their sixteenths) from 120 to 128 BPM and 3
// semitones up, with the analysis, the grid warp, the measurements, the retry
// and the alignment that transposeLoop runs around the stretch. Reports
// gridErrorMs: the worst distance of a hit's attack from its new sixteenth.

#include "analysis/TransposeLoop.h"
#include "support/LoopFixtures.h"
#include "support/StretchSignals.h"

#include <benchmark/benchmark.h>

namespace
{
using namespace lumbrant::test;

constexpr double fromBpm = 120.0, toBpm = 128.0, semitones = 3.0, rate = 44100.0;

const stretch::HitLoop& kitLoop()
{
    static const auto loop = stretch::makeHitLoop (fromBpm, 8, rate, 2, 8.0, stretch::HitSound::kit);
    return loop;
}

void renderLoop (benchmark::State& state, bool percussive)
{
    const auto& loop = kitLoop();
    const auto source = bufferOf (loop.channels);
    QuorvelLoopRender::BufferPtr render;
    for (auto _ : state)
    {
        render = QuorvelLoopRender::transposeLoop (source, semitones, fromBpm, toBpm, rate, nullptr, 0.0, percussive);
        benchmark::DoNotOptimize (render.get());
    }
    if (render == nullptr)
    {
        state.SkipWithError ("no render");
        return;
    }
    state.counters["frames"] = render->getNumSamples();
    state.counters["gridErrorMs"] = stretch::worstGridErrorMs (loop, monoOf (*render));
}

void BM_TransposeLoopPercussive (benchmark::State& state) { renderLoop (state, true); }
void BM_TransposeLoopMelodic (benchmark::State& state) { renderLoop (state, false); }

BENCHMARK (BM_TransposeLoopPercussive)->Unit (benchmark::kMillisecond)->UseRealTime();
BENCHMARK (BM_TransposeLoopMelodic)->Unit (benchmark::kMillisecond)->UseRealTime();
} // namespace
