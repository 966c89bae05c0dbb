#pragma once

// When an animated widget last showed a frame. Such a widget asks for its next
// frame from a timer of its own, but it mostly sits in a row that the editor's
// tick repaints whole, and more often than the widget's own rate: a frame drawn
// for the row is as fresh as one the widget would have asked for. Asking anyway
// makes a second paint pass for every row tick, with the window's fixed cost of
// a pass each time. So the timer asks only when nothing painted the widget
// within most of one of its own periods; without the row's repaints the widget
// keeps its own rate.
//
// Message thread only.

#include <juce_graphics/juce_graphics.h>

class QuorvelFrameStamp
{
public:
    /** Called from the widget's paint. A paint that reached only part of the
        widget does not count: the rest of it still shows the older frame. */
    void painted (const juce::Graphics& g, juce::Rectangle<int> whole,
                  double nowMs = juce::Time::getMillisecondCounterHiRes())
    {
        if (g.getClipBounds().contains (whole))
            lastPaintMs = nowMs;
    }

    /** Whether the widget's timer, running at `hz`, should ask for a frame now. */
    bool due (int hz, double nowMs = juce::Time::getMillisecondCounterHiRes()) const noexcept
    {
        const double periodMs = 1000.0 / juce::jmax (1, hz);
        return nowMs - lastPaintMs >= 0.75 * periodMs;
    }

private:
    double lastPaintMs = -1.0e12;
};
