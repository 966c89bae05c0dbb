#pragma once

// A second-order section in transposed direct form II with double coefficients
// and state, and the Butterworth low- and high-pass designs (Audio EQ Cookbook,
// Q = 1/sqrt 2) the effect stages build from it. A new section passes its input.
// `BiquadOf<Pair>` runs two signals through one design at once.
//
// Plain value; owned by one thread (the audio thread, for the lane effects).

#include "effects/DspCommon.h"

#include <cmath>

namespace QuorvelFx
{
template <typename Value>
struct BiquadOf
{
    // Coefficients are held as Values, so a pair finds them already broadcast.
    Value b0 = Value {} + 1.0, b1 {}, b2 {}, a1 {}, a2 {};
    Value z1 {}, z2 {};

    Value process (Value x) noexcept
    {
        const Value y = b0 * x + z1;
        z1 = flushTiny (b1 * x - a1 * y + z2);
        z2 = flushTiny (b2 * x - a2 * y);
        return y;
    }

    void clear() noexcept { z1 = z2 = Value {}; }

    /** New coefficients; the memories stay, so a moving corner does not click. */
    void design (bool highPass, double hz, double sampleRate) noexcept
    {
        const double w0 = twoPi * hz / sampleRate;
        const double cosW = std::cos (w0);
        const double alpha = std::sin (w0) * 0.7071067811865476; // sin w0 / (2 Q), Q = 1/sqrt 2
        const double a0 = 1.0 + alpha;
        const double edge = highPass ? (1.0 + cosW) * 0.5 : (1.0 - cosW) * 0.5;
        b0 = Value {} + edge / a0;
        b1 = Value {} + (highPass ? -2.0 * edge : 2.0 * edge) / a0;
        b2 = b0;
        a1 = Value {} + -2.0 * cosW / a0;
        a2 = Value {} + (1.0 - alpha) / a0;
    }
};

using Biquad = BiquadOf<double>;
} // namespace QuorvelFx
