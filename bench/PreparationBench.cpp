// Preparing one loop from disk as a user's load does: decode a 4-bar stereo
// 44.1 kHz WAV, fit its tempo, cut and rotate it onto the grid, normalise it,
// build its overview and detect its key (a synth lane). The prepared-sample
// cache is emptied before every run so each one decodes and analyses afresh.
// Goal: under 30 ms a loop.

#include "processor/PluginProcessor.h"
#include "support/ProcessorHarness.h"
#include "support/SampleFiles.h"
#include "support/SignalMakers.h"
#include "support/TempHome.h"

#include <benchmark/benchmark.h>

namespace
{
constexpr double rate = 44100.0;
constexpr int synthLane = 6;

juce::File writeSynthLoop (const juce::File& folder)
{
    return lumbrant::test::writeWav (folder.getChildFile ("synth loop 120bpm.wav"),
                                     lumbrant::test::toStereo (lumbrant::test::chordsOverDrumsLoop (120.0, rate)), rate);
}
} // namespace

static void BM_PrepareFourBarStereoLoopFromDisk (benchmark::State& state)
{
    // The processor writes its log under HOME: keep it out of the user's folder.
    const lumbrant::test::ScopedTempHome home;
    QuorvelAudioProcessor processor;
    const auto file = writeSynthLoop (home.folder());

    for (auto _ : state)
    {
        state.PauseTiming();
        lumbrant::test::emptyPreparedCache (processor);
        state.ResumeTiming();

        auto prepared = processor.prepareSample (synthLane, file);
        if (prepared == nullptr || ! prepared->isLoop)
        {
            state.SkipWithError ("the loop did not prepare");
            break;
        }
        benchmark::DoNotOptimize (prepared);
    }
    state.SetLabel ("goal < 30 ms");
}
BENCHMARK (BM_PrepareFourBarStereoLoopFromDisk)->Unit (benchmark::kMillisecond)->UseRealTime();
