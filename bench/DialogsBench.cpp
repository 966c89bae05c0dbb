// Export actions and dialogs:
// - bounceLoopsToFiles: all nine 2-bar loops at 120 bpm written into the drag
//   folder, as a drag of DRAG TO EXPORT does before the drag starts (goal under
//   300 ms). The files are deleted between iterations (outside the timing).
// - idleWithStepEditor: the share of one core the window and an open step
//   editor take over a simulated second (30 window ticks and 30 matrix polls
//   with the repaints they ask for); run under xvfb-run -a.

#include "BenchSpread.h"
#include "common/EditorSnapshot.h"
#include "editor/EditorClock.h"
#include "editor/ExportActions.h"
#include "editor/SharedLook.h"
#include "editor/StepEditor.h"
#include "support/PlaybackRig.h"
#include "support/TempHome.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>

namespace
{
using namespace lumbrant::bench;

class QuietSeam : public EditorSeam
{
public:
    void choose (const Chooser&, Chosen) override {}
    void ask (const juce::String&, const juce::String&, const juce::String&, std::function<void (bool)>) override {}
    void notify (int, const juce::String&, const juce::String&, const juce::String&) override {}
    bool dragFiles (const juce::StringArray&) override { return true; }
    void copyText (const juce::String&) override {}
};

void BM_BounceNineTwoBarLoops (benchmark::State& state)
{
    const lumbrant::test::ScopedTempHome home; // the drag folder lives under HOME
    auto p = lumbrant::test::quietProcessor();
    p->setStepCount (32);
    p->hostBpm.store (120.0);
    for (int l = 0; l < QuorvelAudioProcessor::laneCount; ++l)
    {
        const double hz = 55.0 * (l + 1);
        lumbrant::test::loadLane (*p, l, lumbrant::test::makeSample (2, 176400, [hz] (int c, int i)
        {
            return (float) (0.1 * std::sin (6.283185307179586 * hz * i / 44100.0 + c));
        }), 44100.0, true, 2);
    }
    QuietSeam seam;
    ExportActions actions (*p, seam, [] { return ExportActions::Rows {}; });
    for (auto _ : state)
    {
        const auto written = actions.bounceLoopsToFiles (-1);
        state.PauseTiming();
        for (const auto& path : written)
            juce::File (path).deleteFile();
        state.ResumeTiming();
        benchmark::DoNotOptimize (written.size());
    }
}
BENCHMARK (BM_BounceNineTwoBarLoops)->Unit (benchmark::kMillisecond)->UseRealTime();

void BM_IdleWithStepEditor (benchmark::State& state)
{
    if (needsDisplay (state))
        return;
    juce::SharedResourcePointer<QuorvelSharedLook> look;
    QuorvelEditorClock::ScopedManual clock;
    QuorvelAudioProcessor processor;
    processor.hostPlaying = state.range (0) != 0;
    lumbrant::snapshot::EditorWindow window (processor);
    window.editor().editStepsButton.onClick();
    auto* dialog = window.editor().stepDialog.getComponent();
    if (dialog == nullptr)
    {
        state.SkipWithError ("the step editor did not open");
        return;
    }
    auto* matrix = dynamic_cast<StepMatrix*> (dialog->getContentComponent());
    matrix->stopTimer(); // polled here, frame by frame
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < 30; ++i)
        {
            processor.currentStep.store (i % 32);
            window.tick();
            matrix->timerCallback();
            for (auto* peer : { window.editor().getPeer(), dialog->getPeer() })
                if (peer != nullptr)
                    peer->performAnyPendingRepaintsNow();
        }
        state.counters["core_percent"] =
            std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - start).count() / 10.0;
    }
}
BENCHMARK (BM_IdleWithStepEditor)->Arg (0)->Arg (1)->Unit (benchmark::kMillisecond)->UseRealTime()->Iterations (5);
} // namespace
