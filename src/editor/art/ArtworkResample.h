#pragma once

// The opaque artwork resampled to the canvas size, pixel for pixel as the
// software renderer's high-quality image transform draws it, in a fraction of
// its time: the renderer works out every pixel's source position and weights
// afresh, where a scale alone repeats the same columns on every row. The last
// column and row, which the scaled picture may cover only in part, are left to
// the renderer itself, over the given fill.
//
// Any thread. `resampled` makes a new image; `resampleInto` writes into one the
// caller keeps (a section of a larger image, for instance), whose memory is
// then already in use: at the largest windows, the first writes into freshly
// mapped pages cost more than the resampling itself.

#include <juce_graphics/juce_graphics.h>

namespace QuorvelArtwork
{
/** `source` (an RGB image) scaled to `size` with high resampling quality, drawn
    over `fill`. */
juce::Image resampled (const juce::Image& source, juce::Point<int> size, juce::Colour fill);

/** The same pixels written over the whole of `target` (any size; RGB for the
    fast path), scaled to its size. */
void resampleInto (const juce::Image& source, juce::Image& target, juce::Colour fill);
} // namespace QuorvelArtwork
