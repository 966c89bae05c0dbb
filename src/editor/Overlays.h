#pragma once

// What the overlays write and decide, kept apart from the drawing so tests can
// read it: the drag labels, the peak texts and the colour of a meter segment.

#include <juce_graphics/juce_graphics.h>

namespace QuorvelOverlays
{
constexpr juce::uint32 meterYellow = 0xffffc44a, meterOrange = 0xfff19538, meterRed = 0xffee4a22,
                       meterTip = 0xffe8dcff;

/** The label beside the pointer while a row is moved. */
juce::String rowMoveLabel (int source, int target);

/** The label beside the pointer while a row's audio is dragged onto another row. */
juce::String channelDragLabel (int target, bool mix);

/** A held peak (linear) in dB, -100 for silence and for a non-finite value. */
float peakDb (float linear) noexcept;

/** "-inf" at -99 dB and below, else one decimal. */
juce::String peakText (float db);

/** A segment's colour by its fraction f of the scale. */
juce::Colour segmentColour (float f) noexcept;
} // namespace QuorvelOverlays
