// Real-time cost of playback: nine lanes playing beat-locked stereo loops at
// 44.1 kHz in blocks of 512, with no effect stage on and with the transient
// shaper, equaliser and pump on every lane. The "core_percent" counter is
// processing time over the audio time it produced, as a percentage of one core.

#include "support/PlaybackRig.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <functional>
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

/** Nine lanes playing beat-locked stereo loops at 44.1 kHz in blocks of 512, each
    lane then set up by `setUp`; reports processing time over the audio time made. */
void runNineLoops (benchmark::State& state, const std::function<void (QuorvelAudioProcessor&, int lane)>& setUp)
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
        if (setUp)
            setUp (processor, lane);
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

/** No effect stage on: the playback engine and the lane chain's bookkeeping. */
void nineBeatLockedLoops (benchmark::State& state)
{
    runNineLoops (state, {});
}

/** Every lane through a transient shaper, a typical equaliser and a pump. */
void nineLoopsShaperEqPump (benchmark::State& state)
{
    runNineLoops (state, [] (QuorvelAudioProcessor& p, int lane)
    {
        QuorvelTransient::Params shaper;
        shaper.on = true;
        shaper.attack[0] = 0.5f;
        shaper.attack[2] = 0.3f;
        shaper.sustain[1] = -0.4f;
        shaper.clip = 1;
        p.setChannelShaper (lane, shaper);
        p.setChannelEqBandFull (lane, 0, { 40, 0, 0.707f, QuorvelEq::lowCut, 1, 0, true }, 0);
        p.setChannelEqBandFull (lane, 2, { 350, -3, 1.2f, QuorvelEq::bell, 0, 0, true }, 0);
        p.setChannelEqBandFull (lane, 4, { 1800, 2, 0.8f, QuorvelEq::bell, 0, 0, true }, 0);
        p.setChannelEqBandFull (lane, 7, { 12000, 3, 0.707f, QuorvelEq::highShelf, 0, 0, true }, 0);
        p.setChannelEqEnabled (lane, true);
        p.setChannelPump (lane, { true, 0.5f, 0.5f, lane % 8, lane % 2 == 0 ? 9 : -1 });
    });
}
} // namespace

BENCHMARK (nineBeatLockedLoops)->Unit (benchmark::kMicrosecond);
BENCHMARK (nineLoopsShaperEqPump)->Unit (benchmark::kMicrosecond);
