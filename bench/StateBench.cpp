// Saving and restoring a session of nine edited 16 s stereo loops at 44.1 kHz
// (about 68 MB of state). Goals: the save holds the lane lock under 20 ms and
// takes under 400 ms in all. "lock_ms" is the longest the lane lock stayed
// taken during one save, as a second thread waiting for it saw it.

#include "support/PlaybackRig.h"
#include "support/StateFixtures.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cmath>
#include <thread>

using namespace lumbrant::test;

namespace
{
constexpr double sampleRate = 44100.0;
constexpr int loopFrames = 16 * 44100;

void editedLoops (QuorvelAudioProcessor& processor)
{
    for (int lane = 0; lane < QuorvelAudioProcessor::laneCount; ++lane)
    {
        auto source = makeSample (2, loopFrames, [lane] (int ch, int i)
                                  { return 0.3f * std::sin ((float) i * (0.01f + 0.001f * (float) lane) + (float) ch); });
        auto edited = makeSample (2, loopFrames, [lane] (int ch, int i)
                                  { return 0.2f * std::sin ((float) i * (0.013f + 0.001f * (float) lane) + (float) ch); });
        changeLane (processor, lane, [&] (Lane& l)
        {
            l.unedited = source;
            l.current = edited;
            l.isLoop = true;
            l.bars = 8;
            l.cuts = { 0.25f, 0.5f, 0.75f };
            for (int k = 0; k < 6; ++k)
                l.editLog.push_back ({ 5, 0.1 * k, 0.1 * k + 0.05, -6.0, 0, -1, nullptr });
            l.active = 6;
        });
    }
}

/** The longest single wait for the lane lock while `busy` is set. */
struct LockProbe
{
    explicit LockProbe (juce::CriticalSection& lockIn) : lock (lockIn), thread ([this] { run(); }) {}
    ~LockProbe()
    {
        stop = true;
        thread.join();
    }

    void run()
    {
        while (! stop)
        {
            const double start = juce::Time::getMillisecondCounterHiRes();
            {
                const juce::ScopedLock held (lock);
            }
            const double waited = juce::Time::getMillisecondCounterHiRes() - start;
            double seen = longest.load();
            while (waited > seen && ! longest.compare_exchange_weak (seen, waited)) {}
            std::this_thread::yield();
        }
    }

    juce::CriticalSection& lock;
    std::atomic<bool> stop { false };
    std::atomic<double> longest { 0.0 };
    std::thread thread;
};

void saveNineEditedLoops (benchmark::State& state)
{
    QuorvelAudioProcessor processor;
    editedLoops (processor);
    juce::MemoryBlock block;
    double lockMs = 0.0;
    {
        LockProbe probe (processor.getLaneLock());
        for (auto _ : state)
        {
            processor.getStateInformation (block);
            benchmark::DoNotOptimize (block.getData());
        }
        lockMs = probe.longest.load();
    }
    state.counters["lock_ms"] = lockMs;
    state.counters["state_MB"] = (double) block.getSize() / 1.0e6;
}

void restoreNineEditedLoops (benchmark::State& state)
{
    juce::MemoryBlock block;
    {
        QuorvelAudioProcessor source;
        editedLoops (source);
        source.getStateInformation (block);
    }
    QuorvelAudioProcessor processor;
    for (auto _ : state)
        processor.setStateInformation (block.getData(), (int) block.getSize());
    state.counters["state_MB"] = (double) block.getSize() / 1.0e6;
}
} // namespace

BENCHMARK (saveNineEditedLoops)->Unit (benchmark::kMillisecond)->Iterations (10);
BENCHMARK (restoreNineEditedLoops)->Unit (benchmark::kMillisecond)->Iterations (5);
