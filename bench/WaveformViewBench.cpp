// The waveform view's costs (run under a virtual display: xvfb-run -a
// build/lumbrant-bench --benchmark_filter=wave). Each reports the median and the
// 95th percentile in milliseconds as counters.
// - waveWindowPaint/L: the whole 1752 x 898 window with every lane holding a
//   1-bar loop (L = 0) or a ten-minute stereo sample (L = 1): the strips read
//   only the overview, so both should cost the same.
// - waveSlideEvent and waveRegionMoveEvent: one drag event of a slide or of a
//   region move on a 60 s stereo lane: the processor call plus the view reload.

#include "common/EditorSnapshot.h"
#include "editor/EditorClock.h"
#include "support/LoopFixtures.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <vector>

namespace
{
using Clock = std::chrono::steady_clock;

void reportMedian (benchmark::State& state, std::vector<double> ms)
{
    if (ms.empty())
        return;
    std::sort (ms.begin(), ms.end());
    state.counters["median_ms"] = ms[ms.size() / 2];
    state.counters["p95_ms"] = ms[std::min (ms.size() - 1, (size_t) std::ceil (0.95 * (double) ms.size()) - 1)];
}

/** One stereo sample of `frames` frames installed on every lane named in `lanes`
    (the same buffer shared, as a copy between lanes shares it). */
void installEverywhere (QuorvelAudioProcessor& processor, int frames, int bars, std::initializer_list<int> lanes)
{
    std::vector<float> left ((size_t) frames), right ((size_t) frames);
    for (int i = 0; i < frames; ++i)
    {
        left[(size_t) i] = 0.5f * std::sin (0.0313f * (float) (i % 100000));
        right[(size_t) i] = 0.4f * std::sin (0.0171f * (float) (i % 70000));
    }
    const auto prepared = lumbrant::test::preparedLoop ({ left, right }, 44100.0, bars, 120.0, "bench");
    const juce::ScopedLock lock (processor.getLaneLock());
    for (const int lane : lanes)
        processor.commitPrepared (lane, prepared, prepared.buffer, 0.0, processor.hostBpm.load());
    processor.publishRender();
}

struct OpenEditor
{
    explicit OpenEditor (QuorvelAudioProcessor& p) : window (p)
    {
        lumbrant::snapshot::resizeAsHost (window.editor(), 1752, 898);
        window.tick();
    }
    QuorvelEditorClock::ScopedManual clock;
    lumbrant::snapshot::EditorWindow window;
};

void waveWindowPaint (benchmark::State& state)
{
    if (lumbrant::snapshot::displayProblem().isNotEmpty())
    {
        state.SkipWithError ("no X display: run under xvfb-run -a");
        return;
    }
    QuorvelAudioProcessor processor;
    const bool long10 = state.range (0) != 0;
    installEverywhere (processor, long10 ? 26460000 : 88200, long10 ? 300 : 1, { 0, 1, 2, 3, 4, 5, 6, 7, 8 });
    OpenEditor open (processor);
    auto& editor = open.window.editor();
    editor.waveZoom = 4.0; // the selected strip zoomed, so its window is a part of the loop
    juce::Image image (juce::Image::ARGB, editor.getWidth(), editor.getHeight(), true, juce::SoftwareImageType());
    std::vector<double> frames;
    for (auto _ : state)
    {
        const auto start = Clock::now();
        juce::Graphics g (image);
        editor.paintEntireComponent (g, false);
        frames.push_back (std::chrono::duration<double, std::milli> (Clock::now() - start).count());
    }
    reportMedian (state, frames);
}

void dragEvents (benchmark::State& state, bool slide)
{
    if (lumbrant::snapshot::displayProblem().isNotEmpty())
    {
        state.SkipWithError ("no X display: run under xvfb-run -a");
        return;
    }
    QuorvelAudioProcessor processor;
    installEverywhere (processor, 60 * 44100, 30, { 0 });
    OpenEditor open (processor);
    auto& editor = open.window.editor();
    if (slide)
        processor.slipBegin (0);
    else
        processor.regionMoveBegin (0);
    std::vector<double> events;
    float offset = 0.0f;
    for (auto _ : state)
    {
        offset += 0.001f;
        const auto start = Clock::now();
        if (slide)
            processor.slipSet (0, offset);
        else
            processor.regionMoveSet (0, 0.25f, 0.5f, offset);
        editor.reloadActiveView();
        events.push_back (std::chrono::duration<double, std::milli> (Clock::now() - start).count());
    }
    reportMedian (state, events);
}

void waveSlideEvent (benchmark::State& state)
{
    dragEvents (state, true);
}

void waveRegionMoveEvent (benchmark::State& state)
{
    dragEvents (state, false);
}
} // namespace

BENCHMARK (waveWindowPaint)->Arg (0)->Arg (1)->Unit (benchmark::kMillisecond)->Iterations (30);
BENCHMARK (waveSlideEvent)->Unit (benchmark::kMillisecond)->Iterations (30);
BENCHMARK (waveRegionMoveEvent)->Unit (benchmark::kMillisecond)->Iterations (30);
