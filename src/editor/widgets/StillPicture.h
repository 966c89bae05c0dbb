#pragma once

// QuorvelStillPicture: the still part of an animated widget's picture (its
// body, outline and caption) kept in an image, so a repaint for the moving part
// blits the body instead of filling and stroking its paths again. The picture is
// drawn again when its key (whatever the body depends on) or its size changes,
// and blitted at full opacity whatever colour the context was left with.
// Contexts whose device pixels are not the component's (a display scale or a
// canvas scale other than 1) draw directly: those widgets are small, and their
// pictures would have to be made again at each scale. Without kept pictures
// (PictureCaches.h) everything is drawn directly.
//
// Threads: message thread only.

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

class QuorvelStillPicture
{
public:
    /** Paints `draw` (which draws in `area`'s coordinates) through the cache. */
    void paint (juce::Graphics& g, juce::Rectangle<int> area, const juce::String& key,
                const std::function<void (juce::Graphics&)>& draw);

    /** How many times the picture was drawn into its image. */
    int draws() const noexcept { return drawCount; }

private:
    juce::Image image;
    juce::String imageKey;
    juce::Rectangle<int> imageArea;
    int drawCount = 0;
};
