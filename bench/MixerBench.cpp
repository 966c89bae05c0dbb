// Costs of the mixer view and the compressor page with the software renderer
// (run under a virtual display: xvfb-run -a build/lumbrant-bench
// --benchmark_filter=mixer). Frames are timed one by one; the median and the
// 95th percentile are reported in milliseconds as counters.
// - mixerPaint/W: the mixer alone at W x (W * 506 / 1508) with every meter,
//   hold line and peak readout up (1508 is its design size, 2203 its size in a
//   2560 x 1312 window).
// - compressorPagePaint: the effect panel's compressor page at 214 x 372 with
//   a full graph (150 readings with reduction).
// - mixerShownLoad: the share of one core an editor with its mixer shown takes
//   over a simulated second of a playing transport: 30 editor ticks, 40 meter
//   ticks and the repaints they ask for.

#include "BenchSpread.h"
#include "common/EditorSnapshot.h"
#include "editor/EditorClock.h"
#include "editor/SharedLook.h"
#include "editor/mixer/Mixer.h"
#include "editor/panels/FxPanel.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <vector>

namespace
{
using namespace lumbrant::bench;

void mixerPaint (benchmark::State& state)
{
    juce::SharedResourcePointer<QuorvelSharedLook> look;
    QuorvelMixer::Bridge bridge;
    bridge.level = [] (int) { return 1.0f; };
    bridge.getVolume = [] (int) { return 0.75f; };
    bridge.peakHold = [] (int) { return 1.2f; };
    bridge.getPan = [] (int r) { return (float) (r - 4) / 5.0f; };
    bridge.name = [] (int r) { return r == 9 ? juce::String ("MASTER") : "ROW " + juce::String (r); };
    bridge.colour = [] (int r) { return juce::Colour::fromHSV ((float) r / 10.0f, 0.7f, 0.9f, 1.0f); };
    bridge.isMuted = bridge.isSoloed = bridge.isHeld = bridge.isOn = [] (int r) { return r % 2 == 0; };
    bridge.isSelected = [] (int r) { return r == 0; };
    QuorvelMixer mixer (std::move (bridge));
    const int width = (int) state.range (0);
    mixer.setBounds (0, 0, width, (int) std::lround (width * 506.0 / 1508.0));
    for (int i = 0; i < 3; ++i)
        mixer.timerCallback();
    timeComponentPaints (state, mixer);
}

void compressorPagePaint (benchmark::State& state)
{
    juce::SharedResourcePointer<QuorvelSharedLook> look;
    QuorvelAudioProcessor processor;
    QuorvelFxPanel panel (processor, [] { return 0; }, [] { return juce::String ("KICK"); });
    panel.setBounds (0, 0, 214, 372);
    panel.setVisible (true);
    panel.setEffect (QuorvelFx::compressor);
    auto& graph = panel.compGraph;
    for (int i = 0; i < QuorvelCompGraph::historySize; ++i)
    {
        graph.levels[(size_t) i] = -6.0f - 20.0f * (float) (i % 15) / 15.0f;
        graph.reductions[(size_t) i] = -8.0f * (float) ((i + 5) % 15) / 15.0f;
    }
    timeComponentPaints (state, panel);
}

void mixerShownLoad (benchmark::State& state)
{
    if (needsDisplay (state))
        return;
    const QuorvelEditorClock::ScopedManual clock;
    QuorvelAudioProcessor processor;
    lumbrant::snapshot::EditorWindow window (processor);
    auto& editor = window.editor();
    lumbrant::snapshot::resizeAsHost (editor, 1752, 898);
    window.tick();
    editor.toggleMixer();
    processor.hostPlaying = true;
    for (int i = 0; i < 9; ++i)
        processor.laneLevels[(size_t) i].store (0.3f + 0.05f * (float) i);
    auto* peer = editor.getPeer();
    for (auto _ : state)
    {
        const auto start = Clock::now();
        for (int i = 0; i < 40; ++i)
        {
            if (i % 4 != 3)
                window.tick(); // 30 editor ticks (each also runs the meter timer once)
            else
                editor.mixer->timerCallback(); // the other 10 of the mixer's 40
            peer->performAnyPendingRepaintsNow();
        }
        state.counters["core_percent"] = msSince (start) / 10.0;
    }
}
} // namespace

BENCHMARK (mixerPaint)->Arg (1508)->Arg (2203)->Unit (benchmark::kMillisecond)->Iterations (60);
BENCHMARK (compressorPagePaint)->Unit (benchmark::kMillisecond)->Iterations (60);
BENCHMARK (mixerShownLoad)->Unit (benchmark::kMillisecond)->Iterations (3);
