// The editor clock: live by default, manual from 0 ms in steps of 1/30 s.

#include "editor/EditorClock.h"

#include <gtest/gtest.h>

TEST (EditorClock, TheManualClockStartsAtZeroAndStepsOneFrame)
{
    EXPECT_GT (QuorvelEditorClock::nowMs(), 0.0) << "live: the high-resolution counter";
    {
        // Manual time lasts as long as this object, and the closing brace brings the live clock
        // back.
        const QuorvelEditorClock::ScopedManual manual;
        EXPECT_EQ (QuorvelEditorClock::nowMs(), 0.0);
        QuorvelEditorClock::tick();
        EXPECT_DOUBLE_EQ (QuorvelEditorClock::nowMs(), 1000.0 / 30.0);
        // Starts at 1 because one tick has already been made: 1 + 29 ticks are 30 frames, one
        // second.
        for (int i = 1; i < 30; ++i)
            QuorvelEditorClock::tick();
        EXPECT_NEAR (QuorvelEditorClock::nowSeconds(), 1.0, 1e-9);
    }
    const double live = QuorvelEditorClock::nowMs();
    QuorvelEditorClock::tick();
    // Not a strict comparison, since two quick readings of the live clock may be equal.
    EXPECT_GE (QuorvelEditorClock::nowMs(), live) << "ticks do not move the live clock";
}
