#pragma once

// The editor's one clock. Every time the editor and its widgets read for their
// animations comes from here, so tests and the snapshot harness can step the
// pictures frame by frame instead of waiting for real time to pass.
//
// Threads: the message thread reads and steps it; the fields are atomics so a
// stray read from elsewhere is still defined.

#include <juce_core/juce_core.h>

#include <atomic>

class QuorvelEditorClock
{
public:
    /** One frame of the editor's 30 Hz timer, in milliseconds. */
    static constexpr double frameMs = 1000.0 / 30.0;

    /** Milliseconds: the framework's high-resolution counter, or the manual
        time while a ScopedManual exists. */
    static double nowMs() noexcept
    {
        return manual.load() ? manualMs.load() : juce::Time::getMillisecondCounterHiRes();
    }

    /** nowMs() in seconds. */
    static double nowSeconds() noexcept { return nowMs() * 0.001; }

    /** Advances the manual clock by one frame; does nothing while the clock is live. */
    static void tick() noexcept { advance (frameMs); }

    /** Advances the manual clock by `ms`; does nothing while the clock is live. */
    static void advance (double ms) noexcept
    {
        if (manual.load())
            manualMs.store (manualMs.load() + ms);
    }

    /** While it lives the clock is manual: it starts at 0 ms and moves only by
        tick() and advance(). The clock is live again once it is gone. */
    class ScopedManual
    {
    public:
        ScopedManual() noexcept
        {
            manualMs.store (0.0);
            manual.store (true);
        }
        ~ScopedManual() { manual.store (false); }

        JUCE_DECLARE_NON_COPYABLE (ScopedManual)
    };

private:
    static inline std::atomic<bool> manual { false };
    static inline std::atomic<double> manualMs { 0.0 };
};
