// Editor costs with the software renderer (run under a virtual display:
// xvfb-run -a build/lumbrant-bench --benchmark_filter=Editor). Each benchmark
// times every frame or opening on its own and reports the median and the 95th
// percentile in milliseconds as counters.
// - editorWidgetFrame: one frame of a window's 24 Hz widgets at their sizes in
//   a 1752 x 898 window: the folder button, five export pills, nine lens and
//   nine drag buttons.
// - editorNoticeCard: the notice card over a 1752 x 898 window.
// - editorOpenToFirstPaint: from asking the processor for its editor to the
//   first paint of its window.
// - editorOpenCloseRss: the resident memory 50 open/close cycles add.

#include "common/EditorSnapshot.h"
#include "editor/EditorClock.h"
#include "editor/SharedLook.h"
#include "editor/widgets/DragButton.h"
#include "editor/widgets/ExportPill.h"
#include "editor/widgets/FolderButton.h"
#include "editor/widgets/LensButton.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <fstream>
#include <memory>
#include <vector>

#include <unistd.h>

namespace
{
using Clock = std::chrono::steady_clock;

double msSince (Clock::time_point start)
{
    return std::chrono::duration<double, std::milli> (Clock::now() - start).count();
}

void reportSpread (benchmark::State& state, std::vector<double> ms)
{
    if (ms.empty())
        return;
    std::sort (ms.begin(), ms.end());
    state.counters["median_ms"] = ms[ms.size() / 2];
    state.counters["p95_ms"] = ms[std::min (ms.size() - 1, (size_t) std::ceil (0.95 * (double) ms.size()) - 1)];
}

bool needsDisplay (benchmark::State& state)
{
    if (lumbrant::snapshot::displayProblem().isEmpty())
        return false;
    state.SkipWithError ("no X display: run under xvfb-run -a");
    return true;
}

double residentMegabytes()
{
    std::ifstream statm ("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return (double) resident * (double) ::sysconf (_SC_PAGESIZE) / (1024.0 * 1024.0);
}

void editorWidgetFrame (benchmark::State& state)
{
    juce::SharedResourcePointer<QuorvelSharedLook> look;
    const QuorvelEditorClock::ScopedManual clock;
    std::vector<std::unique_ptr<juce::Component>> widgets;
    auto place = [&widgets] (juce::Component* widget, int x, int y, int w, int h)
    {
        widget->setBounds (x, y, w, h);
        widgets.emplace_back (widget);
    };
    place (new QuorvelFolderButton ("ADD PACKS"), 1615, 8, 125, 44);
    const int pillX[] = { 1284, 1394, 1504, 1284, 1394 };
    for (int kind = 0; kind < 5; ++kind)
        place (new QuorvelExportPill ("PILL", kind, juce::Colour (0xFFEC328F), "EXPORT", "AUDIO"), pillX[kind], 8, 106, 44);
    for (int row = 0; row < 9; ++row)
    {
        place (new QuorvelLensButton ("LOAD"), 18, 150 + 56 * row, 46, 46);
        place (new QuorvelDragButton ("DRAG"), 1424, 155 + 56 * row, 52, 36);
    }

    juce::Image window (juce::Image::ARGB, 1752, 898, true);
    std::vector<double> frames;
    for (auto _ : state)
    {
        QuorvelEditorClock::advance (1000.0 / 24.0);
        const auto start = Clock::now();
        for (auto& widget : widgets)
        {
            juce::Graphics g (window);
            g.setOrigin (widget->getPosition());
            g.reduceClipRegion (widget->getLocalBounds());
            widget->paintEntireComponent (g, false);
        }
        frames.push_back (msSince (start));
    }
    reportSpread (state, frames);
}

void editorNoticeCard (benchmark::State& state)
{
    juce::SharedResourcePointer<QuorvelSharedLook> look;
    LumbrantNotice notice;
    notice.setBounds (0, 0, 1752, 898);
    notice.show (LumbrantNotice::warning, "MIDI export incomplete",
                 "One or more channels had no notes, so their MIDI file was not saved.", "KICK_LUMBRANT.mid", true);
    juce::Image window (juce::Image::ARGB, 1752, 898, true);
    std::vector<double> frames;
    for (auto _ : state)
    {
        const auto start = Clock::now();
        juce::Graphics g (window);
        notice.paintEntireComponent (g, false);
        frames.push_back (msSince (start));
    }
    reportSpread (state, frames);
}

void editorOpenToFirstPaint (benchmark::State& state)
{
    if (needsDisplay (state))
        return;
    QuorvelAudioProcessor processor;
    std::vector<double> opens;
    for (auto _ : state)
    {
        const auto start = Clock::now();
        std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditorIfNeeded());
        editor->addToDesktop (0);
        editor->setVisible (true);
        editor->getPeer()->performAnyPendingRepaintsNow();
        opens.push_back (msSince (start));
        state.PauseTiming();
        editor.reset();
        juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
        state.ResumeTiming();
    }
    state.counters["first_open_ms"] = opens.front();
    reportSpread (state, opens);
}

void editorOpenCloseRss (benchmark::State& state)
{
    if (needsDisplay (state))
        return;
    QuorvelAudioProcessor processor;
    auto cycle = [&processor]
    {
        lumbrant::snapshot::EditorWindow window (processor);
        window.tick();
    };
    cycle(); // the first opening fills the caches every later one reuses
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    for (auto _ : state)
    {
        const double before = residentMegabytes();
        for (int i = 0; i < 50; ++i)
            cycle();
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
        state.counters["rss_growth_mb"] = residentMegabytes() - before;
    }
}
} // namespace

BENCHMARK (editorWidgetFrame)->Unit (benchmark::kMillisecond)->Iterations (300);
BENCHMARK (editorNoticeCard)->Unit (benchmark::kMillisecond)->Iterations (200);
BENCHMARK (editorOpenToFirstPaint)->Unit (benchmark::kMillisecond)->Iterations (40);
BENCHMARK (editorOpenCloseRss)->Unit (benchmark::kMillisecond)->Iterations (1);
