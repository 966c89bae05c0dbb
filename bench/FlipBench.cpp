// FLIP of a 4-bar stereo loop at 124 bpm (7.7 s at 44.1 kHz) on a lane, as the
// message thread runs it: the re-chop, the overview and the published snapshot,
// all under the lane lock. Every FLIP re-chops the loop from before the first
// one, so each iteration does the same work. Goal: under 50 ms.
// BM_FlipRender: the re-chop alone, into a buffer the allocator hands back
// warm; the difference to BM_FlipChannel is mostly the first touch of the
// new buffer's pages, which the lane keeps (its edit history holds them).

#include "library/Flip.h"
#include "support/GenerationFixtures.h"

#include <benchmark/benchmark.h>

namespace
{
constexpr double rate = 44100.0, bpm = 124.0;

juce::AudioBuffer<float> fourBarLoop()
{
    const auto mono = lumbrant::test::grooveLoop (lumbrant::test::GrooveSound::topLoop, bpm, 4, rate);
    juce::AudioBuffer<float> loop (2, (int) mono.size());
    for (int c = 0; c < 2; ++c)
        loop.copyFrom (c, 0, mono.data(), (int) mono.size(), c == 0 ? 1.0f : 0.95f);
    return loop;
}

void BM_FlipChannel (benchmark::State& state)
{
    lumbrant::test::ScopedTempHome home;
    QuorvelAudioProcessor processor;
    auto loop = fourBarLoop();
    const int frames = loop.getNumSamples();
    {
        const juce::ScopedLock lock (processor.getLaneLock());
        auto& lane = processor.lanes[8];
        lane.current = std::make_shared<const juce::AudioBuffer<float>> (std::move (loop));
        lane.unedited = lane.current;
        lane.isLoop = true;
        lane.bars = 4;
        lane.fileBpm = bpm;
        lane.samplePath = home.folder().getChildFile ("Top Loop.wav").getFullPathName();
    }

    int refused = 0;
    for (auto _ : state)
        refused += processor.flipChannel (8) ? 0 : 1;
    state.counters["refused"] = refused;
    state.counters["frames"] = frames;
}

void BM_FlipRender (benchmark::State& state)
{
    const auto loop = fourBarLoop();
    int64_t seed = 1717171700000LL;
    for (auto _ : state)
    {
        const auto out = flipRender (loop, 4, seed++);
        benchmark::DoNotOptimize (out.getReadPointer (0));
    }
}
} // namespace

BENCHMARK (BM_FlipChannel)->Unit (benchmark::kMillisecond)->UseRealTime();
BENCHMARK (BM_FlipRender)->Unit (benchmark::kMillisecond)->UseRealTime();
