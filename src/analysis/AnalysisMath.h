#pragma once

// Small numeric helpers shared by the analysis functions. Pure and inline;
// any thread may use them.

#include <climits>
#include <cmath>

namespace QuorvelAnalysisMath
{
constexpr double pi = 3.14159265358979323846;

/** Floats a hot dot product sums apart (one AVX register), so the compiler
    vectorises it. */
constexpr int laneWidth = 8;

/** Truncates toward zero like a C cast, but saturates instead of overflowing
    for huge or non-finite values (NaN gives 0). */
inline int truncToInt (double x) noexcept
{
    if (! (x == x))
        return 0;
    if (x >= (double) INT_MAX)
        return INT_MAX;
    if (x <= (double) INT_MIN)
        return INT_MIN;
    return (int) x;
}

/** Nearest integer, halves away from zero. */
inline long long roundHalfAway (double x) noexcept
{
    return std::llround (x);
}

/** Modulo that gives 0..m - 1 also for negative values (m > 0). */
inline int wrapMod (long long value, int m) noexcept
{
    const long long r = value % m;
    return (int) (r < 0 ? r + m : r);
}
} // namespace QuorvelAnalysisMath
