#pragma once

// The small animated sprites drawn over the artwork: the logo's letters (kinds 0
// and 1, drawn only without the logo image, so their images stay empty), small
// sparkles (kind 2) and four larger ornaments in the right-hand column (kind 3).
// Each sprite, over its whole motion, stays inside a region the window repaints
// every tick, so none freezes half drawn.

#include <juce_graphics/juce_graphics.h>

#include <array>

namespace QuorvelLogoSprites
{
struct Entry
{
    int kind;  // 0, 1 letters; 2 sparkle; 3 ornament
    int index; // letters and ornaments count from 0; sparkles carry their row
    int x, y, w, h; // design canvas
};

constexpr int count = 54;
extern const std::array<Entry, count> kLogoSprites;

/** The image of one row, w x h pixels; empty for the letters. */
juce::Image draw (int row);

struct Motion
{
    juce::AffineTransform transform; // image pixels to canvas pixels at scale s
    float opacity = 1.0f;
};

/** Where a sprite is at wall-clock time t (seconds) and beat phase `beat`
    (negative when not playing), drawn at canvas scale s. */
Motion motion (const Entry& e, double t, double beat, float s) noexcept;
} // namespace QuorvelLogoSprites
