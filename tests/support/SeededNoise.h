#pragma once

// White noise from a fixed seed, so every run synthesises the same test audio.
//
// Threads: one generator per caller; it holds its own state and shares nothing.

#include <cstdint>

namespace lumbrant::test
{
/** A linear congruential generator: next() gives values in -1..1. */
struct Noise
{
    uint32_t state;
    explicit Noise (uint32_t seed) : state (seed) {}
    float next()
    {
        state = state * 1664525u + 1013904223u;
        return (float) ((state >> 8) * (1.0 / 8388608.0) - 1.0);
    }
};
} // namespace lumbrant::test
