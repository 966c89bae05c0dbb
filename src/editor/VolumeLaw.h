#pragma once

// The one volume law of the window: a knob position 0..1 against a linear gain.
// Position 0.75 is unity, 1 is +12 dB, below 0.004 is silence; the lower part
// follows a curve that spreads the quiet range over most of the travel. The row
// VOL knobs, MASTER and the mixer's faders share it. Single precision throughout.

#include <juce_core/juce_core.h>

/** The linear gain of a knob position. */
float knobPositionToGain (float position) noexcept;

/** The knob position of a linear gain (the inverse of knobPositionToGain). */
float gainToKnobPosition (float gain) noexcept;

/** A knob's value text: the law's dB value with one decimal and " dB", or
    "-inf dB" below 0.004. */
juce::String knobDecibelText (double position);
