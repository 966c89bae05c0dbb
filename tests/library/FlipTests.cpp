// The FLIP re-chop as pure functions: flipRender's slice arrangement on fixtures
// that show which slice every slot plays, its determinism and refusals, and
// patternFlip's rules.

#include "library/Flip.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace
{
using Buffer = juce::AudioBuffer<float>;

/** The slices per bar that flipRender draws first for a seed. */
int gridForSeed (int64_t seed)
{
    juce::Random random (seed);
    const float r = random.nextFloat();
    return r < 0.18f ? 8 : r < 0.72f ? 16 : 32;
}

/** Stereo, every sample holding its own index (exact in float), so each output
    sample names the source sample it came from; the right channel is negated. */
Buffer indexRamp (int frames)
{
    Buffer buffer (2, frames);
    for (int j = 0; j < frames; ++j)
    {
        buffer.setSample (0, j, (float) j);
        buffer.setSample (1, j, -(float) j);
    }
    return buffer;
}

/** Mono, slice k of `slices` equal slices holding the value k + 1. */
Buffer staircase (int frames, int slices)
{
    Buffer buffer (1, frames);
    for (int j = 0; j < frames; ++j)
        buffer.setSample (0, j, (float) ((int64_t) j * slices / frames + 1));
    return buffer;
}

int sliceStart (int k, int slices, int frames)
{
    return (int) ((int64_t) k * frames / slices);
}

/** What every slot of a render of indexRamp plays, read in the middle of the
    slot where no fade reaches: "-" for a muted slot, else "<slice>" with "r"
    for a backwards slot and "@<offset>" when the slot repeats the start of its
    slice (a retrigger). */
std::vector<std::string> arrangement (const Buffer& out, int slices)
{
    const int frames = out.getNumSamples();
    std::vector<std::string> slots;
    for (int l = 0; l < slices; ++l)
    {
        const int start = sliceStart (l, slices, frames);
        const int length = sliceStart (l + 1, slices, frames) - start;
        const int middle = length / 2;
        const float value = out.getSample (0, start + middle);
        if (value == 0.0f && out.getSample (0, start + middle + 1) == 0.0f)
        {
            slots.push_back ("-");
            continue;
        }
        const int from = (int) value;
        int slice = 0;
        while (slice + 1 < slices && sliceStart (slice + 1, slices, frames) <= from)
            ++slice;
        const int s0 = sliceStart (slice, slices, frames), s1 = sliceStart (slice + 1, slices, frames);
        std::string token = std::to_string (slice);
        if (from == s0 + middle)
            ; // forwards, from the slot's own position
        else if (from == s1 - 1 - middle)
            token += "r";
        else if (out.getSample (0, start + middle + 1) < value)
            token += "r@" + std::to_string (s1 - 1 - from);
        else
            token += "@" + std::to_string (from - s0);
        slots.push_back (token);
    }
    return slots;
}

std::string joined (const std::vector<std::string>& tokens)
{
    std::string text;
    for (const auto& t : tokens)
        text += (text.empty() ? "" : " ") + t;
    return text;
}

bool identical (const Buffer& a, const Buffer& b)
{
    if (a.getNumChannels() != b.getNumChannels() || a.getNumSamples() != b.getNumSamples())
        return false;
    for (int c = 0; c < a.getNumChannels(); ++c)
        if (std::memcmp (a.getReadPointer (c), b.getReadPointer (c), sizeof (float) * (size_t) a.getNumSamples()) != 0)
            return false;
    return true;
}
} // namespace

TEST (FlipRender, StaircaseShowsWhichSliceEverySlotPlays)
{
    int seedsThatMoved = 0;
    for (int64_t seed : { 3, 77, 1234, 98765, 555555 })
    {
        const int units = 2;
        const int slices = units * gridForSeed (seed);
        const int frames = slices * 300;
        const auto source = staircase (frames, slices);
        const auto out = flipRender (source, units, seed);
        ASSERT_EQ (out.getNumSamples(), frames) << seed;
        ASSERT_EQ (out.getNumChannels(), 1);

        int sounding = 0;
        bool moved = false;
        for (int l = 0; l < slices; ++l)
        {
            const int start = sliceStart (l, slices, frames);
            const int length = sliceStart (l + 1, slices, frames) - start;
            const float middle = out.getSample (0, start + length / 2);
            // A slot sounds one whole slice at full level in its middle, or nothing.
            EXPECT_TRUE (middle == 0.0f || (middle == std::floor (middle) && middle >= 1.0f && middle <= slices))
                << "seed " << seed << " slot " << l << " " << middle;
            if (middle != 0.0f)
            {
                ++sounding;
                moved = moved || (int) middle != l + 1;
            }
            // A slot never plays louder than its slice.
            for (int j = 0; j < length; ++j)
                EXPECT_LE (std::abs (out.getSample (0, start + j)), (float) slices);
        }
        EXPECT_GE (sounding, slices / 3) << seed;
        EXPECT_FALSE (identical (out, source)) << seed;
        seedsThatMoved += moved ? 1 : 0;
    }
    // Some draws only mute, retrigger or fade; most rearrange.
    EXPECT_GE (seedsThatMoved, 3);
}

TEST (FlipRender, GoldenArrangements)
{
    // A change in the order of the generator calls changes these: a saved
    // project's re-chops would then replay as different arrangements. Seeds as
    // FLIP draws them (clock ^ count x 7919), for grids of 8, 16 and 32 slices.
    struct Case
    {
        int64_t seed;
        int units;
        const char* slots;
    };
    const Case cases[] = {
        { 1717171738878LL, 1, "4 7 6 5 5r 4r 6@34 7@34" },
        { 1717171655252LL, 2, "7 7r 29r 29 22 - 0 - - 7 29 29 22 22 0 0 7 - 29 29r 22r 22r - 0r - 7r 29r - 22@34 22 0 0@0" },
        { 1717171756696LL, 2, "0 0 5 24 5 12 0 10 10 14 10 11 11 14 23 21 6 10 26r 25r 22r 20r 19r 27r 13r 15r 14r 26r 5 11 "
                              "9 14 41 43 59 48 36 55 41 49 62 60r 63r 36r 35r 45r 32r 59r 52r 56r 50r 53r 34r 39r 47r 44r "
                              "54r 37r 57r 51r 46r 41 58 42" },
    };
    for (const auto& c : cases)
    {
        const int slices = c.units * gridForSeed (c.seed);
        const auto out = flipRender (indexRamp (slices * 200), c.units, c.seed);
        ASSERT_EQ (out.getNumSamples(), slices * 200);
        EXPECT_EQ (joined (arrangement (out, slices)), c.slots) << "seed " << c.seed;
    }
}

TEST (FlipRender, SameSeedIsBitIdenticalAndChannelsFollowTheirOwn)
{
    const auto source = indexRamp (4 * 32 * 100 + 37);
    for (int64_t seed : { (int64_t) 9, (int64_t) 10, (int64_t) 4000000000LL, (int64_t) -5 })
    {
        const auto a = flipRender (source, 4, seed);
        const auto b = flipRender (source, 4, seed);
        ASSERT_EQ (a.getNumSamples(), source.getNumSamples());
        EXPECT_TRUE (identical (a, b)) << seed;
        for (int j = 0; j < a.getNumSamples(); ++j)
            ASSERT_EQ (a.getSample (1, j), -a.getSample (0, j)) << seed << " " << j;
    }
    EXPECT_FALSE (identical (flipRender (source, 4, 9), flipRender (source, 4, 10)));
}

TEST (FlipRender, SlotsThatNoLongerJoinFadeToSilence)
{
    // On a constant source every slot starts and ends at full level where it
    // joins its neighbour, and at 0 where a fade-in begins or a fade-out ends.
    Buffer ones (1, 2 * 32 * 400);
    juce::FloatVectorOperations::fill (ones.getWritePointer (0), 1.0f, ones.getNumSamples());
    int fades = 0;
    for (int64_t seed = 1717171700000LL; seed < 1717171700040LL; ++seed)
    {
        const auto out = flipRender (ones, 2, seed);
        const int slices = 2 * gridForSeed (seed);
        for (int l = 0; l < slices; ++l)
        {
            const int start = sliceStart (l, slices, ones.getNumSamples());
            const int end = sliceStart (l + 1, slices, ones.getNumSamples());
            for (const int at : { start, end - 1 })
            {
                const float v = out.getSample (0, at);
                EXPECT_TRUE (v == 0.0f || v == 1.0f) << seed << " slot " << l << " at " << at << " " << v;
                fades += v == 0.0f ? 1 : 0;
            }
            for (int j = start; j < end; ++j)
                ASSERT_TRUE (out.getSample (0, j) >= 0.0f && out.getSample (0, j) <= 1.0f);
        }
    }
    EXPECT_GT (fades, 0);
}

TEST (FlipRender, RefusesSourcesTooShortForTheGrid)
{
    // 8 slices of 64 samples is the least a one-bar loop can be cut into.
    for (int64_t seed = 0; seed < 64; ++seed)
    {
        EXPECT_EQ (flipRender (indexRamp (511), 1, seed).getNumSamples(), 0) << seed;
        const auto fits = flipRender (indexRamp (512), 1, seed);
        EXPECT_EQ (fits.getNumSamples(), gridForSeed (seed) == 8 ? 512 : 0) << seed;
    }
    const auto empty = flipRender (Buffer(), 1, 1);
    EXPECT_EQ (empty.getNumChannels(), 0);
    EXPECT_EQ (empty.getNumSamples(), 0);
    // A hostile bar count is refused, not multiplied into an overflow.
    EXPECT_EQ (flipRender (indexRamp (4096), 1 << 30, 7).getNumSamples(), 0);
    // No bars counts as one.
    EXPECT_TRUE (identical (flipRender (indexRamp (32 * 100), 0, 11), flipRender (indexRamp (32 * 100), 1, 11)));
}

TEST (PatternFlip, KeepsStepZeroAndAddsNotesAtModestVelocities)
{
    for (int64_t seed = 0; seed < 200; ++seed)
    {
        for (int stepCount : { 16, 32 })
        {
            QuorvelPattern::Pattern pattern;
            pattern.length = 16;
            for (int s = 0; s < QuorvelPattern::maxSteps; ++s)
            {
                pattern.steps[(size_t) s] = s % 4 == (seed % 2 == 0 ? 0 : 2);
                pattern.stepVel[(size_t) s] = 120;
                pattern.stepDelay[(size_t) s] = 7;
            }
            const auto before = pattern;
            patternFlip (pattern, stepCount, seed);

            EXPECT_EQ (pattern.length, stepCount);
            EXPECT_EQ (pattern.steps[0], before.steps[0]);
            EXPECT_EQ (pattern.stepVel[0], before.stepVel[0]);
            int on = 0;
            for (int s = 0; s < QuorvelPattern::maxSteps; ++s)
            {
                on += pattern.steps[(size_t) s] ? 1 : 0;
                if (s >= stepCount)
                    EXPECT_EQ (pattern.steps[(size_t) s], before.steps[(size_t) s]);
                if (pattern.steps[(size_t) s] && ! before.steps[(size_t) s])
                {
                    EXPECT_GE (pattern.stepVel[(size_t) s], 62);
                    EXPECT_LE (pattern.stepVel[(size_t) s], 105);
                    EXPECT_EQ (pattern.stepDelay[(size_t) s], 0);
                }
                else
                {
                    EXPECT_EQ (pattern.stepVel[(size_t) s], before.stepVel[(size_t) s]);
                }
            }
            EXPECT_GE (on, 2);
        }
    }
}

TEST (PatternFlip, NeverThinsAPatternOfTwoNotesAndRepeatsForASeed)
{
    QuorvelPattern::Pattern sparse;
    sparse.steps[0] = sparse.steps[1] = true; // step 1 is looked at while only two notes sound
    for (int64_t seed = 0; seed < 100; ++seed)
    {
        auto flipped = sparse;
        patternFlip (flipped, 16, seed);
        EXPECT_TRUE (flipped.steps[0]);
        EXPECT_TRUE (flipped.steps[1]) << seed;

        auto again = sparse;
        patternFlip (again, 16, seed);
        EXPECT_EQ (again.steps, flipped.steps);
        EXPECT_EQ (again.stepVel, flipped.stepVel);
    }
    // Fewer than 8 steps still vary eight.
    QuorvelPattern::Pattern tiny;
    bool added = false;
    for (int64_t seed = 0; seed < 50 && ! added; ++seed)
    {
        auto flipped = tiny;
        patternFlip (flipped, 4, seed);
        for (int s = 4; s < 8; ++s)
            added = added || flipped.steps[(size_t) s];
    }
    EXPECT_TRUE (added);
}
