#pragma once

// The waveform view's test rig: an editor at the design size (1752 x 898,
// scale 1, origin 0, 0: row r's strip is (362, 149 + 56 r, 824, 48)) on the test
// display, driven through its window's peer, on a manual editor clock. Loops
// are synthesised with a known bar count and installed as a generate would.
//
// Threads: the test's main thread, which is the message thread.

#include "editor/EditorClock.h"
#include "support/EditorRig.h"
#include "support/LoopFixtures.h"
#include "support/TestWindow.h"

#include <cmath>

namespace lumbrant::test
{
/** Installs a synthesised loop of `bars` bars at 120 BPM on a lane, as a
    generate's commit does (the render made for the processor's tempo). */
inline void installLoop (QuorvelAudioProcessor& processor, int lane, int bars, const juce::String& name,
                         double amplitude = 0.5, const juce::String& path = {})
{
    const int frames = bars * 88200;
    std::vector<float> channel ((size_t) frames);
    for (int i = 0; i < frames; ++i)
        channel[(size_t) i] = (float) (amplitude * std::sin (2.0 * juce::MathConstants<double>::pi * 220.0 * i / 44100.0)
                                       * (1.0 - 0.5 * (double) i / frames));
    auto prepared = preparedLoop ({ channel }, 44100.0, bars, 120.0, name);
    if (path.isNotEmpty())
        prepared.path = path;
    {
        const juce::ScopedLock lock (processor.getLaneLock());
        processor.commitPrepared (lane, prepared, prepared.buffer, 0.0, processor.hostBpm.load());
        processor.publishRender();
    }
}

struct WaveViewRig
{
    explicit WaveViewRig (int bars = 2, bool open = true)
    {
        if (bars > 0)
            installLoop (processor, 0, bars, "loop a");
        if (open)
            openEditor();
    }

    ~WaveViewRig()
    {
        driver.reset();
        created.reset();
    }

    void openEditor()
    {
        created.reset (processor.createEditorIfNeeded());
        editor = dynamic_cast<QuorvelAudioProcessorEditor*> (created.get());
        lumbrant::snapshot::resizeAsHost (*editor, 1752, 898);
        driver = std::make_unique<TestWindow> (*editor, 1752, 898);
        tick();
    }

    /** One frame of the window's timer on the manual clock. */
    void tick()
    {
        QuorvelEditorClock::tick();
        editor->timerCallback();
    }

    QuorvelAudioProcessorEditor& e() { return *editor; }
    int lane (int row) { return editor->uiToEngineLane (row); }
    QuorvelAudioProcessor::BufferPtr audio (int lane)
    {
        const juce::ScopedLock lock (processor.getLaneLock());
        return processor.lanes[(size_t) lane].current;
    }
    juce::Image shot() { return lumbrant::snapshot::snapshot (*editor); }

    QuorvelEditorClock::ScopedManual clock;
    QuorvelAudioProcessor processor;
    std::unique_ptr<juce::AudioProcessorEditor> created;
    QuorvelAudioProcessorEditor* editor = nullptr;
    std::unique_ptr<TestWindow> driver;
};
} // namespace lumbrant::test
