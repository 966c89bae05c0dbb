#pragma once

// Where a row band's outlines lie: the glow, the link mark and the selection
// are stroked along the band's edge (Painting.cpp). The painting skips them
// where the clip does not reach this ring, and the timer repaints the ring of a
// glowing, selected or active row rather than its whole band: inside it lie
// only the row's widgets and strip, which repaint themselves.
//
// Coordinates are those of the painting: the canvas-translated context, design
// pixels times the canvas scale s. Any thread.

#include <juce_graphics/juce_graphics.h>

#include <algorithm>
#include <array>

namespace QuorvelRowOutline
{
/** The selection and link outline's rectangle; the glow runs half a design
    pixel inside it. */
inline juce::Rectangle<float> frame (int row, float s) noexcept
{
    return juce::Rectangle<float> (10.0f, 144.0f + 56.0f * (float) row, 1512.0f, 58.0f) * s;
}

/** The ring that holds every outline of the row: the frame's four edges and
    its four rounded corners (radius 8 s), each widened by the strokes' half
    width (2.25 px for a full glow, 1.3 s for the selection), the glow's inset
    and a pixel of anti-aliasing. */
inline std::array<juce::Rectangle<float>, 8> ring (int row, float s) noexcept
{
    const auto r = frame (row, s);
    const float m = std::max (2.25f, 1.3f * s) + 0.5f * s + 1.0f;
    const float c = 8.0f * s + 2.0f * m;
    return { {
        { r.getX() - m, r.getY() - m, r.getWidth() + 2.0f * m, 2.0f * m },
        { r.getX() - m, r.getBottom() - m, r.getWidth() + 2.0f * m, 2.0f * m },
        { r.getX() - m, r.getY() - m, 2.0f * m, r.getHeight() + 2.0f * m },
        { r.getRight() - m, r.getY() - m, 2.0f * m, r.getHeight() + 2.0f * m },
        { r.getX() - m, r.getY() - m, c, c },
        { r.getRight() + m - c, r.getY() - m, c, c },
        { r.getX() - m, r.getBottom() + m - c, c, c },
        { r.getRight() + m - c, r.getBottom() + m - c, c, c },
    } };
}
} // namespace QuorvelRowOutline
