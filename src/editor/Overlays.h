#pragma once

// What the overlays write and decide, kept apart from the drawing so tests can
// read it: the drag labels, the peak texts, the colour of a meter segment and
// which segments the master meter lights.

#include <juce_graphics/juce_graphics.h>

#include <array>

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

/** The logo's pulse 0..1 at a beat phase (negative when not playing: 1). */
float logoPulse (double beat) noexcept;

/** How many steps the logo's pulse is shown in at canvas scale s: enough that
    its outline moves at most a quarter pixel from one step to the next. Each
    step is a picture, so the beat never redraws the logo. */
int logoPulseSteps (float s) noexcept;

/** The step (0 .. steps - 1) nearest to `pulse`; the last is the full pulse,
    which a stopped host shows. */
int logoPulseStep (float pulse, int steps) noexcept;

/** How the master meter shows its ballistics: each arc and bar segment lit,
    the hold tip, or dim, and the PEAK readout. The painting draws this; the
    timer repaints the meter when it changes. */
struct MeterLook
{
    enum Segment : juce::uint8 { dim = 0, lit, tip };
    std::array<juce::uint8, 36> arc {};
    std::array<std::array<juce::uint8, 22>, 2> bars {};
    juce::String peak;
    bool peakRed = false;

    bool operator== (const MeterLook& o) const noexcept
    {
        return arc == o.arc && bars == o.bars && peak == o.peak && peakRed == o.peakRed;
    }
};

/** The look of the meter for the timer's ballistics (per channel: the eased
    level, the held peak and the falling level, 0..1), the clip light and the
    highest peak in dB. */
MeterLook meterLook (const std::array<float, 2>& meter, const std::array<float, 2>& hold,
                     const std::array<float, 2>& fall, bool clip, float peakDb);
} // namespace QuorvelOverlays
