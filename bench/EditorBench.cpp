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
// - editorFullPaint/W: the whole window (editor and children) drawn at W x (W / 1752 * 898).
// - editorTimerTick/W and editorLayout/W: one poll tick and one layout at W wide.
// - editorIdleLoad/P: the share of one core the window takes over a simulated second,
//   stopped (P = 0) or playing (P = 1): 30 ticks with the repaints they ask for.

#include "BenchSpread.h"
#include "common/EditorSnapshot.h"
#include "editor/EditorClock.h"
#include "editor/SharedLook.h"
#include "editor/widgets/DragButton.h"
#include "editor/widgets/ExportPill.h"
#include "editor/widgets/FolderButton.h"
#include "editor/widgets/LensButton.h"
#include "support/LoopFixtures.h"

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
using namespace lumbrant::bench;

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

    timePaints (
        state, 1752, 898,
        [&widgets] (juce::Graphics& g)
        {
            for (auto& widget : widgets)
            {
                const juce::Graphics::ScopedSaveState saved (g);
                g.setOrigin (widget->getPosition());
                g.reduceClipRegion (widget->getLocalBounds());
                widget->paintEntireComponent (g, false);
            }
        },
        [] { QuorvelEditorClock::advance (1000.0 / 24.0); });
}

void editorNoticeCard (benchmark::State& state)
{
    juce::SharedResourcePointer<QuorvelSharedLook> look;
    LumbrantNotice notice;
    notice.setBounds (0, 0, 1752, 898);
    notice.show (LumbrantNotice::warning, "MIDI export incomplete",
                 "One or more channels had no notes, so their MIDI file was not saved.", "KICK_LUMBRANT.mid", true);
    timeComponentPaints (state, notice);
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

void editorFullPaint (benchmark::State& state)
{
    if (needsDisplay (state))
        return;
    OpenWindow open ((int) state.range (0));
    timeComponentPaints (state, open.window->editor());
}

void editorTimerTick (benchmark::State& state)
{
    if (needsDisplay (state))
        return;
    OpenWindow open ((int) state.range (0));
    timeEach (state, [&open] { open.window->tick(); });
}

void editorLayout (benchmark::State& state)
{
    if (needsDisplay (state))
        return;
    OpenWindow open ((int) state.range (0));
    timeEach (state, [&open] { open.window->editor().resized(); });
}

void editorIdleLoad (benchmark::State& state)
{
    if (needsDisplay (state))
        return;
    OpenWindow open (1536);
    open.processor.hostPlaying = state.range (0) != 0;
    auto* peer = open.window->editor().getPeer();
    for (auto _ : state)
    {
        const auto start = Clock::now();
        for (int i = 0; i < 30; ++i)
        {
            open.window->tick();
            peer->performAnyPendingRepaintsNow();
        }
        state.counters["core_percent"] = msSince (start) / 1000.0 * 100.0;
    }
}
} // namespace

BENCHMARK (editorFullPaint)->Arg (1752)->Arg (2560)->Unit (benchmark::kMillisecond)->Iterations (40);
BENCHMARK (editorTimerTick)->Arg (1536)->Arg (5120)->Unit (benchmark::kMillisecond)->Iterations (200);
BENCHMARK (editorLayout)->Arg (1536)->Arg (5120)->Unit (benchmark::kMillisecond)->Iterations (100);
BENCHMARK (editorIdleLoad)->Arg (0)->Arg (1)->Unit (benchmark::kMillisecond)->Iterations (3);
BENCHMARK (editorWidgetFrame)->Unit (benchmark::kMillisecond)->Iterations (300);
BENCHMARK (editorNoticeCard)->Unit (benchmark::kMillisecond)->Iterations (200);
BENCHMARK (editorOpenToFirstPaint)->Unit (benchmark::kMillisecond)->Iterations (40);
BENCHMARK (editorOpenCloseRss)->Unit (benchmark::kMillisecond)->Iterations (1);

// Waveform view (xvfb-run -a build/lumbrant-bench --benchmark_filter=wave):
// - waveWindowPaint/L: the whole 1752 x 898 window, the selected strip zoomed 4x,
//   with every lane holding a 1-bar loop (L = 0) or a ten-minute stereo sample
//   (L = 1): the strips read only the overview, so both should cost the same.
// - waveSlideEvent and waveRegionMoveEvent: one step of a slide or of a region
//   move on a 60 s stereo lane, the processor call plus the view reload (a drag
//   sends at most one such step per timer tick).
namespace
{
/** One stereo sample of `frames` frames installed on the given lanes (one buffer
    shared, as a copy between lanes shares it). */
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

void waveWindowPaint (benchmark::State& state)
{
    if (needsDisplay (state))
        return;
    OpenWindow open (1752);
    const bool tenMinutes = state.range (0) != 0;
    installEverywhere (open.processor, tenMinutes ? 26460000 : 88200, tenMinutes ? 300 : 1, { 0, 1, 2, 3, 4, 5, 6, 7, 8 });
    auto& editor = open.window->editor();
    editor.applyRowOrder(); // reads every row's view
    editor.waveZoom = 4.0;
    timeComponentPaints (state, editor);
}

void waveDragEvent (benchmark::State& state, bool slide)
{
    if (needsDisplay (state))
        return;
    OpenWindow open (1752);
    auto& processor = open.processor;
    installEverywhere (processor, 60 * 44100, 30, { 0 });
    auto& editor = open.window->editor();
    editor.applyRowOrder();
    if (slide)
        processor.slipBegin (0);
    else
        processor.regionMoveBegin (0);
    float offset = 0.0f;
    timeEach (
        state,
        [&]
        {
            if (slide)
                processor.slipSet (0, offset);
            else
                processor.regionMoveSet (0, 0.25f, 0.5f, offset);
            editor.reloadActiveView();
        },
        [&offset] { offset += 0.001f; });
}

void waveSlideEvent (benchmark::State& state)
{
    waveDragEvent (state, true);
}

void waveRegionMoveEvent (benchmark::State& state)
{
    waveDragEvent (state, false);
}
} // namespace

BENCHMARK (waveWindowPaint)->Arg (0)->Arg (1)->Unit (benchmark::kMillisecond)->Iterations (30);
BENCHMARK (waveSlideEvent)->Unit (benchmark::kMillisecond)->Iterations (30);
BENCHMARK (waveRegionMoveEvent)->Unit (benchmark::kMillisecond)->Iterations (30);
