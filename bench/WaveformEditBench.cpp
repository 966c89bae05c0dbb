// Waveform edits on a 60 s stereo lane at 44.1 kHz, as the editor calls them:
// one normalise (snapshot, op, log, overview, publish) and one step of a slip
// drag (the shift rebuilt from the gesture's base, overview, publish). Both
// should stay well under 10 ms so the gestures feel immediate.

#include "processor/PluginProcessor.h"
#include "support/EditFixtures.h"
#include "support/PlaybackRig.h"

#include <benchmark/benchmark.h>

namespace
{
using namespace lumbrant::test;

constexpr double rate = 44100.0;
constexpr int sixtySeconds = 60 * 44100;

std::unique_ptr<QuorvelAudioProcessor> sixtySecondLane()
{
    auto processor = processorWithIdleWorker();
    loadLane (*processor, 0, noiseSample (2, sixtySeconds, 1), rate, true, 30);
    return processor;
}

void BM_NormaliseSixtySecondStereoLane (benchmark::State& state)
{
    auto processor = sixtySecondLane();
    for (auto _ : state)
    {
        // Half the selection each time, so every step really scales audio.
        if (! processor->editWaveform (0, QuorvelAudioProcessor::WaveEditType::normalize, 0.25f, 0.75f, 0.0f))
            state.SkipWithError ("the normalise was refused");
        state.PauseTiming();
        processor->undoWaveform (0, false); // the lane back to its first audio, out of the timing
        processor->releaseRetiredBuffers();
        state.ResumeTiming();
    }
}
BENCHMARK (BM_NormaliseSixtySecondStereoLane)->Unit (benchmark::kMillisecond)->UseRealTime();

void BM_SlipSetStepSixtySecondStereoLane (benchmark::State& state)
{
    auto processor = sixtySecondLane();
    processor->slipBegin (0);
    float offset = 0.0f;
    for (auto _ : state)
    {
        offset = offset > 0.5f ? 0.0f : offset + 0.001f;
        processor->slipSet (0, offset);
    }
}
BENCHMARK (BM_SlipSetStepSixtySecondStereoLane)->Unit (benchmark::kMillisecond)->UseRealTime();
} // namespace
