// Paint costs of the equaliser, transient-shaper and sidechain panels with the
// software renderer (run under a virtual display: xvfb-run -a build/lumbrant-bench
// --benchmark_filter=Panel). Each paint is timed on its own; the median and the
// 95th percentile in milliseconds are reported as counters.
// - eqPanelPaint/W: the equaliser at W x (W * 228 / 474), every band on, the
//   cuts at 48 dB/oct, a full spectrum (474: its size in the 1752-wide window;
//   692: in the 2560 x 1312 one).
// - eqPanelSpectrumUpdate: one updateSpectrum (snapshot, window, transform, ballistics).
// - transientPanelPaint, pumpPanelPaint: the other two panels at their sizes.

#include "BenchSpread.h"
#include "common/EditorSnapshot.h"
#include "editor/SharedLook.h"
#include "editor/panels/EqPanel.h"
#include "editor/panels/PumpPanel.h"
#include "editor/panels/TransientPanel.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <vector>

namespace
{
using namespace lumbrant::bench;

/** Every band on, the cuts at 48 dB/oct, and a lane full of noise in the analyser. */
void fillEq (QuorvelAudioProcessor& processor, QuorvelEqPanel& panel)
{
    auto bands = QuorvelEq::defaultBandSet();
    for (size_t i = 0; i < bands.size(); ++i)
    {
        bands[i].on = true;
        bands[i].gain = (i % 2 == 0 ? 4.0f : -4.0f);
    }
    bands[7].type = QuorvelEq::highCut;
    bands[7].slope = 2;
    for (int i = 0; i < QuorvelEq::bandCount; ++i)
        processor.setChannelEqBandFull (0, i, bands[(size_t) i], 0);
    processor.setChannelEqEnabled (0, true);
    juce::Random random (7);
    for (auto& sample : processor.analyserRing[0])
        sample.store (random.nextFloat() * 2.0f - 1.0f);
    panel.refresh();
    std::fill (panel.spectrum.begin(), panel.spectrum.end(), -20.0f);
}

template <typename Panel>
struct PanelOnScreen
{
    juce::SharedResourcePointer<QuorvelSharedLook> look;
    QuorvelAudioProcessor processor;
    Panel panel { processor, [] { return 0; }, [] { return juce::String ("KICK"); } };

    PanelOnScreen (int w, int h)
    {
        panel.setBounds (40, 40, w, h);
        lumbrant::snapshot::showOnDesktop (panel);
    }
    ~PanelOnScreen()
    {
        if (panel.isOnDesktop())
            panel.removeFromDesktop();
    }
};

void eqPanelPaint (benchmark::State& state)
{
    if (needsDisplay (state))
        return;
    const int w = (int) state.range (0);
    PanelOnScreen<QuorvelEqPanel> screen (w, w * 228 / 474);
    fillEq (screen.processor, screen.panel);
    timeComponentPaints (state, screen.panel);
}
BENCHMARK (eqPanelPaint)->Arg (474)->Arg (692)->Unit (benchmark::kMillisecond)->Iterations (200);

void eqPanelSpectrumUpdate (benchmark::State& state)
{
    if (needsDisplay (state))
        return;
    PanelOnScreen<QuorvelEqPanel> screen (474, 228);
    fillEq (screen.processor, screen.panel);
    timeEach (state, [&screen] { screen.panel.updateSpectrum(); });
}
BENCHMARK (eqPanelSpectrumUpdate)->Unit (benchmark::kMillisecond)->Iterations (500);

void transientPanelPaint (benchmark::State& state)
{
    if (needsDisplay (state))
        return;
    PanelOnScreen<QuorvelTransientPanel> screen (400, 228);
    QuorvelTransient::Params on;
    on.on = true;
    on.clip = 1;
    screen.processor.setChannelShaper (0, on);
    screen.panel.refresh();
    for (size_t i = 0; i < screen.panel.gainHistory.size(); ++i)
    {
        screen.panel.gainHistory[i] = (float) std::sin ((double) i * 0.1) * 8.0f;
        screen.panel.clipHistory[i] = (float) (i % 12);
    }
    timeComponentPaints (state, screen.panel);
}
BENCHMARK (transientPanelPaint)->Unit (benchmark::kMillisecond)->Iterations (200);

void pumpPanelPaint (benchmark::State& state)
{
    if (needsDisplay (state))
        return;
    PanelOnScreen<QuorvelPumpPanel> screen (212, 212);
    screen.panel.refresh();
    timeComponentPaints (state, screen.panel);
}
BENCHMARK (pumpPanelPaint)->Unit (benchmark::kMillisecond)->Iterations (200);
} // namespace
