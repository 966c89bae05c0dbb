// The window's volume law, both ways, at its reference values.

#include "editor/VolumeLaw.h"

#include <gtest/gtest.h>

#include <cmath>

TEST (VolumeLaw, ReferencePositionsGiveTheirLevels)
{
    struct Case { float position, db; };
    const Case cases[] = { { 0.004f, -59.49f }, { 0.25f, -31.36f }, { 0.5f, -10.35f },
                           { 0.75f, 0.0f },     { 0.875f, 6.0f },   { 1.0f, 12.0f } };
    // Turns the gain back into decibels: position 0.75 gives gain 1, so 20 * log10(1) = 0 dB. The
    // top quarter adds 12 dB, with 6 dB at its middle.
    for (const auto& c : cases)
        EXPECT_NEAR (20.0f * std::log10 (knobPositionToGain (c.position)), c.db, 0.01f) << c.position;
    EXPECT_NEAR (knobPositionToGain (0.004f), 0.00106f, 0.00001f);
    EXPECT_NEAR (knobPositionToGain (0.5f), 0.304f, 0.0005f);
    EXPECT_NEAR (knobPositionToGain (1.0f), 3.981f, 0.001f);
    // Below the law's bottom the gain is exactly zero, not merely small, and so it is for NaN.
    EXPECT_EQ (knobPositionToGain (0.003f), 0.0f);
    EXPECT_EQ (knobPositionToGain (std::nanf ("")), 0.0f);
}

TEST (VolumeLaw, GainsMapBackToPositions)
{
    struct Case { float gain, position; };
    // Full travel is 12 dB, a gain of 3.981, so 4 and 100 both stop at position 1; 0.001 (-60 dB)
    // already maps to 0.
    const Case cases[] = { { 1.0f, 0.75f }, { 4.0f, 1.0f }, { 0.1f, 0.3725f }, { 0.001f, 0.0f },
                           { 0.0009f, 0.0f }, { 0.5f, 0.572f }, { 100.0f, 1.0f } };
    for (const auto& c : cases)
        EXPECT_NEAR (gainToKnobPosition (c.gain), c.position, 0.0005f) << c.gain;
    EXPECT_EQ (gainToKnobPosition (std::nanf ("")), 0.0f);
    // Starts at 0.01 because silent positions cannot make the round trip: 0.003 would come back as
    // 0.
    for (float p = 0.01f; p <= 1.0f; p += 0.01f)
        EXPECT_NEAR (gainToKnobPosition (knobPositionToGain (p)), p, 0.0005f) << p;
    EXPECT_EQ (knobDecibelText (0.75), "0.0 dB");
    EXPECT_EQ (knobDecibelText (1.0), "12.0 dB");
    EXPECT_EQ (knobDecibelText (0.002), "-inf dB");
}
