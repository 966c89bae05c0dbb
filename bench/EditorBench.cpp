// Editor costs with the software renderer (run under a virtual display:
// xvfb-run -a build/lumbrant-bench --benchmark_filter=editor). Each benchmark
// times every frame or opening on its own and reports the median and the 95th
// percentile in milliseconds as counters. "Loaded" means nine lanes holding a
// minute-long stereo loop, played 1/30 s per frame so that glows, meters, play
// heads and characters move as they do while a host plays.
// - editorWidgetFrame: one frame of a window's 24 Hz widgets at their sizes in
//   a 1752 x 898 window: the folder button, five export pills, nine lens and
//   nine drag buttons.
// - editorNoticeCard: the notice card over a 1752 x 898 window.
// - editorOpenToFirstPaint: from asking the processor for its editor to the
//   first paint of its window.
// - editorOpenCloseRss: the resident memory 50 open/close cycles add.
// - editorFullPaint/W/H: the whole loaded window (editor and children) drawn at
//   W x H, as an expose or a resize repaints it.
// - editorTimerTick/W: one poll tick at W wide; editorLayout/W/H: one layout at W x H.
// - editorResizeStep/W/H: one step of a window dragged about W x H: its size
//   alternates between W x H and 16 pixels narrower (the height in proportion),
//   set as a host sets it, which lays it out at the new size; cpu_median_ms is
//   the thread's CPU time, without the waits for the display.
// - editorLoadedFrame/W/H: what the 30 Hz timer causes in the loaded window at
//   W x H: one tick, then the paint of the regions it asked for, drawn as the
//   window's peer draws them (every paint completes). core_percent: the mean
//   frame 30 times a second as a share of one core; painted_percent: the mean
//   share of the window's pixels a frame paints.
// - editorIdleLoad/W/H/P: the loaded window at W x H over 3 s of real time, its
//   own timers in a real message loop that dispatches the display's events (so
//   every paint completes), the lanes playing (P = 1) or the host stopped
//   (P = 0) on a real-time audio thread: core_percent is the process's CPU
//   outside that thread as a share of one core, ticks_per_second the window's
//   timer ticks, as lumbrant-render --editor measures the hosted module.

#include "BenchSpread.h"
#include "common/EditorSnapshot.h"
#include "common/HostLoop.h"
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
#include <ctime>
#include <fstream>
#include <memory>
#include <vector>

#include <unistd.h>

namespace
{
using namespace lumbrant::bench;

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

constexpr double benchRate = 44100.0;
constexpr int benchBlock = 512;
constexpr double benchBpm = 120.0;

/** Nine lanes holding one minute-long stereo loop (30 bars at 120 bpm), the
    processor prepared to play them. */
void loadNineLongLoops (QuorvelAudioProcessor& processor)
{
    processor.prepareToPlay (benchRate, benchBlock);
    installEverywhere (processor, 60 * 44100, 30, { 0, 1, 2, 3, 4, 5, 6, 7, 8 });
}

/** An open loaded window at W x H on the manual clock, with a player that plays
    the lanes 1/30 s at a time; one second has played when it is made. */
struct LoadedWindow
{
    LoadedWindow (int width, int height) : open (width, height)
    {
        loadNineLongLoops (open.processor);
        open.window->editor().applyRowOrder(); // reads every row's view
        for (int i = 0; i < 30; ++i)
            frame();
    }

    /** 1/30 s of audio, then one tick of the window's timers. */
    void frame()
    {
        player.playFrame();
        open.window->tick();
    }

    QuorvelAudioProcessorEditor& editor() { return open.window->editor(); }

    OpenWindow open;
    lumbrant::snapshot::GroovePlayer player { open.processor, benchBpm, benchRate, benchBlock };
};

int glowingRows (const QuorvelAudioProcessorEditor& editor)
{
    int n = 0;
    for (int r = 0; r < QuorvelAudioProcessorEditor::rowCount; ++r)
        n += editor.getRowGlow (r) >= 0.015f ? 1 : 0;
    return n;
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
    LoadedWindow loaded ((int) state.range (0), (int) state.range (1));
    timeComponentPaints (state, loaded.editor());
    state.counters["glowing_rows"] = glowingRows (loaded.editor());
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
    OpenWindow open ((int) state.range (0), (int) state.range (1));
    timeEach (state, [&open] { open.window->editor().resized(); });
}

double threadCpuMs()
{
    timespec t {};
    ::clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
    return (double) t.tv_sec * 1000.0 + (double) t.tv_nsec / 1.0e6;
}

void editorResizeStep (benchmark::State& state)
{
    if (needsDisplay (state))
        return;
    const int width = (int) state.range (0), height = (int) state.range (1);
    OpenWindow open (width, height);
    auto& editor = open.window->editor();
    int step = 0;
    std::vector<double> cpuMs;
    timeEach (state,
              [&]
              {
                  const int narrower = (++step % 2) * 16;
                  const auto cpuStart = threadCpuMs();
                  lumbrant::snapshot::resizeAsHost (editor, width - narrower, height - narrower * height / width);
                  cpuMs.push_back (threadCpuMs() - cpuStart);
              });
    // The wall time also holds the window's round trips to the display while
    // it resizes its own window; the thread's CPU time is the layout's.
    std::sort (cpuMs.begin(), cpuMs.end());
    if (! cpuMs.empty())
        state.counters["cpu_median_ms"] = cpuMs[cpuMs.size() / 2];
}

void editorLoadedFrame (benchmark::State& state)
{
    if (needsDisplay (state))
        return;
    LoadedWindow loaded ((int) state.range (0), (int) state.range (1));
    auto& editor = loaded.editor();
    auto& recorder = RepaintRecorder::attachTo (editor);
    PeerPainter peer;
    double paintedPixels = 0.0;
    auto paintFrame = [&]
    {
        const auto region = recorder.take();
        for (const auto& r : region)
            paintedPixels += (double) r.getWidth() * (double) r.getHeight();
        peer.paint (editor, region);
    };
    // The first frame after attaching paints the whole window, as the first
    // paint after opening does; the frames timed are those after it.
    editor.repaint();
    paintFrame();
    paintedPixels = 0.0;

    const auto ms = timeEach (
        state,
        [&]
        {
            loaded.open.window->tick();
            paintFrame();
        },
        [&] { loaded.player.playFrame(); });
    if (ms.empty())
        return;
    double total = 0.0;
    for (const double m : ms)
        total += m;
    const double frames = (double) ms.size();
    state.counters["core_percent"] = total / frames * QuorvelAudioProcessorEditor::editorTimerHz / 1000.0 * 100.0;
    state.counters["painted_percent"] = 100.0 * paintedPixels / frames / ((double) editor.getWidth() * editor.getHeight());
    state.counters["glowing_rows"] = glowingRows (editor);
}

void editorIdleLoad (benchmark::State& state)
{
    if (needsDisplay (state))
        return;
    QuorvelAudioProcessor processor;
    loadNineLongLoops (processor);
    lumbrant::render::HostTransport transport (benchBpm, benchRate);
    transport.setPlaying (state.range (2) != 0);
    processor.setPlayHead (&transport);
    {
        const lumbrant::render::RealTimeAudio audio (processor, transport, benchRate, benchBlock);
        lumbrant::render::waitUntilQuiet (audio); // the loops rendered for the host's tempo first

        // The live clock and the window's own timers: nothing here ticks by hand.
        lumbrant::snapshot::EditorWindow window (processor);
        auto& editor = window.editor();
        lumbrant::snapshot::resizeAsHost (editor, (int) state.range (0), (int) state.range (1));
        editor.applyRowOrder();
        lumbrant::render::runHostLoop (1000); // the first paints at this size, the glows rising
        for (auto _ : state)
        {
            const int ticksBefore = editor.pollCount();
            const auto from = lumbrant::render::CpuSample::now (audio);
            lumbrant::render::runHostLoop (3000);
            const auto to = lumbrant::render::CpuSample::now (audio);
            state.counters["core_percent"] = lumbrant::render::outsideAudioPercent (from, to);
            state.counters["audio_percent"] = lumbrant::render::audioPercent (from, to);
            state.counters["ticks_per_second"] = (editor.pollCount() - ticksBefore) / (to.wall - from.wall);
        }
        state.counters["glowing_rows"] = glowingRows (editor);
    }
    processor.setPlayHead (nullptr);
}
} // namespace

// The sizes a window opens at, a 27-inch and a 4K screen.
BENCHMARK (editorFullPaint)->Args ({ 1536, 787 })->Args ({ 2560, 1312 })->Args ({ 3840, 2160 })
    ->Unit (benchmark::kMillisecond)->Iterations (10);
// Two seconds of frames: a beat's glow pulse and meter fall, a character's step.
BENCHMARK (editorLoadedFrame)->Args ({ 1536, 787 })->Args ({ 2560, 1312 })->Args ({ 3840, 2160 })
    ->Unit (benchmark::kMillisecond)->Iterations (60);
BENCHMARK (editorTimerTick)->Arg (1536)->Arg (5120)->Unit (benchmark::kMillisecond)->Iterations (200);
BENCHMARK (editorLayout)->Args ({ 1536, 787 })->Args ({ 5120, 2880 })->Unit (benchmark::kMillisecond)->Iterations (100);
BENCHMARK (editorResizeStep)->Args ({ 1536, 787 })->Args ({ 5120, 2880 })->Unit (benchmark::kMillisecond)->Iterations (40);
BENCHMARK (editorIdleLoad)->Args ({ 1536, 787, 0 })->Args ({ 1536, 787, 1 })->Args ({ 3840, 2160, 1 })
    ->Unit (benchmark::kMillisecond)->Iterations (1);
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
