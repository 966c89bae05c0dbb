#pragma once

// What the editor benchmarks share: a millisecond stopwatch, the display check, the median and
// 95th percentile of timed frames reported as counters, timed loops of calls and paints, and an editor window
// opened as a host would, on the manual clock, at a width with the design's
// aspect ratio.

#include "common/EditorSnapshot.h"
#include "editor/EditorClock.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <memory>
#include <vector>

namespace lumbrant::bench
{
using Clock = std::chrono::steady_clock;

inline double msSince (Clock::time_point start)
{
    return std::chrono::duration<double, std::milli> (Clock::now() - start).count();
}

/** True, with the benchmark skipped, when no X display is there to open windows on. */
inline bool needsDisplay (benchmark::State& state)
{
    if (lumbrant::snapshot::displayProblem().isEmpty())
        return false;
    state.SkipWithError ("no X display: run under xvfb-run -a");
    return true;
}

inline void reportSpread (benchmark::State& state, std::vector<double> ms)
{
    if (ms.empty())
        return;
    std::sort (ms.begin(), ms.end());
    state.counters["median_ms"] = ms[ms.size() / 2];
    state.counters["p95_ms"] = ms[std::min (ms.size() - 1, (size_t) std::ceil (0.95 * (double) ms.size()) - 1)];
}

/** Times `work` once per iteration and reports the spread; `beforeEach`, when
    given, runs untimed before each call. */
inline void timeEach (benchmark::State& state, const std::function<void()>& work,
                      const std::function<void()>& beforeEach = {})
{
    std::vector<double> ms;
    for (auto _ : state)
    {
        if (beforeEach)
            beforeEach();
        const auto start = Clock::now();
        work();
        ms.push_back (msSince (start));
    }
    reportSpread (state, ms);
}

/** Times `paint` into one ARGB image of `width` x `height` per iteration, as
    timeEach does, the Graphics made and released inside the timing. */
inline void timePaints (benchmark::State& state, int width, int height,
                        const std::function<void (juce::Graphics&)>& paint,
                        const std::function<void()>& beforeEach = {})
{
    juce::Image image (juce::Image::ARGB, width, height, true, juce::SoftwareImageType());
    timeEach (
        state,
        [&]
        {
            juce::Graphics g (image);
            paint (g);
        },
        beforeEach);
}

/** A component and its children painted whole, timed as timePaints does. */
inline void timeComponentPaints (benchmark::State& state, juce::Component& component)
{
    timePaints (state, component.getWidth(), component.getHeight(),
                [&component] (juce::Graphics& g) { component.paintEntireComponent (g, false); });
}

struct OpenWindow
{
    explicit OpenWindow (int width)
    {
        window = std::make_unique<lumbrant::snapshot::EditorWindow> (processor);
        lumbrant::snapshot::resizeAsHost (window->editor(), width, (int) std::lround (width * 898.0 / 1752.0));
        window->tick();
    }

    const QuorvelEditorClock::ScopedManual clock;
    QuorvelAudioProcessor processor;
    std::unique_ptr<lumbrant::snapshot::EditorWindow> window;
};
} // namespace lumbrant::bench
