#pragma once

// A processor with its editor open on the test display, on a manual editor
// clock: tick() advances the clock by one frame and runs the window's timer.
// Helpers to hold the lane lock from another thread and to load a short tone.

#include "common/EditorSnapshot.h"
#include "editor/EditorClock.h"
#include "support/SampleFiles.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <thread>

namespace lumbrant::test
{
struct EditorRig
{
    QuorvelEditorClock::ScopedManual clock;
    QuorvelAudioProcessor processor;
    std::unique_ptr<lumbrant::snapshot::EditorWindow> window;

    EditorRig() { open(); }

    void open() { window = std::make_unique<lumbrant::snapshot::EditorWindow> (processor); }
    void close() { window.reset(); }
    QuorvelAudioProcessorEditor& editor() { return window->editor(); }
    void tick (int n = 1)
    {
        for (int i = 0; i < n; ++i)
            window->tick();
    }
    /** Runs the message loop for `ms`, the frame timers held (see EditorWindow::pump). */
    void pump (int ms) { window->pump (ms); }
};

/** Holds the lane lock on another thread from construction until destruction,
    or, given `releaseAfterMs`, until that time has passed: the window's blocking
    getters can then go on once the busy moment has been seen. */
class LaneLockHolder
{
public:
    explicit LaneLockHolder (QuorvelAudioProcessor& processor, int releaseAfterMs = -1)
        : thread ([this, &processor, releaseAfterMs]
                  {
                      const juce::ScopedLock lock (processor.getLaneLock());
                      std::unique_lock<std::mutex> guard (mutex);
                      taken = true;
                      changed.notify_all();
                      if (releaseAfterMs < 0)
                          changed.wait (guard, [this] { return released; });
                      else
                          changed.wait_for (guard, std::chrono::milliseconds (releaseAfterMs),
                                            [this] { return released; });
                  })
    {
        std::unique_lock<std::mutex> guard (mutex);
        changed.wait (guard, [this] { return taken; });
    }

    ~LaneLockHolder()
    {
        {
            const std::lock_guard<std::mutex> guard (mutex);
            released = true;
        }
        changed.notify_all();
        thread.join();
    }

private:
    std::mutex mutex;
    std::condition_variable changed;
    bool taken = false, released = false;
    std::thread thread;
};

/** Loads a one-second 220 Hz tone into a lane; true when it was installed. */
inline bool loadTone (QuorvelAudioProcessor& processor, int lane, const juce::String& name)
{
    const auto file = freshFolder ("tone").getChildFile (name + ".wav");
    writeWav (file, { steadySine (220.0, 1.0, 44100.0) }, 44100.0);
    return processor.loadSample (lane, file);
}
} // namespace lumbrant::test
