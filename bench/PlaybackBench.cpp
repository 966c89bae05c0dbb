// Real-time cost of playback: nine lanes playing beat-locked stereo loops at
// 44.1 kHz in blocks of 512, no effects. The "core_percent" counter is processing
// time over the audio time it produced, as a percentage of one core.

#include "support/PlaybackRig.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <ctime>

using namespace lumbrant::test;

namespace
{
double threadCpuSeconds()
{
    timespec now {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &now);
    return (double) now.tv_sec + (double) now.tv_nsec * 1.0e-9;
}

void nineBeatLockedLoops (benchmark::State& state)
{
    constexpr double sampleRate = 44100.0;
    constexpr int blockSize = 512;

    QuorvelAudioProcessor processor;
    neutralLanes (processor);
    for (int lane = 0; lane < QuorvelAudioProcessor::laneCount; ++lane)
    {
        // Two-bar loops at a tempo of their own, so each is read between frames.
        const int frames = 180000 + 997 * lane;
        loadLane (processor, lane, makeSample (2, frames, [lane] (int ch, int i)
                  { return 0.1f * std::sin ((float) i * (0.01f + 0.001f * (float) lane) + (float) ch); }),
                  sampleRate, true, 2);
        changeLane (processor, lane, [lane] (Lane& l)
        {
            l.volume = 0.5f;
            l.pan = -0.8f + 0.2f * (float) lane;
            l.trimEnd = 0.9f;
        });
    }

    HostRun run (processor, sampleRate, 124.0, 2, blockSize);
    for (int b = 0; b < 100; ++b)
        run.process (blockSize); // every voice running

    const double cpuStart = threadCpuSeconds();
    for (auto _ : state)
        benchmark::DoNotOptimize (run.process (blockSize).getReadPointer (0));
    const double cpuSeconds = threadCpuSeconds() - cpuStart;

    // Processing time over the audio time it produced, in percent of one core.
    const double audioSeconds = (double) state.iterations() * blockSize / sampleRate;
    state.counters["core_percent"] = 100.0 * cpuSeconds / audioSeconds;
    processor.setPlayHead (nullptr);
}
} // namespace

BENCHMARK (nineBeatLockedLoops)->Unit (benchmark::kMicrosecond);
