#pragma once

// Where a component's point falls among the device pixels of the context
// painting it: how many device pixels one component pixel spans (the display's
// scale times every transform above the component) and how far past a whole
// device pixel the point lies. A picture made for that scale and fraction and
// blitted by a whole-pixel translation puts the very pixels on screen that
// drawing directly would.
//
// The component's top-level window is taken to lie at a whole device pixel,
// as a window on the desktop or a host's does.
//
// Message thread only.

#include <juce_gui_basics/juce_gui_basics.h>

struct QuorvelDevicePixels
{
    float scale = 1.0f;          // device pixels per component pixel
    juce::Point<float> fraction; // 0..1 in each direction

    /** One device pixel per component pixel, at whole pixels: a picture is blitted as it is. */
    bool oneToOne() const noexcept { return scale == 1.0f && fraction.isOrigin(); }

    /** Where `point` (in `component`'s coordinates) falls in `g`, which paints `component`. */
    static QuorvelDevicePixels at (juce::Graphics& g, const juce::Component& component, juce::Point<float> point);

    /** Image pixels for `size` component pixels placed at this fraction. */
    juce::Point<int> pixelsFor (juce::Point<float> size) const noexcept;

    /** From the coordinates of the context that paints an area (whose corner is
        `areaCorner` there) into the pixels of the area's picture. */
    juce::AffineTransform intoPicture (juce::Point<float> areaCorner) const noexcept;

    /** The inverse: the picture's pixels back onto the area in that context. */
    juce::AffineTransform outOfPicture (juce::Point<float> areaCorner) const noexcept;

    /** Draws `picture`, made here for the area whose corner is `areaCorner` in
        `g`: a whole-pixel move within rounding, so it is copied, never resampled.
        At the alpha of the colour set last in `g`, as every image is. */
    void blit (juce::Graphics& g, const juce::Image& picture, juce::Point<float> areaCorner) const;

    bool operator== (const QuorvelDevicePixels& o) const noexcept { return scale == o.scale && fraction == o.fraction; }
    bool operator!= (const QuorvelDevicePixels& o) const noexcept { return ! operator== (o); }
};
