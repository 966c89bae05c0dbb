#pragma once

// The equaliser graph's curves, kept by its panel between paints.
//
// Message thread only.

#include "effects/Equaliser.h"

#include <juce_graphics/juce_graphics.h>

#include <array>
#include <vector>

/** The curves a paint draws, as the heights of their points two pixels apart,
    and each band node's level, for the bands, scale, rate and area they were
    computed for. A spectrum that moves repaints the graph on every tick while
    these stay the same: designing eight bands and summing their responses at
    every point is kept for when one of them changes. */
struct QuorvelEqGraphCurves
{
    QuorvelEq::BandSet bands {};
    int selectedBand = -1;
    bool adaptiveQ = false;
    float scale = 0.0f;
    double sampleRate = 0.0;
    juce::Rectangle<float> area;
    bool valid = false;

    std::vector<float> summed, selected;
    std::array<double, QuorvelEq::bandCount> nodeLevels {};

    bool computedFor (const QuorvelEq::BandSet& b, int band, bool adaptive, float s, double sr,
                      juce::Rectangle<float> a) const noexcept
    {
        if (! valid || band != selectedBand || adaptive != adaptiveQ || s != scale || sr != sampleRate || a != area)
            return false;
        for (size_t i = 0; i < b.size(); ++i)
        {
            const auto &x = b[i], &y = bands[i];
            if (x.freq != y.freq || x.gain != y.gain || x.q != y.q || x.type != y.type || x.slope != y.slope
                || x.reserved != y.reserved || x.on != y.on)
                return false;
        }
        return true;
    }
};
