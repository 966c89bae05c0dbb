#pragma once

// The opaque artwork resampled to the canvas size, pixel for pixel as the
// software renderer's high-quality image transform draws it, in a fraction of
// its time: the renderer works out every pixel's source position and weights
// afresh, where a scale alone repeats the same columns on every row. The last
// column and row, which the scaled picture may cover only in part, are left to
// the renderer itself, over the given fill.
//
// Any thread; the result is a new image.

#include <juce_graphics/juce_graphics.h>

namespace QuorvelArtwork
{
/** `source` (an RGB image) scaled to `size` with high resampling quality, drawn
    over `fill`. */
juce::Image resampled (const juce::Image& source, juce::Point<int> size, juce::Colour fill);
} // namespace QuorvelArtwork
