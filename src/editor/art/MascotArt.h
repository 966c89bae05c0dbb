#pragma once

// The two mascot figures of the artwork, cut into the images the window animates:
// for each figure an opaque plate that holds everything that never moves, and
// the moving parts on transparent images. The background is composed from the
// same images at rest, so a redraw of a figure at rest gives the same pixels.

#include "editor/art/MascotFx.h"

#include <juce_graphics/juce_graphics.h>

#include <array>

namespace QuorvelMascotArt
{
/** Slots of the seven images, in the window's order. */
enum Sprite
{
    genPlate = 0,
    genHead,
    genHand,
    genCap,
    trPlate,
    trHammer,
    trHead,
    spriteCount
};

/** Where each image sits on the design canvas at rest. */
juce::Point<int> restingPosition (int sprite) noexcept;

/** The clip rectangles of the two figures (each plate's exact area). */
inline const juce::Rectangle<int> upperClip { 1536, 147, 211, 204 };
inline const juce::Rectangle<int> lowerClip { 8, 652, 207, 234 };

/** Eye rectangles (design px) of the upper and the lower figure. */
const std::array<juce::Rectangle<float>, 2>& upperEyes() noexcept;
const std::array<juce::Rectangle<float>, 2>& lowerEyes() noexcept;

/** The seven images. `background` is the artwork without the figures: each
    plate starts as its crop, so the plates are opaque over their whole area. */
std::array<juce::Image, spriteCount> drawSprites (const juce::Image& background);

/** Each image's motion away from its resting position, in design pixels
    (identity for the plates). */
std::array<juce::AffineTransform, spriteCount> poses (const QuorvelMascotFx& mascot) noexcept;

/** Draws both figures at rest into the background. */
void composeAtRest (juce::Graphics& g, const std::array<juce::Image, spriteCount>& sprites);

/** From design pixels to an artwork resampled to `size`: the scale the
    artwork's resampled copy uses on each axis. */
juce::AffineTransform artworkScale (juce::Point<int> size) noexcept;

/** Both figures as the mascot shows them (pose, lids and burst), each inside
    its clip less a 2 px ring, drawn through `toCanvas` (an `artworkScale`). */
void drawFigures (juce::Graphics& g, const std::array<juce::Image, spriteCount>& sprites,
                  const QuorvelMascotFx& mascot, const juce::AffineTransform& toCanvas);

/** Redraws both figures at rest into an artwork already resampled to its
    size, the same way a redraw in motion draws them, so a figure that starts
    or stops moving changes no pixel at any size. */
void composeResampledAtRest (juce::Image& artwork, const std::array<juce::Image, spriteCount>& sprites);
} // namespace QuorvelMascotArt
