// A host's offline bounce of a nine-lane groove of synthesised loops (two bars at
// 124 BPM each, bounced at 110): what the first block pays for the renders of a
// session restored before the host told its tempo, the speed of eight bars
// against real time, and the wait one change of tempo, key or swing costs the
// bounce (the render time of the loops it changes). The second argument 1 puts a
// loop whose first render misses the grid on the five percussive lanes: their
// renders then take the percussive retry. Run it pinned to two cores
// (taskset -c 0,1) for the figures of a small machine. A tempo ramp's cost, in
// passes and speed, is measured at several host block sizes.

#include "common/GrooveLoops.h"
#include "processor/PluginProcessor.h"
#include "support/LoopFixtures.h"
#include "support/PlaybackRig.h"
#include "support/StateFixtures.h"
#include "support/TempHome.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>

namespace
{
using namespace lumbrant::test;
using Clock = std::chrono::steady_clock;

constexpr double rate = 44100.0;
constexpr int block = 512;
constexpr double bounceBpm = 110.0;

double secondsSince (Clock::time_point start)
{
    return std::chrono::duration<double> (Clock::now() - start).count();
}

/** The state of a processor whose nine lanes each hold a loop, saved once;
    with `retries`, the percussive lanes' loops need the percussive retry. */
juce::MemoryBlock makeNineLoopState (bool retries)
{
    using lumbrant::groove::GrooveSound;
    const GrooveSound sounds[] = { GrooveSound::kick, GrooveSound::clap, GrooveSound::hat,
                                   GrooveSound::perc, GrooveSound::perc, GrooveSound::bass,
                                   GrooveSound::synth, GrooveSound::vocal, GrooveSound::topLoop };
    const auto folder = freshFolder ("bounce-loops");
    auto processor = quietProcessor();
    for (int lane = 0; lane < QuorvelAudioProcessor::laneCount; ++lane)
    {
        const auto file = folder.getChildFile ("Loop " + juce::String (lane) + " 124bpm.wav");
        const bool percussive = (lane >= 1 && lane <= 4) || lane == 8; // lane 8 is the top loop
        const auto loop = retries && percussive ? laidBackPercLoop (124.0, rate)
                                                : lumbrant::groove::grooveLoop (sounds[lane], 124.0, 2, rate, lane);
        lumbrant::groove::writeStereoLoop (file, loop, rate);
        processor->loadSample (lane, file);
    }
    return savedState (*processor);
}

const juce::MemoryBlock& nineLoopState (bool retries)
{
    if (retries)
    {
        static const juce::MemoryBlock retrying = makeNineLoopState (true);
        return retrying;
    }
    static const juce::MemoryBlock plain = makeNineLoopState (false);
    return plain;
}

/** A processor that has just restored the groove, as a host that opens a session,
    set to render offline. */
std::unique_ptr<QuorvelAudioProcessor> openedSession (bool retries)
{
    auto processor = quietProcessor();
    processor->setNonRealtime (true);
    restoreState (*processor, nineLoopState (retries));
    return processor;
}

void BM_OfflineBounceOfEightBars (benchmark::State& state)
{
    const ScopedTempHome home; // the processor's data folder is a temporary one
    const int frames = (int) (8 * 4 * 60.0 / bounceBpm * rate);
    double firstBlockMs = 0.0, factor = 0.0;
    const bool retries = state.range (0) == 1;
    for (auto _ : state)
    {
        auto processor = openedSession (retries);
        HostRun host (*processor, rate, bounceBpm, 2, block);
        const auto start = Clock::now();
        host.process (block);
        firstBlockMs = 1000.0 * secondsSince (start);
        for (int done = block; done < frames; done += block)
            host.process (block);
        const double wall = secondsSince (start);
        state.SetIterationTime (wall);
        factor = frames / rate / wall;
        processor->setPlayHead (nullptr);
    }
    state.counters["firstBlockMs"] = firstBlockMs;
    state.counters["timesRealTime"] = factor;
    state.SetLabel (retries ? "percussive lanes retry" : "groove loops");
}

/** The block that follows one change, in a bounce whose loops are rendered. */
void BM_OfflineWaitForOneChange (benchmark::State& state)
{
    const ScopedTempHome home;
    const int kind = (int) state.range (0);
    const bool retries = state.range (1) == 1;
    auto processor = openedSession (retries);
    HostRun host (*processor, rate, bounceBpm, 2, block);
    for (int i = 0; i < 8; ++i)
        host.process (block);

    int change = 0;
    for (auto _ : state)
    {
        const bool odd = ++change % 2 == 1;
        if (kind == 0)
            host.setTempo (odd ? 118.0 : bounceBpm);
        else if (kind == 1)
            processor->setGlobalTargetKey (odd ? 0 : 9, true); // C minor and back to A minor
        else
            processor->setSwing (odd ? 0.5f : 0.0f);
        const auto start = Clock::now();
        host.process (block);
        state.SetIterationTime (secondsSince (start));
        host.process (block); // a held tempo: a ramp is not waited for
    }
    const juce::String what = kind == 0 ? "tempo" : kind == 1 ? "key (the melodic lanes)" : "swing";
    state.SetLabel ((what + (retries ? ", percussive lanes retry" : ", groove loops")).toStdString());
    processor->setPlayHead (nullptr);
}

/** A tempo ramp in a bounce of the nine-loop groove, then two seconds at the tempo
    it ends on: the passes the bounce asks of the worker and its speed against real
    time, for host blocks of 32 to 4096 samples. */
void BM_OfflineTempoRamp (benchmark::State& state)
{
    const ScopedTempHome home;
    struct Ramp
    {
        double from, to, seconds;
    };
    constexpr Ramp ramps[] = { { 120.0, 130.0, 7.7 }, { 120.0, 124.0, 16.0 } };
    const auto& ramp = ramps[state.range (0)];
    const int size = (int) state.range (1);
    const auto length = (long long) (ramp.seconds * rate);
    const auto held = (long long) (2.0 * rate);
    uint64_t passes = 0;
    double factor = 0.0;
    for (auto _ : state)
    {
        auto processor = openedSession (false);
        HostRun host (*processor, rate, ramp.from, 2, size);
        while (host.samplesDone < (long long) rate) // the session's first renders
            host.process (size);
        const auto asked = processor->loopRenderAsked.load();
        const long long start = host.samplesDone;
        const auto begun = Clock::now();
        while (host.samplesDone - start < length + held)
        {
            const double done = std::min (1.0, (double) (host.samplesDone - start) / (double) length);
            host.setTempo (ramp.from + (ramp.to - ramp.from) * done);
            host.process (size);
        }
        const double wall = secondsSince (begun);
        state.SetIterationTime (wall);
        passes = processor->loopRenderAsked.load() - asked;
        factor = (double) (length + held) / rate / wall;
        processor->setPlayHead (nullptr);
    }
    state.counters["passes"] = (double) passes;
    state.counters["timesRealTime"] = factor;
    state.SetLabel ((juce::String (ramp.from) + " to " + juce::String (ramp.to) + " BPM over "
                     + juce::String (ramp.seconds) + " s, blocks of " + juce::String (size))
                        .toStdString());
}

BENCHMARK (BM_OfflineBounceOfEightBars)->Arg (0)->Arg (1)->Unit (benchmark::kMillisecond)->UseManualTime()->Iterations (4);
BENCHMARK (BM_OfflineWaitForOneChange)->ArgsProduct ({ { 0, 1, 2 }, { 0, 1 } })->Unit (benchmark::kMillisecond)->UseManualTime()->Iterations (6);
BENCHMARK (BM_OfflineTempoRamp)->ArgsProduct ({ { 0, 1 }, { 32, 256, 512, 4096 } })->Unit (benchmark::kMillisecond)->UseManualTime()->Iterations (1);
} // namespace
