// Real-time cost of playback: nine lanes playing beat-locked stereo loops at
// 44.1 kHz in blocks of 512, with no effect stage on, with the transient shaper,
// equaliser and pump on every lane, and with all nine stages on every lane (a
// typical equaliser and the worst case of forty steep cuts); then lanes whose
// effect tails have ended, and the worst single block, in which all nine lanes
// clear every stage at once. The "core_percent" counter is processing time over
// the audio time it produced, as a percentage of one core.

#include "support/PlaybackRig.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <ctime>
#include <functional>
#include <memory>

using namespace lumbrant::test;

namespace
{
double threadCpuSeconds()
{
    timespec now {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &now);
    return (double) now.tv_sec + (double) now.tv_nsec * 1.0e-9;
}

constexpr double sampleRate = 44100.0;
constexpr int blockSize = 512;

using SetUp = std::function<void (QuorvelAudioProcessor&, int lane)>;

/** Nine lanes playing beat-locked stereo loops at 44.1 kHz in blocks of 512, each
    lane then set up by `setUp`, with every voice running. */
struct NineLoops
{
    QuorvelAudioProcessor processor;
    std::unique_ptr<HostRun> run;

    explicit NineLoops (const SetUp& setUp)
    {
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
        run = std::make_unique<HostRun> (processor, sampleRate, 124.0, 2, blockSize);
        play (100);
    }

    ~NineLoops() { processor.setPlayHead (nullptr); }

    void play (int blocks)
    {
        for (int b = 0; b < blocks; ++b)
            run->process (blockSize);
    }

    /** Times blocks while the benchmark runs: processing time over the audio time
        it produced, in percent of one core. */
    void measure (benchmark::State& state)
    {
        const double cpuStart = threadCpuSeconds();
        for (auto _ : state)
            benchmark::DoNotOptimize (run->process (blockSize).getReadPointer (0));
        const double cpuSeconds = threadCpuSeconds() - cpuStart;
        const double audioSeconds = (double) state.iterations() * blockSize / sampleRate;
        state.counters["core_percent"] = 100.0 * cpuSeconds / audioSeconds;
    }
};

void runNineLoops (benchmark::State& state, const SetUp& setUp)
{
    NineLoops loops (setUp);
    loops.measure (state);
}

void shaperEqAndPump (QuorvelAudioProcessor& p, int lane)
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
}

/** The six effects of a session that uses them all: LP 24 with drive, TAPE, the
    default compressor, the widener at the host's settings, a synced delay (1/8)
    at 40 % feedback and a 2 s reverb; `on` false switches all six off. */
void sixEffects (QuorvelAudioProcessor& p, int lane, bool on = true)
{
    for (int effect = 0; effect < QuorvelFx::effectCount; ++effect)
    {
        auto record = QuorvelFx::defaults (effect);
        record.on = on;
        if (effect == QuorvelFx::filter)
        {
            record.v[0] = 1.0f;    // LP 24
            record.v[1] = 6000.0f;
            record.v[3] = 6.0f;    // drive
        }
        if (effect == QuorvelFx::saturator)
            record.v[0] = 1.0f;    // TAPE
        p.setChannelFx (lane, effect, record);
    }
}

void fortySteepCuts (QuorvelAudioProcessor& p, int lane)
{
    for (int set = 0; set < QuorvelEq::setCount; ++set)
        for (int band = 0; band < QuorvelEq::bandCount; ++band)
            p.setChannelEqBandFull (lane, band, { band % 2 == 0 ? 30.0f + 10.0f * (float) band : 16000.0f - 500.0f * (float) band,
                                                  0, 0.707f, band % 2 == 0 ? QuorvelEq::lowCut : QuorvelEq::highCut, 2, 0, true },
                                    set);
}

/** No effect stage on: the playback engine and the lane chain's bookkeeping. */
void nineBeatLockedLoops (benchmark::State& state)
{
    runNineLoops (state, {});
}

/** Every lane through a transient shaper, a typical equaliser and a pump. */
void nineLoopsShaperEqPump (benchmark::State& state)
{
    runNineLoops (state, shaperEqAndPump);
}

/** Every lane through all nine stages. */
void nineLoopsEveryEffect (benchmark::State& state)
{
    runNineLoops (state, [] (QuorvelAudioProcessor& p, int lane)
    {
        shaperEqAndPump (p, lane);
        sixEffects (p, lane);
    });
}

/** All nine stages with the equaliser's worst case: forty 48 dB cuts per lane. */
void nineLoopsEveryEffectFortyCuts (benchmark::State& state)
{
    runNineLoops (state, [] (QuorvelAudioProcessor& p, int lane)
    {
        shaperEqAndPump (p, lane);
        fortySteepCuts (p, lane);
        sixEffects (p, lane);
    });
}

/** The host stopped long enough for every delay and reverb tail to end: with the
    six effects on (argument 1) a lane costs what it costs with them off (0). */
void nineLanesTailsEnded (benchmark::State& state)
{
    const bool on = state.range (0) != 0;
    NineLoops loops ([on] (QuorvelAudioProcessor& p, int lane) { sixEffects (p, lane, on); });
    loops.run->head.playing = false;
    loops.play ((int) (12.0 * sampleRate / blockSize)); // past the longest tail of these settings (5.7 s)
    loops.measure (state);
}

/** The one block in which all nine lanes switch every effect off while their
    delays and reverbs still ring, so every lane clears all of its stages at once.
    Reports that block's time ("block_us") and its share of the block's own audio
    time ("block_percent"). */
void nineLanesClearAtOnce (benchmark::State& state)
{
    NineLoops loops ([] (QuorvelAudioProcessor& p, int lane)
    {
        shaperEqAndPump (p, lane);
        sixEffects (p, lane);
    });
    double longest = 0.0, total = 0.0;
    for (auto _ : state)
    {
        state.PauseTiming();
        for (int lane = 0; lane < QuorvelAudioProcessor::laneCount; ++lane)
            sixEffects (loops.processor, lane, true);
        loops.play (20);
        for (int lane = 0; lane < QuorvelAudioProcessor::laneCount; ++lane)
            sixEffects (loops.processor, lane, false);
        state.ResumeTiming();

        const auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize (loops.run->process (blockSize).getReadPointer (0));
        const double seconds = std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime (seconds);
        longest = std::max (longest, seconds);
        total += seconds;
    }
    const double blockSeconds = blockSize / sampleRate;
    state.counters["block_us"] = 1.0e6 * total / (double) state.iterations();
    state.counters["longest_block_us"] = 1.0e6 * longest;
    state.counters["block_percent"] = 100.0 * total / (double) state.iterations() / blockSeconds;
}
} // namespace

BENCHMARK (nineBeatLockedLoops)->Unit (benchmark::kMicrosecond);
BENCHMARK (nineLoopsShaperEqPump)->Unit (benchmark::kMicrosecond);
BENCHMARK (nineLoopsEveryEffect)->Unit (benchmark::kMicrosecond);
BENCHMARK (nineLoopsEveryEffectFortyCuts)->Unit (benchmark::kMicrosecond);
BENCHMARK (nineLanesTailsEnded)->Arg (0)->Arg (1)->Unit (benchmark::kMicrosecond);
BENCHMARK (nineLanesClearAtOnce)->UseManualTime()->Iterations (40)->Unit (benchmark::kMicrosecond);
