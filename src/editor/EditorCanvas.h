#pragma once

// The design canvas: every piece of the editor's geometry is designed on one
// 1752 x 898 canvas that matches the background artwork. It is scaled uniformly
// to fit the window and centred; the margins on the other axis stay uncovered.
// Computed from the current size wherever it is needed (nothing caches it).

#include <juce_graphics/juce_graphics.h>

#include <algorithm>
#include <cmath>

struct EditorCanvas
{
    static constexpr float designWidth = 1752.0f, designHeight = 898.0f;

    /** Top of screen row r's band on the canvas. */
    static constexpr float rowTop (int r) noexcept { return 146.0f + 56.0f * (float) r; }

    EditorCanvas (int width, int height) noexcept
    {
        const float w = (float) width, h = (float) height;
        scale = std::max (0.0001f, std::min (w / designWidth, h / designHeight));
        originX = (w - designWidth * scale) * 0.5f;
        originY = (h - designHeight * scale) * 0.5f;
    }

    /** A design rectangle in editor pixels: the origin is added unrounded and each
        of x, y, width and height is rounded on its own, halves to even. */
    juce::Rectangle<int> map (juce::Rectangle<float> d) const noexcept
    {
        return { juce::roundToInt (originX + d.getX() * scale), juce::roundToInt (originY + d.getY() * scale),
                 juce::roundToInt (d.getWidth() * scale), juce::roundToInt (d.getHeight() * scale) };
    }

    /** The smallest pixel rectangle that contains the scaled one. */
    juce::Rectangle<int> contain (juce::Rectangle<float> d) const noexcept
    {
        const int x = (int) std::floor (originX + d.getX() * scale);
        const int y = (int) std::floor (originY + d.getY() * scale);
        const int right = (int) std::ceil (originX + d.getRight() * scale);
        const int bottom = (int) std::ceil (originY + d.getBottom() * scale);
        return { x, y, right - x, bottom - y };
    }

    /** The canvas as a component transform. A child whose bounds are its design
        rectangle shows, under it, on that rectangle mapped (unrounded); its
        insides are laid out, drawn and hit-tested in design units, so they keep
        the design's proportions and fonts at every window size. */
    juce::AffineTransform transform() const noexcept
    {
        return juce::AffineTransform::scale (scale).translated (originX, originY);
    }

    /** Truncated origin and size, two pixels larger. */
    juce::Rectangle<int> pad2 (juce::Rectangle<float> d) const noexcept
    {
        return { (int) (originX + d.getX() * scale), (int) (originY + d.getY() * scale),
                 (int) (d.getWidth() * scale) + 2, (int) (d.getHeight() * scale) + 2 };
    }

    /** The origin truncated to whole pixels: where the painting's translation and
        the effect strip's dimmed copy of the artwork both start. */
    juce::Point<int> integerOrigin() const noexcept { return { (int) originX, (int) originY }; }

    /** The artwork's size at this scale, each side rounded and at least 1: in
        canvas pixels, or in device pixels `deviceScale` times finer. */
    juce::Point<int> artworkSize (float deviceScale = 1.0f) const noexcept
    {
        const float s = scale * deviceScale;
        return { std::max (1, juce::roundToInt (designWidth * s)), std::max (1, juce::roundToInt (designHeight * s)) };
    }

    float scale = 1.0f;
    float originX = 0.0f, originY = 0.0f;
};
