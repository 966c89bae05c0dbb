// GENERATE ALL latency, from the request to the published commit, on a library
// of 200 synthesised loops (25 of each of eight sounds, two bars at 124 bpm),
// with the prefetch not helping. Arg 0 empties the prepared-sample cache before
// every generate (every pick decoded and analysed afresh); arg 1 keeps it.
// The goal is under 300 ms on 8 cores.

#include "support/GenerationFixtures.h"
#include "support/ProcessorHarness.h"
#include "support/TempHome.h"

#include <benchmark/benchmark.h>

namespace
{
constexpr int libraryLoops = 200;

/** A processor in a temporary HOME with the 200-loop pack indexed. */
struct BenchLibrary
{
    BenchLibrary()
    {
        const auto pack = home.folder().getChildFile ("Bench Pack");
        const auto sounds = std::size (lumbrant::test::allGrooveSounds);
        for (int i = 0; i < libraryLoops; ++i)
        {
            const auto sound = lumbrant::test::allGrooveSounds[(size_t) i % sounds];
            const int variant = i / (int) sounds;
            lumbrant::test::writeGrooveLoop (pack.getChildFile (lumbrant::test::grooveFileName (sound, 124.0, variant)),
                                             sound, 124.0, 2, variant);
        }
        processor = std::make_unique<QuorvelAudioProcessor>();
        lumbrant::test::primeHostTempo (*processor, 124.0);
        indexed = lumbrant::test::indexPacks (*processor, { pack }, 10 * 60 * 1000);
    }

    ~BenchLibrary() { processor.reset(); }

    lumbrant::test::ScopedTempHome home; // the processor's data folder is a temporary one
    std::unique_ptr<QuorvelAudioProcessor> processor;
    bool indexed = false;
};

void BM_GenerateAll (benchmark::State& state)
{
    BenchLibrary library;
    auto& p = *library.processor;
    if (! library.indexed)
    {
        state.SkipWithError ("the library did not finish indexing");
        return;
    }

    const bool keepCache = state.range (0) != 0;
    int filled = 0;
    for (auto _ : state)
    {
        if (! keepCache)
            lumbrant::test::emptyPreparedCache (p);
        const double started = juce::Time::getMillisecondCounterHiRes();
        if (! lumbrant::test::generateAllAndWait (p, 60000))
        {
            state.SkipWithError ("GENERATE ALL was not served");
            return;
        }
        state.SetIterationTime ((juce::Time::getMillisecondCounterHiRes() - started) / 1000.0);

        const juce::ScopedLock lock (p.getLaneLock());
        filled = 0;
        for (const auto& lane : p.lanes)
            filled += lane.samplePath.isNotEmpty() ? 1 : 0;
    }

    const juce::ScopedLock lock (p.getLaneLock());
    state.counters["libraryFiles"] = (double) p.libraryFiles.size();
    state.counters["lanesFilled"] = filled;
}
} // namespace

BENCHMARK (BM_GenerateAll)->Arg (0)->Arg (1)->UseManualTime()->Unit (benchmark::kMillisecond)->Iterations (12);
