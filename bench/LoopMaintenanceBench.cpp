// The loop re-render pass after a host tempo change: nine stereo loops at
// 44.1 kHz re-rendered, their edits replayed, armed and published (run it pinned
// to two cores: taskset -c 0,1). Argument 0 puts a 4-bar kit loop whose first
// render sits on the grid on every lane; argument 1 puts a loop whose first render
// misses the grid on the five percussive lanes, whose re-renders then take the
// percussive retry, as their loads do. And the replay of a 200-op edit log on a 16 s
// stereo loop, with the most stage buffers it held alive at once.

#include "processor/EditLog.h"
#include "processor/PluginProcessor.h"
#include "support/EditFixtures.h"
#include "support/LoopFixtures.h"
#include "support/PlaybackRig.h"
#include "support/SignalMakers.h"
#include "support/StretchSignals.h"

#include <benchmark/benchmark.h>

namespace
{
using namespace lumbrant::test;

constexpr double rate = 44100.0;

void BM_RerenderNineLoopsAfterTempoChange (benchmark::State& state)
{
    auto processor = processorWithIdleWorker();
    processor->hostBpm = 120.0;
    processor->hostTempoKnown = true;
    const auto kit = stretch::makeHitLoop (120.0, 4, rate, 2, 6.0, stretch::HitSound::kit);
    const auto laidBack = toStereo (laidBackPercLoop (120.0, rate));
    const bool retries = state.range (0) == 1;
    for (int lane = 0; lane < QuorvelAudioProcessor::laneCount; ++lane)
    {
        const bool percussive = (lane >= 1 && lane <= 4) || lane == 8; // lane 8 is the top loop
        const auto prepared = retries && percussive ? preparedLoop (laidBack, rate, 2, 120.0, "perc loop.wav")
                                                    : preparedLoop (kit.channels, rate, 4, 120.0, "kit loop.wav");
        const juce::ScopedLock lock (processor->getLaneLock());
        processor->commitPrepared (lane, prepared, nullptr, 0.0, 0.0);
    }
    processor->maintainLoopRender(); // every loop rendered for 120 BPM first

    int pass = 0;
    for (auto _ : state)
    {
        processor->hostBpm = ++pass % 2 == 1 ? 126.0 : 120.0;
        processor->maintainLoopRender();
    }

    const juce::ScopedLock lock (processor->getLaneLock());
    int rendered = 0;
    for (const auto& lane : processor->lanes)
        if (lane.loopRenderedBpm == processor->hostBpm.load())
            ++rendered;
    state.counters["lanesRendered"] = rendered;
    state.SetLabel (retries ? "percussive lanes retry" : "kit loops");
}

/** A lane holding a 16 s stereo loop and `ops`, as the histories leave them. */
QuorvelAudioProcessor::SampleChannel laneWithLog (const std::vector<QuorvelAudioProcessor::SampleChannel::EditOp>& ops,
                                                  int snapshots)
{
    QuorvelAudioProcessor::SampleChannel lane;
    for (const auto& op : ops)
        logEdit (lane, op);
    // Snapshots taken before the last `snapshots` ops (at most 16 are kept).
    for (int k = 0; k < snapshots; ++k)
        lane.undoSnapshots.push_back ({ nullptr, {}, 0.0f, k + 1, (int32_t) ops.size() - snapshots + k });
    return lane;
}

void replayBench (benchmark::State& state, const QuorvelAudioProcessor::SampleChannel& prototype)
{
    const auto base = makeSample (2, (int) (16 * rate), [] (int c, int i)
                                  { return 0.5f * std::sin (0.01f * (float) i + (float) c); });
    int peak = 0;
    for (auto _ : state)
    {
        auto lane = prototype;
        replayEdits (lane, base, &peak);
        benchmark::DoNotOptimize (lane.current.get());
    }
    state.counters["peakStages"] = peak;
}

void BM_ReplayTwoHundredGainPresses (benchmark::State& state)
{
    // 200 gain steps on one selection share one undo step.
    std::vector<QuorvelAudioProcessor::SampleChannel::EditOp> ops (200);
    for (size_t i = 0; i < ops.size(); ++i)
    {
        ops[i].t = EditOpType::regionGain;
        ops[i].a = 0.25;
        ops[i].b = 0.75;
        ops[i].c = i % 2 == 0 ? 1.0 : -1.0;
    }
    auto lane = laneWithLog (ops, 0);
    lane.undoSnapshots.push_back ({ nullptr, {}, 0.0f, 1, 0 });
    replayBench (state, lane);
}

void BM_ReplayTwoHundredMixedOps (benchmark::State& state)
{
    // Clears, reverses, normalises, gains, moves and pastes from earlier stages,
    // with a full undo history of 16 steps over the last ops.
    std::vector<QuorvelAudioProcessor::SampleChannel::EditOp> ops (200);
    for (int i = 0; i < 200; ++i)
    {
        auto& op = ops[(size_t) i];
        const double at = (double) (i % 17) / 20.0;
        op.a = at;
        op.b = at + 0.1;
        switch (i % 6)
        {
            case 0: op.t = EditOpType::regionGain; op.c = -3.0; break;
            case 1: op.t = EditOpType::reverse; break;
            case 2: op.t = EditOpType::normalize; break;
            case 3: op.t = EditOpType::regionMove; op.c = 0.05; break;
            case 4: op.t = EditOpType::paste; op.c = 1.0 - at; op.src = std::max (0, i - 10); break;
            default: op.t = EditOpType::clearRange; op.b = at + 0.01; break;
        }
    }
    replayBench (state, laneWithLog (ops, 16));
}

BENCHMARK (BM_RerenderNineLoopsAfterTempoChange)->Arg (0)->Arg (1)->Unit (benchmark::kMillisecond)->UseRealTime()->Iterations (4);
BENCHMARK (BM_ReplayTwoHundredGainPresses)->Unit (benchmark::kMillisecond)->UseRealTime();
BENCHMARK (BM_ReplayTwoHundredMixedOps)->Unit (benchmark::kMillisecond)->UseRealTime();
} // namespace
