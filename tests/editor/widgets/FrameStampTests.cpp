// An animated widget's own timer asks for a frame only when nothing painted the
// whole widget lately: a row repainted on every editor tick carries its frames.

#include "editor/widgets/FrameStamp.h"

#include <gtest/gtest.h>

TEST (FrameStamp, AWholePaintWithinMostOfAPeriodMakesTheTimersFrameNeedless)
{
    juce::Image image (juce::Image::ARGB, 40, 20, true);
    const juce::Rectangle<int> widget (0, 0, 40, 20);
    const int hz = 24; // a period of 41.7 ms

    QuorvelFrameStamp stamp;
    EXPECT_TRUE (stamp.due (hz, 1000.0)) << "never painted";

    {
        juce::Graphics whole (image);
        stamp.painted (whole, widget, 1000.0);
    }
    EXPECT_FALSE (stamp.due (hz, 1000.0 + 30.0)) << "a row tick painted it 30 ms ago";
    EXPECT_TRUE (stamp.due (hz, 1000.0 + 32.0)) << "three quarters of a period without a paint";

    {
        juce::Graphics part (image);
        part.reduceClipRegion ({ 0, 0, 20, 20 }); // a repaint that reached only its left half
        stamp.painted (part, widget, 2000.0);
    }
    EXPECT_TRUE (stamp.due (hz, 2000.0 + 1.0)) << "the right half still shows an older frame";
}
