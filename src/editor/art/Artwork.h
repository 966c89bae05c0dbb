#pragma once

// The window's background picture and the logo, drawn in code into images once
// per window. Same input, same pixels: both use only paths, gradients and the
// built-in fonts, so two renders are byte-identical.
//
// The background (1752 x 898, the design canvas) carries what the transparent
// controls lie over: the row plates with their waveform wells, the header plate,
// the GENERATE ALL figure (upper right), the hammer figure (lower left), the
// printed MASTER knob and the six labelled effect switch rows.

#include <juce_graphics/juce_graphics.h>

#include <array>

namespace QuorvelArtwork
{
constexpr int width = 1752, height = 898;
constexpr int logoWidth = 262, logoHeight = 144;

/** Centre and radius of the printed MASTER knob, design pixels. */
constexpr float masterCentreX = 1649.0f, masterCentreY = 436.0f, masterRadius = 40.0f;

/** The background picture; also hands out the seven mascot images it was
    composed from (plates and moving parts, QuorvelMascotArt order). */
juce::Image drawBackground (std::array<juce::Image, 7>* mascotSprites = nullptr);

/** The product name on its own transparent image. */
juce::Image drawLogo();
} // namespace QuorvelArtwork
