#pragma once

// The step-pattern rules of the groove generator: where a lane's notes fall,
// how likely the optional ones are, their velocities and their micro-delays, by
// sample category and groove style. Density raises the chance of the optional
// notes; the fills flag adds a short fill at the end of 32-step patterns; a lane
// with the OPEN HAT sub-code gets off-beat open hats instead.
//
// Threads: `generate` is pure apart from the random source it is handed; any
// thread may call it. The processor calls it from the generation worker with
// the lane lock held (it reads the lane's settings and writes the result back
// under that lock); this file takes no lock itself.

#include <array>
#include <cstdint>

namespace QuorvelPattern
{
constexpr int maxSteps = 32;

/** Groove styles (the processor's `grooveStyle`). Style 3 has no menu entry. */
constexpr int styleTechHouse = 0;
constexpr int styleDrivingTech = 1;
constexpr int styleHouse = 2;
constexpr int styleUnlisted = 3;

/** Uniform random numbers in [0, 1). */
class RandomSource
{
public:
    virtual ~RandomSource() = default;
    virtual float nextFloat() = 0;
};

/** Draws from the calling thread's own generator (qvelThreadRandom). */
class ThreadRandomSource final : public RandomSource
{
public:
    float nextFloat() override;
};

/** What the rules read of a lane and of the processor. */
struct Inputs
{
    int category = 0;     // effective category: the lane's category, or its index when unset
    int subtype = 0;      // sub-code 10..15, or 0
    int style = 0;        // groove style 0..3 (clamped)
    float density = 0.5f; // chance of the optional notes, 0..1 (clamped; NaN counts as 0)
    bool fills = false;   // fill on the last steps of a 32-step pattern
};

/** A whole lane pattern. Steps at or beyond `length` are off with velocity 100
    and delay 0, as are steps that no rule set. */
struct Pattern
{
    Pattern() { stepVel.fill (100); }

    int length = 16;                              // 16 or 32 steps
    std::array<bool, maxSteps> steps {};          // on flags
    std::array<std::uint8_t, maxSteps> stepVel;   // velocities 1..127
    std::array<std::uint8_t, maxSteps> stepDelay {}; // micro-delays in 1/480 beat
};

/** Draws a new pattern. Draw order: the length (for categories other than kick,
    clap and hi-hat) first, then for each step in order one draw per probability
    test that the step reaches and one more for each random velocity written. */
Pattern generate (const Inputs& inputs, RandomSource& random);

/** The same, drawing from the calling thread's generator. */
Pattern generate (const Inputs& inputs);
} // namespace QuorvelPattern
