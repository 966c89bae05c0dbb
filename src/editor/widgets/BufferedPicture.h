#pragma once

// QuorvelBufferedPicture: a widget that draws only from its own state keeps its
// picture in an image, so a paint of the window around it blits the image
// instead of drawing the widget's paths again; every change of its state
// repaints it, which invalidates the picture. The framework's own buffering
// makes its image in widget pixels and resamples it wherever a display scale or
// the design canvas's scale puts the widget between device pixels; this picture
// is made in the device pixels it is blitted to (for the scale and for where the
// widget falls within a device pixel, see DevicePixels.h) and blitted by a
// whole-pixel move, so it shows what drawing directly shows. Without kept
// pictures (PictureCaches.h) the widget is drawn directly.
//
// Message thread only.

#include "editor/widgets/DevicePixels.h"

#include <juce_gui_basics/juce_gui_basics.h>

class QuorvelBufferedPicture : public juce::CachedComponentImage
{
public:
    /** Gives `component` a kept picture of this kind (it takes ownership). */
    static void keepFor (juce::Component& component);

    explicit QuorvelBufferedPicture (juce::Component& owner) noexcept : owner (owner) {}

    void paint (juce::Graphics& g) override;
    bool invalidateAll() override;
    bool invalidate (const juce::Rectangle<int>& area) override;
    void releaseResources() override;

    /** How many times the widget was drawn into the picture (read by tests). */
    int draws() const noexcept { return drawCount; }

private:
    juce::Component& owner;
    juce::Image image;
    QuorvelDevicePixels device;     // the device pixels `image` is made in
    juce::Point<int> size;          // the widget's size it was made for
    juce::RectangleList<int> validArea; // widget pixels the image shows as they are now
    int drawCount = 0;

    JUCE_DECLARE_NON_COPYABLE (QuorvelBufferedPicture)
};
