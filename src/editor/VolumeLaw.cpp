/*
 * Turns a knob position into decibels and then into linear gain, and inverts the same two-piece
 * curve for the way back.
 */
#include "editor/VolumeLaw.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr float silentBelow = 0.004f;
constexpr float unity = 0.75f;

float positionToDecibels (float position) noexcept
{
    const float c = std::min (position, 1.0f);
    if (c >= unity)
        return (c - unity) * 12.0f * 4.0f;
    // Halfway up the lower part, c = 0.375, this gives -60 * 0.5^1.6, about -19.8 dB.
    return -60.0f * std::pow (1.0f - c / unity, 1.6f);
}
} // namespace

float knobPositionToGain (float position) noexcept
{
    if (! (position >= silentBelow)) // NaN is silence too
        return 0.0f;
    const float db = positionToDecibels (position);
    return db > -100.0f ? std::pow (10.0f, db * 0.05f) : 0.0f;
}

float gainToKnobPosition (float gain) noexcept
{
    if (! (gain > 0.0009f))
        return 0.0f;
    const float db = juce::jlimit (-60.0f, 12.0f, std::max (-100.0f, 20.0f * std::log10 (gain)));
    if (db >= 0.0f)
        return unity + 0.25f * db / 12.0f;
    // 0.625 is 1 / 1.6, so it undoes the power in positionToDecibels.
    return unity * (1.0f - std::pow (db / -60.0f, 0.625f));
}

juce::String knobDecibelText (double position)
{
    if (position < silentBelow)
        return "-inf dB";
    return juce::String (positionToDecibels ((float) position), 1) + " dB";
}
