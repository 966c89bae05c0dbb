// Costs of the overlays, the mascots and the character motion (run under a
// virtual display: xvfb-run -a build/lumbrant-bench --benchmark_filter=overlay).
// Each paint is timed on its own; median and 95th percentile in milliseconds.
// - overlayPaint/W: paintOverChildren alone at W x (W / 1752 * 898), playing
//   with a pulsing logo, lit meters and peaks in every pill.
// - overlayMascotsMidBurst: paintMascots at 1752 x 898, 0.3 s after GENERATE ALL.
// - overlayCharacterUpdate: nine character updates, their interactions and the
//   mascot at dt 0.1 s (the largest step), in microseconds.

#include "BenchSpread.h"
#include "common/EditorSnapshot.h"
#include "editor/EditorClock.h"
#include "editor/art/MascotFx.h"
#include "editor/art/RubberHose.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <vector>

namespace
{
using namespace lumbrant::bench;

void overlayPaint (benchmark::State& state)
{
    if (needsDisplay (state))
        return;
    OpenWindow open ((int) state.range (0));
    auto& p = open.processor;
    for (auto& peak : p.lanePeaks)
        peak = 0.5f;
    p.masterRmsLeft = p.masterRmsRight = 0.3f;
    p.beatPhase = 0.25f;
    open.window->tick();
    auto& editor = open.window->editor();
    timePaints (state, editor.getWidth(), editor.getHeight(), [&editor] (juce::Graphics& g) { editor.paintOverChildren (g); },
                [] { QuorvelEditorClock::tick(); });
}

void overlayMascotsMidBurst (benchmark::State& state)
{
    if (needsDisplay (state))
        return;
    OpenWindow open (1752);
    auto& editor = open.window->editor();
    editor.generatorMascot.kick (1.0f);
    for (int i = 0; i < 9; ++i)
        editor.generatorMascot.update (1.0f / 30.0f);
    timePaints (state, editor.getWidth(), editor.getHeight(), [&editor] (juce::Graphics& g) { editor.paintMascots (g); });
}

void overlayCharacterUpdate (benchmark::State& state)
{
    QuorvelRubberHose::RubberHoseAnimationEngine engine;
    QuorvelMascotFx mascot;
    std::array<QuorvelRubberHose::ChannelAnimationAnalysis, 9> analyses;
    for (size_t r = 0; r < analyses.size(); ++r)
    {
        analyses[r].rms = 0.05f;
        analyses[r].peak = 0.3f;
        analyses[r].active = true;
        analyses[r].playing = true;
    }
    mascot.kick (1.0f);
    int i = 0;
    for (auto _ : state)
    {
        analyses[0].peak = (++i % 5 == 0) ? 0.9f : 0.1f;
        engine.update (0.1f, analyses, 0.25);
        mascot.update (0.1f);
        benchmark::DoNotOptimize (engine.characters[0].tilt);
    }
}
} // namespace

BENCHMARK (overlayPaint)->Arg (1752)->Arg (2560)->Unit (benchmark::kMillisecond)->Iterations (100);
BENCHMARK (overlayMascotsMidBurst)->Unit (benchmark::kMillisecond)->Iterations (100);
BENCHMARK (overlayCharacterUpdate)->Unit (benchmark::kMicrosecond);
