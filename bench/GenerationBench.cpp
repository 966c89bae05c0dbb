// GENERATE ALL latency, from the request to the published commit, on a library
// of 200 synthesised loops (25 of each of eight sounds, two bars at 124 bpm).
// Arg 0: the prefetch not helping (its slots refused by a scope change) and the
// prepared-sample cache emptied before every generate, so every pick is decoded
// and analysed afresh; goal under 300 ms on 8 cores. Arg 1: the same with the
// cache kept. Arg 2: after a completed prefetch, which leaves every pick
// prepared and rendered; goal at least 3x faster than without and under 30 ms.
// Arg 3: as arg 0 on a held-out-style pack, loops at tempos from 92 to 150 bpm
// of two or four bars, none at the host's 124, so every loop is stretched.
// Each generate starts once the worker is idle again, as between clicks.
// Counters: median_ms (wall) and cpu_ms, the median processor time all threads
// of this process spent during one generate, which a busy shared machine
// stretches far less than the wall time.
//
// BM_RequestDuringPrefetch: from a GENERATE ALL posted while the prefetch runs
// until the worker takes it (the prefetch stops at once); goal under 100 ms.

#include "support/GenerationFixtures.h"
#include "support/ProcessorHarness.h"
#include "support/TempHome.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <algorithm>
#include <vector>

namespace
{
constexpr int libraryLoops = 200;

constexpr double hostBpm = 124.0;
constexpr double heldOutTempos[] = { 92.0, 100.0, 108.0, 116.0, 132.0, 140.0, 150.0 };

/** A processor in a temporary HOME with the 200-loop pack indexed: two bars at
    the host's tempo, or (held-out style) at other tempos and lengths. */
struct BenchLibrary
{
    explicit BenchLibrary (bool heldOutStyle = false)
    {
        const auto pack = home.folder().getChildFile ("Bench Pack");
        const auto sounds = std::size (lumbrant::test::allGrooveSounds);
        for (int i = 0; i < libraryLoops; ++i)
        {
            const auto sound = lumbrant::test::allGrooveSounds[(size_t) i % sounds];
            const int variant = i / (int) sounds;
            const double bpm = heldOutStyle ? heldOutTempos[(size_t) variant % std::size (heldOutTempos)] : hostBpm;
            const int bars = heldOutStyle && variant % 2 == 1 ? 4 : 2;
            lumbrant::test::writeGrooveLoop (pack.getChildFile (lumbrant::test::grooveFileName (sound, bpm, variant)),
                                             sound, bpm, bars, variant);
        }
        processor = std::make_unique<QuorvelAudioProcessor>();
        lumbrant::test::primeHostTempo (*processor, hostBpm);
        indexed = lumbrant::test::indexPacks (*processor, { pack }, 10 * 60 * 1000);
    }

    ~BenchLibrary() { processor.reset(); }

    lumbrant::test::ScopedTempHome home; // the processor's data folder is a temporary one
    std::unique_ptr<QuorvelAudioProcessor> processor;
    bool indexed = false;
};

/** Processor time (ms) of every thread of this process so far. */
double processCpuMs()
{
    rusage usage {};
    getrusage (RUSAGE_SELF, &usage);
    const auto ms = [] (const timeval& t) { return (double) t.tv_sec * 1000.0 + (double) t.tv_usec / 1000.0; };
    return ms (usage.ru_utime) + ms (usage.ru_stime);
}

double medianOf (std::vector<double> values)
{
    if (values.empty())
        return 0.0;
    std::sort (values.begin(), values.end());
    return values[values.size() / 2];
}

/** Waits until the worker has finished its request and the prefetch after it. */
bool waitForIdle (QuorvelAudioProcessor& p)
{
    return lumbrant::test::waitFor ([&]
    {
        const juce::String stage (p.generationWorkerStage.load());
        return p.generateServed (p.generateRequestCounter.load()) && stage != "generating"
            && stage != "pre-loading next picks";
    }, 60000);
}

void BM_GenerateAll (benchmark::State& state)
{
    const int mode = (int) state.range (0);
    BenchLibrary library (mode == 3);
    auto& p = *library.processor;
    if (! library.indexed)
    {
        state.SkipWithError ("the library did not finish indexing");
        return;
    }

    // The first generate of a session has nothing prefetched in any mode.
    if (! lumbrant::test::generateAllAndWait (p, 60000))
    {
        state.SkipWithError ("GENERATE ALL was not served");
        return;
    }

    int filled = 0;
    std::vector<double> wallMs, cpuMs;
    for (auto _ : state)
    {
        if (! waitForIdle (p))
        {
            state.SkipWithError ("the worker did not settle");
            return;
        }
        if (mode != 2)
            p.setLibraryScopeSet ({}); // the same scope, but every prefetched slot is refused
        if (mode == 0 || mode == 3)
            lumbrant::test::emptyPreparedCache (p);

        const double cpuBefore = processCpuMs();
        const double started = juce::Time::getMillisecondCounterHiRes();
        if (! lumbrant::test::generateAllAndWait (p, 60000))
        {
            state.SkipWithError ("GENERATE ALL was not served");
            return;
        }
        wallMs.push_back (juce::Time::getMillisecondCounterHiRes() - started);
        cpuMs.push_back (processCpuMs() - cpuBefore);
        state.SetIterationTime (wallMs.back() / 1000.0);

        const juce::ScopedLock lock (p.getLaneLock());
        filled = 0;
        for (const auto& lane : p.lanes)
            filled += lane.samplePath.isNotEmpty() ? 1 : 0;
    }

    const juce::ScopedLock lock (p.getLaneLock());
    state.counters["libraryFiles"] = (double) p.libraryFiles.size();
    state.counters["lanesFilled"] = filled;
    state.counters["median_ms"] = medianOf (wallMs);
    state.counters["cpu_ms"] = medianOf (cpuMs);
}

void BM_RequestDuringPrefetch (benchmark::State& state)
{
    BenchLibrary library;
    auto& p = *library.processor;
    if (! library.indexed)
    {
        state.SkipWithError ("the library did not finish indexing");
        return;
    }

    for (auto _ : state)
    {
        // A cold cache keeps the prefetch busy for a while.
        waitForIdle (p);
        lumbrant::test::emptyPreparedCache (p);
        p.generateAll();
        const auto first = p.generateRequestCounter.load();
        if (! lumbrant::test::waitFor ([&]
            {
                return p.generateServed (first) && juce::String (p.generationWorkerStage.load()) == "pre-loading next picks";
            }, 60000))
        {
            state.SkipWithError ("the prefetch was not seen running");
            return;
        }

        const double posted = juce::Time::getMillisecondCounterHiRes();
        p.generateAll();
        lumbrant::test::waitFor ([&] { return p.pendingRequest.load() == QuorvelAudioProcessor::requestNone; }, 60000);
        state.SetIterationTime ((juce::Time::getMillisecondCounterHiRes() - posted) / 1000.0);
    }
}
} // namespace

BENCHMARK (BM_GenerateAll)->Arg (0)->Arg (1)->Arg (2)->Arg (3)->UseManualTime()->Unit (benchmark::kMillisecond)->Iterations (12);
BENCHMARK (BM_RequestDuringPrefetch)->UseManualTime()->Unit (benchmark::kMillisecond)->Iterations (8);
