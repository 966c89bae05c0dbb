/*
 * Builds a step pattern by rule and chance for one category, style and density. generate settles
 * the length, then walks the steps in ascending order and passes each to its category's step
 * function, which writes through a shared Writer; the open hat subtype gets a second pass over the
 * result. A step may be written more than once and the last write wins, so the order of the rules
 * matters. All draws come from one source in sequence, so adding, removing or moving a draw
 * changes what a repeatable source yields afterwards.
 */
#include "library/StepPatterns.h"

#include "library/SampleCategory.h"
#include "library/ThreadRandom.h"

#include <algorithm>
#include <cmath>

namespace QuorvelPattern
{
namespace
{
// Writes one pattern step by step. Velocities are clamped to 1..127, delays are
// in 1/480 beat.
class Writer
{
public:
    Writer (Pattern& patternToWrite, RandomSource& source, double densityValue)
        : pattern (patternToWrite), random (source), density (densityValue) {}

    /** A fresh draw r; true when r < probability. */
    bool chance (double probability) { return (double) random.nextFloat() < probability; }

    /** v ± spread: v + trunc((2q - 1) × spread) with a fresh draw q. */
    int jittered (int velocity, int spread)
    {
        // Truncation goes toward zero, so for q within 0..1 the result stays inside the spread:
        // velocity 62 with spread 8 gives 68 for q = 0.9 (6.4 cut to 6) and 56 for q = 0.1.
        const double q = random.nextFloat();
        return velocity + (int) std::trunc ((2.0 * q - 1.0) * spread);
    }

    void on (int step, int velocity, int delay)
    {
        // Sets all three values of the step, so a later rule fully replaces an earlier one. The
        // delay is not clamped; the rules pass 0 to 3.
        pattern.steps[(size_t) step] = true;
        pattern.stepVel[(size_t) step] = (std::uint8_t) std::clamp (velocity, 1, 127);
        pattern.stepDelay[(size_t) step] = (std::uint8_t) delay;
    }

    // A silent step still stores a velocity, and its delay is cleared so that no timing remains
    // from a note written there before.
    void off (int step, int velocity = 100)
    {
        pattern.steps[(size_t) step] = false;
        pattern.stepVel[(size_t) step] = (std::uint8_t) std::clamp (velocity, 1, 127);
        pattern.stepDelay[(size_t) step] = 0;
    }

    Pattern& pattern;
    RandomSource& random;
    const double density;
};

bool isOneOf (int value, std::initializer_list<int> values)
{
    return std::find (values.begin(), values.end(), value) != values.end();
}

void kickStep (Writer& w, int i)
{
    if (i % 4 == 0)
        w.on (i, i % 16 == 0 ? 118 : 112, 0);
}

void clapStep (Writer& w, int i, int style, bool fills, int length)
{
    const int b = i % 16;
    const double d = w.density;

    if (i % 8 == 4)
        w.on (i, 108, 0);

    if (style == styleUnlisted)
    {
        // A draw is taken only on a step that has a chance rule. At density 0.5, step 15 sounds
        // with probability 0.3 × 0.5 + 0.3 = 0.45.
        if (b == 7 && w.chance (0.25 * d + 0.1))
            w.on (i, 50, 3);
        else if (b == 10 && w.chance (0.14 * d + 0.06))
            w.on (i, 46, 3);
        else if (b == 15 && w.chance (0.3 * d + 0.3))
            w.on (i, 56, 3);
    }
    else if (b == 15)
    {
        if (style == styleDrivingTech ? w.chance (0.2 * d + 0.1) : w.chance (0.3 * d + 0.12))
            w.on (i, 52, 3);
    }

    // Runs after the ghost notes, so step 31 ends at velocity 100 without delay even when the b ==
    // 15 rule wrote there; that rule's draw is still taken.
    if (fills && length == 32)
    {
        if (i == 31)
            w.on (i, 100, 0);
        else if (i == 30)
            w.on (i, 88, 0);
        else if (i == 29 && style == styleHouse)
            w.on (i, 70, 0);
    }
}

void hatStep (Writer& w, int i, int style, bool fills, int length)
{
    const double d = w.density;

    // The off-beat eighths are the hat's backbone: fixed, and never part of a fill.
    if (i % 4 == 2)
    {
        // Gives 110 and 102 in the unlisted style, 104 and 96 in the others, with the louder one
        // on steps 2, 10, 18 and 26. The return below keeps step 30 out of the fill, which would
        // otherwise set it to 12 × 30 - 280 = 80.
        w.on (i, (style == styleUnlisted ? 102 : 96) + (i % 8 == 2 ? 8 : 0), 0);
        return;
    }

    if (i % 2 == 1)
    {
        switch (style)
        {
            case styleUnlisted:
                // Steps 3, 7, 11 and so on are likelier and louder than steps 1, 5, 9: at density
                // 1 the probabilities are 0.92 and 0.72.
                if (i % 4 == 3)
                {
                    if (w.chance (0.62 + 0.3 * d))
                        w.on (i, w.jittered (62, 8), 3);
                }
                else if (w.chance (0.42 + 0.3 * d))
                {
                    w.on (i, w.jittered (44, 8), 3);
                }
                break;

            case styleTechHouse:
                if (w.chance (0.35 * d + 0.3))
                    w.on (i, w.jittered (46, 10), 2);
                break;

            case styleDrivingTech:
                if (w.chance (0.33 * d + 0.42))
                    w.on (i, w.jittered (46, 10), 2);
                break;

            default:
                if (w.chance (0.3 * d + 0.2))
                    w.on (i, w.jittered (46, 10), 2);
                break;
        }
    }

    // A rising fill on steps 28, 29 and 31: velocities 56, 68, 92.
    if (fills && length == 32 && i >= 28)
        w.on (i, 12 * i - 280, 0);
}

void percStep (Writer& w, int i, int style, int length)
{
    const int b = i % 16;
    const double d = w.density;

    bool hit = false;
    switch (style)
    {
        case styleTechHouse:   hit = i % 8 == 3; break;
        case styleHouse:       hit = isOneOf (b, { 3, 7, 11 }); break;
        // Steps 3, 6, 11 and 14 of each bar. As 14 is already a hit here, the b == 14 chance below
        // matters only to the two styles above.
        default:               hit = i % 8 == 3 || i % 8 == 6; break;
    }

    if (hit)
    {
        w.on (i, b == 3 ? 92 : 86, 0);
    }
    else if (b == 14)
    {
        if (w.chance (0.32 * d + 0.15))
            w.on (i, 70, 0);
    }
    else if (i % 2 == 1)
    {
        if (w.chance (0.14 * d + 0.05))
            w.on (i, w.jittered (48, 8), 2);
    }

    // Comes last so that a success replaces a quiet ghost on step 31 with a firm 80. The draw is
    // taken only at that step of a long pattern.
    if (length == 32 && i == 31 && w.chance (0.3))
        w.on (i, 80, 0);
}

void perc2Step (Writer& w, int i, int style)
{
    const int b = i % 16;
    const double d = w.density;

    bool hit = false;
    switch (style)
    {
        case styleTechHouse:   hit = isOneOf (b, { 3, 15 }); break;
        case styleDrivingTech: hit = isOneOf (b, { 5, 9, 15 }); break;
        case styleHouse:       hit = isOneOf (b, { 3, 7, 15 }); break;
        default:               hit = isOneOf (b, { 1, 9, 12, 15 }); break;
    }

    if (hit)
    {
        w.on (i, b == 15 ? 80 : 88, 0);
        // Leaving here spares a fixed hit on an odd step, such as 15, from being overwritten by
        // the ghost rule below.
        return;
    }

    if (b == 10 && w.chance (0.28 * d + 0.1))
        w.on (i, 72, 0);

    if (i % 2 == 1 && w.chance (0.22 * d + 0.08))
        w.on (i, w.jittered (46, 8), 2);
}

// In a 32-step pattern the second bar's b = 6 note may slip one step later.
void maybeSlipStep22 (Writer& w, int i, int length, double probability, int velocity)
{
    if (length == 32 && i == 22 && w.chance (probability))
    {
        // The caller has already written step 22, so it is cleared before the note moves on.
        // Writing ahead holds because steps are visited in ascending order and a failed chance
        // writes nothing. In the default style a successful b == 7 chance then replaces the moved
        // note with velocity 84 and delay 2.
        w.off (22);
        w.on (23, velocity, 0);
    }
}

void bassStep (Writer& w, int i, int style, int length)
{
    const int b = i % 16;
    const double d = w.density;

    // Rules go by the position in the bar, so a 32-step pattern applies them twice with fresh
    // draws. Density affects only the tech house and default styles; the other two use fixed
    // probabilities.
    switch (style)
    {
        case styleTechHouse:
            if (b == 2) w.on (i, 108, 0);
            else if (b == 6) { w.on (i, 100, 0); maybeSlipStep22 (w, i, length, 0.3, 92); }
            else if (b == 10) w.on (i, 104, 0);
            else if (b == 14) { if (w.chance (0.85)) w.on (i, 96, 0); }
            else if (b == 15) { if (w.chance (0.25 * d + 0.15)) w.on (i, 80, 0); }
            break;

        case styleDrivingTech:
            if (b == 2) w.on (i, 108, 0);
            else if (b == 5) { if (w.chance (0.55)) w.on (i, 90, 0); }
            else if (b == 6) w.on (i, 100, 0);
            else if (b == 10) w.on (i, 106, 0);
            else if (b == 11) { if (w.chance (0.4)) w.on (i, 88, 0); }
            else if (b == 14) w.on (i, 98, 0);
            break;

        case styleHouse:
            if (b == 0) w.on (i, 102, 0);
            else if (b == 3) { if (w.chance (0.55)) w.on (i, 90, 0); }
            else if (b == 6) w.on (i, 100, 0);
            else if (b == 10) w.on (i, 104, 0);
            else if (b == 14) { if (w.chance (0.45)) w.on (i, 92, 0); }
            break;

        default:
            if (b == 2) w.on (i, 110, 0);
            else if (b == 3) { if (w.chance (0.2 * d + 0.45)) w.on (i, 86, 2); }
            else if (b == 6) { w.on (i, 102, 0); maybeSlipStep22 (w, i, length, 0.25, 94); }
            else if (b == 7) { if (w.chance (0.2 * d + 0.3)) w.on (i, 84, 2); }
            else if (b == 10) w.on (i, 106, 0);
            else if (b == 11) { if (w.chance (0.2 * d + 0.5)) w.on (i, 88, 2); }
            else if (b == 14) w.on (i, 98, 0);
            else if (b == 15) { if (w.chance (0.25 * d + 0.35)) w.on (i, 82, 2); }
            break;
    }
}

void synthStep (Writer& w, int i, int style)
{
    const int b = i % 16;
    const double d = w.density;

    switch (style)
    {
        case styleTechHouse:
            if (b == 2) w.on (i, 98, 0);
            else if (b == 5) { if (w.chance (0.35)) w.on (i, 80, 0); }
            else if (b == 10) w.on (i, 96, 0);
            else if (b == 13) { if (w.chance (0.3)) w.on (i, 78, 0); }
            break;

        case styleDrivingTech:
            if (b == 2) w.on (i, 98, 0);
            else if (b == 6) { if (w.chance (0.6)) w.on (i, 86, 0); }
            else if (b == 10) w.on (i, 96, 0);
            else if (b == 13) { if (w.chance (0.45)) w.on (i, 80, 0); }
            break;

        case styleHouse:
            // No draw is taken, so this style's synth line is the same at every density: 96 on
            // steps 2 and 10 of a bar, 88 on steps 6 and 14.
            if (i % 8 == 6) w.on (i, 88, 0);
            else if (i % 8 == 2) w.on (i, 96, 0);
            break;

        default:
            if (b == 2) w.on (i, 100, 0);
            else if (b == 3) { if (w.chance (0.2 * d + 0.4)) w.on (i, 76, 2); }
            else if (b == 6) { if (w.chance (0.55)) w.on (i, 88, 0); }
            else if (b == 10) w.on (i, 98, 0);
            else if (b == 11) { if (w.chance (0.35)) w.on (i, 76, 2); }
            else if (b == 13) { if (w.chance (0.4)) w.on (i, 82, 0); }
            break;
    }
}

void vocalStep (Writer& w, int i, int style)
{
    const int b = i % 16;
    const double d = w.density;

    if (i == 0)
        w.on (i, 100, 0);

    // The i >= 16 tests confine the notes on steps 24 and 30 to the second bar. Outside the
    // unlisted style, a 16-step pattern therefore holds just the note on step 0.
    if (style == styleUnlisted)
    {
        if (b == 6) { if (w.chance (0.35 * d + 0.15)) w.on (i, 86, 1); }
        else if (b == 10) { if (w.chance (0.3 * d + 0.12)) w.on (i, 84, 1); }
        else if (b == 14 && i >= 16) { if (w.chance (0.35 * d + 0.2)) w.on (i, 90, 1); }
        else if (b == 8 && i >= 16) { if (w.chance (0.3 * d)) w.on (i, 90, 0); }
    }
    else if (b == 8 && i >= 16)
    {
        if (w.chance (0.35 * d))
            w.on (i, 90, 0);
    }
}

void fxStep (Writer& w, int i, int length)
{
    // By these rules a long pattern always ends with a hit on step 31, while a short one may stay
    // empty, since its one possible note has probability 0.35.
    if (length == 32)
    {
        if (i == 0 && w.chance (0.2))
            w.on (i, 110, 0);
        else if (i == 31)
            w.on (i, 100, 0);
    }
    else if (i == 15 && w.chance (0.35))
    {
        w.on (i, 100, 0);
    }
}

// Off-beat open hats replace whatever the category's rules wrote.
void openHatSteps (Writer& w, int length)
{
    for (int i = 0; i < length; ++i)
    {
        if (i % 4 == 2)
        {
            const bool hit = w.chance (0.92);
            // off stores the velocity and clears the delay, then the flag is set directly, so an
            // off-beat that misses its chance is silent but keeps 104 or 94.
            w.off (i, i % 8 == 2 ? 104 : 94);
            w.pattern.steps[(size_t) i] = hit;
        }
        else if (i % 4 == 3)
        {
            if (w.chance (0.1 * w.density))
                w.on (i, 62, 0);
            else
                w.off (i, 94);
        }
        else
        {
            w.off (i, 94);
        }
    }
}
} // namespace

float ThreadRandomSource::nextFloat()
{
    return qvelThreadRandom().nextFloat();
}

Pattern generate (const Inputs& inputs, RandomSource& random)
{
    using namespace SampleCategory;

    const int category = inputs.category;
    const int style = std::clamp (inputs.style, 0, 3);
    // NaN is caught first because clamp would pass it through, and every probability built from it
    // would compare false, silencing even rules with a constant share such as 0.42 + 0.3 × d.
    const double density = std::isnan (inputs.density) ? 0.0 : std::clamp ((double) inputs.density, 0.0, 1.0);

    Pattern pattern;
    Writer w (pattern, random, density);

    // Settled before any step is written, because several rules depend on the length. Where it is
    // drawn, this is the first draw from the source: 0.2 gives 16 steps, 0.6 gives 32.
    if (category == clap || category == hiHat)
        pattern.length = 32;
    else if (category == kick)
        pattern.length = 16;
    else
        pattern.length = w.chance (0.35) ? 16 : 32;

    const int length = pattern.length;

    for (int i = 0; i < length; ++i)
    {
        switch (category)
        {
            case kick:    kickStep (w, i); break;
            case clap:    clapStep (w, i, style, inputs.fills, length); break;
            case hiHat:   hatStep (w, i, style, inputs.fills, length); break;
            case perc:    percStep (w, i, style, length); break;
            case perc2:   perc2Step (w, i, style); break;
            case bass:    bassStep (w, i, style, length); break;
            case synth:   synthStep (w, i, style); break;
            case vocal:   vocalStep (w, i, style); break;
            case fx:      fxStep (w, i, length); break;
            case topLoop: if (i == 0) w.on (i, 100, 0); break;
            default:      break; // sub-codes and unknown codes have no rules
        }
    }

    // Must follow the loop, or the category's rules would write over the open hats. Only the
    // length and the draws already taken carry over.
    if (inputs.subtype == openHat)
        openHatSteps (w, length);

    return pattern;
}

Pattern generate (const Inputs& inputs)
{
    ThreadRandomSource random;
    return generate (inputs, random);
}
} // namespace QuorvelPattern
