#pragma once

// Small numeric helpers the effect stages share. Plain inline functions; any thread.

#include <algorithm>
#include <cmath>
#include <cstring>

namespace QuorvelFx
{
constexpr double pi = 3.141592653589793;
constexpr double twoPi = 6.283185307179586;

/** Feedback and filter memories settle to exact zero instead of running on as
    ever smaller (and, on many processors, ever slower) denormals. */
inline double flushTiny (double x) noexcept { return std::abs (x) < 1.0e-20 ? 0.0 : x; }

/** Two doubles in one vector register (a GCC and Clang vector extension): the
    stages that run two signals through one design (left and right, or mid and
    side) hold them as pairs. */
using Pair = double __attribute__ ((vector_size (16)));
using FloatPair = float __attribute__ ((vector_size (8)));

inline Pair flushTiny (Pair x) noexcept
{
    return x * x < 1.0e-40 ? Pair {} : x;
}

/** Each value rounded to float precision. */
inline Pair roundedToFloat (Pair x) noexcept
{
    return __builtin_convertvector (__builtin_convertvector (x, FloatPair), Pair);
}

inline Pair loadPair (const double* p) noexcept
{
    Pair v;
    std::memcpy (&v, p, sizeof v);
    return v;
}

/** Where a delay line of `length` samples is read `delay` samples (at least 1)
    behind its write index, before this sample is written: the two neighbouring
    indexes, the fraction between them, and whether each holds a sample written
    since the line was last cleared (`written` samples ago at most; a line clears
    by forgetting, so anything older reads as 0). */
struct LineRead
{
    int i0, i1;
    double frac;
    bool valid0, valid1;

    LineRead (int write, double delay, int length, int written) noexcept
    {
        double p = (double) write - delay;
        if (p < 0.0)
            p += (double) length;
        i0 = std::min ((int) p, length - 1);
        i1 = i0 + 1 == length ? 0 : i0 + 1;
        frac = p - (double) i0;
        valid0 = valid1 = true;
        if (written < length)
        {
            const int age0 = write - i0 > 0 ? write - i0 : write - i0 + length; // 1..length
            valid0 = age0 <= written;
            valid1 = age0 > 1 && age0 - 1 <= written; // age 1: i1 is the slot being written
        }
    }

    /** The interpolated value of `line` at this position. */
    double from (const float* line) const noexcept
    {
        const double a = valid0 ? (double) line[i0] : 0.0;
        const double b = valid1 ? (double) line[i1] : 0.0;
        return a + (b - a) * frac;
    }
};

/** x truncated to an int within lo..hi; not a number gives lo. */
inline int truncatedWithin (double x, int lo, int hi) noexcept
{
    if (! (x > (double) lo))
        return lo;
    return x < (double) hi ? (int) x : hi;
}

/** Coefficient of a one-pole low-pass at `hz`, kept between 1 Hz and 0.45 times
    the sample rate; not a number gives 1 Hz. */
inline double cutCoefficient (double hz, double sampleRate) noexcept
{
    double f = std::min (hz, 0.45 * sampleRate);
    if (! (f > 1.0))
        f = 1.0;
    return 1.0 - std::exp (-twoPi * f / sampleRate);
}

/** value, or `fallback` when it is not a number or infinite. */
inline float finiteOr (float value, float fallback) noexcept
{
    return std::isfinite (value) ? value : fallback;
}

/** Coefficient of a one-pole smoother with time constant `seconds`. */
inline double smoothingPole (double seconds, double sampleRate) noexcept
{
    return std::exp (-1.0 / (seconds * sampleRate));
}

/** The Pade approximation of tanh the drive stages use: odd, exactly +-1 at +-3,
    and held at +-1 beyond +-4. */
inline double padeTanh (double y) noexcept
{
    if (y > 4.0)
        return 1.0;
    if (y < -4.0)
        return -1.0;
    const double y2 = y * y;
    return (y2 + 27.0) * y / (9.0 * y2 + 27.0);
}
} // namespace QuorvelFx
