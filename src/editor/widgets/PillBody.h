#pragma once

// The raised, glossy, rounded pill that the folder button and the export pills
// draw under their icons and captions.
//
// Threads: whichever thread owns the Graphics (the message thread in the editor).

#include <juce_gui_basics/juce_gui_basics.h>

/** The common dark ink of the editor's drawings. */
constexpr juce::uint32 quorvelInk = 0xFF12081C;

/** Draws the pill into `outer` (component coordinates) and returns its body, in
    which the caller places its content. The body sits 2.5 px inside the outer
    rectangle and moves 1 px down while pressed; sizes never go below 0. */
juce::Rectangle<float> quorvelDrawPillBody (juce::Graphics& g, juce::Rectangle<float> outer, juce::Colour base,
                                            bool highlighted, bool pressed);

/** The body `quorvelDrawPillBody` returns for `outer`, without drawing it. */
juce::Rectangle<float> quorvelPillBodyArea (juce::Rectangle<float> outer, bool pressed);
