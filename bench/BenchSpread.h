#pragma once

// What the editor benchmarks share: a millisecond stopwatch, the display check, the median and
// 95th percentile of timed frames reported as counters, timed loops of calls and paints, an editor window
// opened as a host would, on the manual clock, at a size (by default a width with the design's
// aspect ratio), and the window's repaints painted as its peer paints them.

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
    given, runs untimed before each call. Returns the times in milliseconds. */
inline std::vector<double> timeEach (benchmark::State& state, const std::function<void()>& work,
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
    return ms;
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
    /** A height of 0 gives the window the design's aspect ratio. */
    explicit OpenWindow (int width, int height = 0)
    {
        window = std::make_unique<lumbrant::snapshot::EditorWindow> (processor);
        lumbrant::snapshot::resizeAsHost (window->editor(), width,
                                          height > 0 ? height : (int) std::lround (width * 898.0 / 1752.0));
        window->tick();
    }

    const QuorvelEditorClock::ScopedManual clock;
    QuorvelAudioProcessor processor;
    std::unique_ptr<lumbrant::snapshot::EditorWindow> window;
};

/** Takes the place of a top-level component's window peer for its repaint
    requests: it collects the regions the component and its children ask to
    repaint, so a benchmark paints them as the peer would. (The peer on Linux
    skips a paint while the display still copies the previous one, which a
    benchmark that runs no message loop would see as a paint that cost nothing.)
    The component owns it once made. */
class RepaintRecorder : public juce::CachedComponentImage
{
public:
    static RepaintRecorder& attachTo (juce::Component& component)
    {
        auto* recorder = new RepaintRecorder (component);
        component.setCachedComponentImage (recorder);
        return *recorder;
    }

    /** The regions asked for since the last call, in component pixels. */
    juce::RectangleList<int> take()
    {
        auto taken = region;
        region.clear();
        return taken;
    }

    void paint (juce::Graphics& g) override { component.paintEntireComponent (g, false); }
    bool invalidateAll() override { return invalidate (component.getLocalBounds()); }
    bool invalidate (const juce::Rectangle<int>& area) override
    {
        region.add (area.getIntersection (component.getLocalBounds()));
        return false; // the recorder paints them; the peer is not asked to
    }
    void releaseResources() override {}

private:
    explicit RepaintRecorder (juce::Component& c) : component (c) {}

    juce::Component& component;
    juce::RectangleList<int> region;
};

/** Paints regions of a top-level component as its window's peer does: one image
    the size of the regions' bounding box (kept, and grown only when too small),
    each region cleared, then the component and its children painted with the
    regions as the clip. */
class PeerPainter
{
public:
    void paint (juce::Component& component, const juce::RectangleList<int>& region)
    {
        const auto total = region.getBounds();
        if (total.isEmpty())
            return;
        if (! image.isValid() || image.getWidth() < total.getWidth() || image.getHeight() < total.getHeight())
            image = juce::Image (juce::Image::ARGB, total.getWidth(), total.getHeight(), false, juce::SoftwareImageType());
        juce::RectangleList<int> clip (region);
        clip.offsetAll (-total.getX(), -total.getY());
        for (const auto& r : region)
            image.clear (r - total.getPosition());
        const auto context = component.getLookAndFeel().createGraphicsContext (image, -total.getPosition(), clip);
        juce::Graphics g (*context);
        component.paintEntireComponent (g, true);
    }

private:
    juce::Image image;
};
} // namespace lumbrant::bench
