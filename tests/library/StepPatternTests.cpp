/*
 * Checks the rules by which QuorvelPattern::generate turns a category, subtype, style, density and
 * fill switch into steps with velocities and delays. Some tests feed it scripted random numbers,
 * which makes the result exact: describe turns the pattern into a short text that can be compared
 * with a table or with another pattern. The others use the overload that draws from the calling
 * thread's generator and compare shares over thousands of patterns with the expected odds, within
 * a tolerance. The last one runs that overload on two threads at once and checks only what must
 * hold for any draw.
 */
#include "library/SampleCategory.h"
#include "library/StepPatterns.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <string>
#include <thread>
#include <vector>

namespace
{
using namespace SampleCategory;
using QuorvelPattern::Inputs;
using QuorvelPattern::Pattern;

// Plays back a script of draws, then repeats one value for ever.
class ScriptedRandom final : public QuorvelPattern::RandomSource
{
public:
    // Draws are handed out in the order in which generate asks for them, so a script depends on
    // that order. A script of one high value followed by low reaches the length draw first, in the
    // categories that draw their length.
    ScriptedRandom (std::vector<float> firstDraws, float thenAlways)
        : script (std::move (firstDraws)), rest (thenAlways) {}

    // An empty script gives the repeated value from the first draw on.
    float nextFloat() override { return next < script.size() ? script[next++] : rest; }

private:
    std::vector<float> script;
    size_t next = 0;
    float rest;
};

constexpr float low = 0.0f;       // every probability test passes; v ± s gives v - s
constexpr float high = 0.99999f;  // every probability test fails; a drawn length is 32

// "L<length>" then every step that differs from off/100/0 as step=velocity/delay,
// with a leading "-" on the velocity of a step that is off.
std::string describe (const Pattern& p)
{
    // Runs over all maxSteps rather than p.length, so anything left behind the end of a 16-step
    // pattern shows up in the text. A step that is on is written even at 100/0: a single note on
    // step 0 reads "L16 0=100/0", a silent step with velocity 94 reads "0=-94/0", and an untouched
    // 32-step pattern is just "L32".
    std::string text = "L" + std::to_string (p.length);
    for (int i = 0; i < QuorvelPattern::maxSteps; ++i)
        if (p.steps[(size_t) i] || p.stepVel[(size_t) i] != 100 || p.stepDelay[(size_t) i] != 0)
            text += " " + std::to_string (i) + "=" + (p.steps[(size_t) i] ? "" : "-")
                    + std::to_string (p.stepVel[(size_t) i]) + "/" + std::to_string (p.stepDelay[(size_t) i]);
    return text;
}

// Builds a new source for each call, so every pattern starts at the beginning of its script and
// calls do not affect each other.
Pattern generate (Inputs inputs, std::vector<float> firstDraws, float thenAlways)
{
    ScriptedRandom random (std::move (firstDraws), thenAlways);
    return QuorvelPattern::generate (inputs, random);
}

// All-low draws give every optional note (and a 16-step length where it is
// drawn, unless a first draw of "high" asks for 32); all-high draws give only the
// fixed notes of a 32-step pattern.
TEST (StepPatterns, ScriptedDrawsGiveEveryOptionalNoteOrOnlyTheFixedOnes)
{
    struct Case
    {
        const char* what;
        // In this order: category, subtype (0 for none), style, density, and whether a fill is
        // wanted.
        Inputs inputs;
        std::vector<float> firstDraws;
        float thenAlways;
        const char* expected;
    };

    // Two bass rows of style 0 show how the draws act. With a first draw of high and low
    // afterwards the length is 32 and the late note slips, giving 23=92; with high throughout it
    // stays put as 22=100. A chance of exactly 0 fails even for a low draw, which is why the open
    // hat at density 0 has step 3 off. The open-hat subtype replaces the lane's notes but not its
    // length: on a kick lane it stays at 16 steps even with high draws.
    const Case cases[] = {
        { "kick", { kick, 0, 0, 0.5f, true }, {}, low, "L16 0=118/0 4=112/0 8=112/0 12=112/0" },
        { "kick, high", { kick, 0, 3, 0.5f, true }, {}, high, "L16 0=118/0 4=112/0 8=112/0 12=112/0" },

        { "clap style 3, fill", { clap, 0, 3, 0.5f, true }, {}, low,
          "L32 4=108/0 7=50/3 10=46/3 12=108/0 15=56/3 20=108/0 23=50/3 26=46/3 28=108/0 30=88/0 31=100/0" },
        { "clap style 1", { clap, 0, 1, 0.5f, false }, {}, low,
          "L32 4=108/0 12=108/0 15=52/3 20=108/0 28=108/0 31=52/3" },
        { "clap style 2, fill, high", { clap, 0, 2, 0.5f, true }, {}, high,
          "L32 4=108/0 12=108/0 20=108/0 28=108/0 29=70/0 30=88/0 31=100/0" },

        { "hat style 0, fill", { hiHat, 0, 0, 0.5f, true }, {}, low,
          "L32 1=36/2 2=104/0 3=36/2 5=36/2 6=96/0 7=36/2 9=36/2 10=104/0 11=36/2 13=36/2 14=96/0 15=36/2 "
          "17=36/2 18=104/0 19=36/2 21=36/2 22=96/0 23=36/2 25=36/2 26=104/0 27=36/2 28=56/0 29=68/0 30=96/0 "
          "31=92/0" },
        { "hat style 3", { hiHat, 0, 3, 0.5f, false }, {}, low,
          "L32 1=36/3 2=110/0 3=54/3 5=36/3 6=102/0 7=54/3 9=36/3 10=110/0 11=54/3 13=36/3 14=102/0 15=54/3 "
          "17=36/3 18=110/0 19=54/3 21=36/3 22=102/0 23=54/3 25=36/3 26=110/0 27=54/3 29=36/3 30=102/0 31=54/3" },
        { "hat style 3, high", { hiHat, 0, 3, 1.0f, false }, {}, high,
          "L32 2=110/0 6=102/0 10=110/0 14=102/0 18=110/0 22=102/0 26=110/0 30=102/0" },

        { "perc style 0", { perc, 0, 0, 0.5f, true }, {}, low,
          "L16 1=40/2 3=92/0 5=40/2 7=40/2 9=40/2 11=86/0 13=40/2 14=70/0 15=40/2" },
        { "perc style 1, 32 steps", { perc, 0, 1, 0.5f, false }, { high }, low,
          "L32 1=40/2 3=92/0 5=40/2 6=86/0 7=40/2 9=40/2 11=86/0 13=40/2 14=86/0 15=40/2 17=40/2 19=92/0 "
          "21=40/2 22=86/0 23=40/2 25=40/2 27=86/0 29=40/2 30=86/0 31=80/0" },
        { "perc style 2, high", { perc, 0, 2, 0.5f, false }, {}, high,
          "L32 3=92/0 7=86/0 11=86/0 19=92/0 23=86/0 27=86/0" },

        { "perc 2 style 0", { perc2, 0, 0, 0.5f, false }, {}, low,
          "L16 1=38/2 3=88/0 5=38/2 7=38/2 9=38/2 10=72/0 11=38/2 13=38/2 15=80/0" },
        { "perc 2 style 1, high", { perc2, 0, 1, 0.5f, false }, {}, high,
          "L32 5=88/0 9=88/0 15=80/0 21=88/0 25=88/0 31=80/0" },
        { "perc 2 style 3, high", { perc2, 0, 3, 0.5f, false }, {}, high,
          "L32 1=88/0 9=88/0 12=88/0 15=80/0 17=88/0 25=88/0 28=88/0 31=80/0" },

        { "bass style 0, 32 steps", { bass, 0, 0, 0.5f, false }, { high }, low,
          "L32 2=108/0 6=100/0 10=104/0 14=96/0 15=80/0 18=108/0 23=92/0 26=104/0 30=96/0 31=80/0" },
        { "bass style 0, high", { bass, 0, 0, 0.5f, false }, {}, high,
          "L32 2=108/0 6=100/0 10=104/0 18=108/0 22=100/0 26=104/0" },
        { "bass style 1", { bass, 0, 1, 0.5f, false }, {}, low,
          "L16 2=108/0 5=90/0 6=100/0 10=106/0 11=88/0 14=98/0" },
        { "bass style 2", { bass, 0, 2, 0.5f, false }, {}, low,
          "L16 0=102/0 3=90/0 6=100/0 10=104/0 14=92/0" },
        { "bass style 3, 32 steps", { bass, 0, 3, 0.5f, false }, { high }, low,
          "L32 2=110/0 3=86/2 6=102/0 7=84/2 10=106/0 11=88/2 14=98/0 15=82/2 18=110/0 19=86/2 23=84/2 "
          "26=106/0 27=88/2 30=98/0 31=82/2" },
        { "bass style 3, 16 steps", { bass, 0, 3, 0.5f, false }, {}, low,
          "L16 2=110/0 3=86/2 6=102/0 7=84/2 10=106/0 11=88/2 14=98/0 15=82/2" },

        { "synth style 0", { synth, 0, 0, 0.5f, false }, {}, low, "L16 2=98/0 5=80/0 10=96/0 13=78/0" },
        { "synth style 0, high", { synth, 0, 0, 0.5f, false }, {}, high, "L32 2=98/0 10=96/0 18=98/0 26=96/0" },
        { "synth style 1", { synth, 0, 1, 0.5f, false }, {}, low, "L16 2=98/0 6=86/0 10=96/0 13=80/0" },
        { "synth style 2, high", { synth, 0, 2, 0.5f, false }, {}, high,
          "L32 2=96/0 6=88/0 10=96/0 14=88/0 18=96/0 22=88/0 26=96/0 30=88/0" },
        { "synth style 3", { synth, 0, 3, 0.5f, false }, {}, low,
          "L16 2=100/0 3=76/2 6=88/0 10=98/0 11=76/2 13=82/0" },

        { "vocal style 3, 32 steps", { vocal, 0, 3, 0.5f, false }, { high }, low,
          "L32 0=100/0 6=86/1 10=84/1 22=86/1 24=90/0 26=84/1 30=90/1" },
        { "vocal style 0, 32 steps", { vocal, 0, 0, 0.5f, false }, { high }, low, "L32 0=100/0 24=90/0" },
        { "vocal style 0, density 0", { vocal, 0, 0, 0.0f, false }, { high }, low, "L32 0=100/0" },
        { "vocal style 3, density 0", { vocal, 0, 3, 0.0f, false }, { high }, low,
          "L32 0=100/0 6=86/1 10=84/1 22=86/1 26=84/1 30=90/1" },

        { "fx, 32 steps", { fx, 0, 0, 0.5f, false }, { high }, low, "L32 0=110/0 31=100/0" },
        { "fx, 16 steps", { fx, 0, 0, 0.5f, false }, {}, low, "L16 15=100/0" },
        { "fx, high", { fx, 0, 0, 0.5f, false }, {}, high, "L32 31=100/0" },

        { "top loop", { topLoop, 0, 0, 0.5f, true }, {}, low, "L16 0=100/0" },
        { "top loop, 32 steps", { topLoop, 0, 0, 0.5f, true }, {}, high, "L32 0=100/0" },
        { "a code without rules", { openHat, 0, 0, 0.5f, true }, {}, high, "L32" },

        { "open hat on a hat lane", { hiHat, openHat, 0, 0.5f, true }, {}, low,
          "L32 0=-94/0 1=-94/0 2=104/0 3=62/0 4=-94/0 5=-94/0 6=94/0 7=62/0 8=-94/0 9=-94/0 10=104/0 11=62/0 "
          "12=-94/0 13=-94/0 14=94/0 15=62/0 16=-94/0 17=-94/0 18=104/0 19=62/0 20=-94/0 21=-94/0 22=94/0 "
          "23=62/0 24=-94/0 25=-94/0 26=104/0 27=62/0 28=-94/0 29=-94/0 30=94/0 31=62/0" },
        { "open hat, density 0", { perc, openHat, 2, 0.0f, false }, {}, low,
          "L16 0=-94/0 1=-94/0 2=104/0 3=-94/0 4=-94/0 5=-94/0 6=94/0 7=-94/0 8=-94/0 9=-94/0 10=104/0 "
          "11=-94/0 12=-94/0 13=-94/0 14=94/0 15=-94/0" },
        { "open hat, high", { kick, openHat, 0, 1.0f, false }, {}, high,
          "L16 0=-94/0 1=-94/0 2=-104/0 3=-94/0 4=-94/0 5=-94/0 6=-94/0 7=-94/0 8=-94/0 9=-94/0 10=-104/0 "
          "11=-94/0 12=-94/0 13=-94/0 14=-94/0 15=-94/0" },
    };

    // EXPECT rather than ASSERT, so one run reports every row that differs.
    for (const auto& c : cases)
        EXPECT_EQ (describe (generate (c.inputs, c.firstDraws, c.thenAlways)), c.expected) << c.what;
}

TEST (StepPatterns, DensityOutsideZeroToOneCountsAsTheNearestEnd)
{
    for (int category = kick; category <= topLoop; ++category)
    {
        for (int style = 0; style <= 3; ++style)
        {
            // Draws from the middle of the range, where density decides the outcome. A style-0 hat
            // has a chance of 0.3 + 0.35 × density on odd steps: at 1 that is 0.65, at an
            // unlimited 7 it would be 2.75, and a draw of 0.7 tells them apart. At -2 it would be
            // -0.4 instead of 0.3, which a draw of 0.1 tells apart.
            for (float draw : { 0.1f, 0.3f, 0.5f, 0.7f })
            {
                const auto at = [&] (float density, int subtype)
                { return describe (generate ({ category, subtype, style, density, true }, {}, draw)); };

                EXPECT_EQ (at (7.0f, 0), at (1.0f, 0)) << category << " " << style;
                EXPECT_EQ (at (-2.0f, 0), at (0.0f, 0)) << category << " " << style;
                // NaN has no nearest end, and every ordering comparison with it is false, so
                // limiting by comparisons alone can let it through. The rule is that it counts as
                // 0.
                EXPECT_EQ (at (std::numeric_limits<float>::quiet_NaN(), 0), at (0.0f, 0));
                // The open hat has its own use of density, 0.1 × density on the step after an
                // off-beat: 7 would give 0.7 and pass a draw of 0.3, while 1 gives 0.1 and does
                // not.
                EXPECT_EQ (at (7.0f, openHat), at (1.0f, openHat));
            }
        }
    }
}

TEST (StepPatterns, ShortPatternsKeepTheirSecondHalfAtRest)
{
    for (int category = kick; category <= 15; ++category)
    {
        for (int style = 0; style <= 3; ++style)
        {
            for (int subtype : { 0, int (openHat) })
            {
                // Full density, a fill and low draws ask for as many optional notes as possible,
                // and low also picks 16 steps wherever the length is drawn.
                const auto p = generate ({ category, subtype, style, 1.0f, true }, {}, low);
                // Categories with a fixed length of 32, such as the hats, have no resting half to
                // check.
                if (p.length != 16)
                    continue;

                // At rest means off, velocity 100 and delay 0, the values describe leaves out.
                // Velocity is checked as well because an open hat also sets it on steps that are
                // off.
                for (int i = 16; i < QuorvelPattern::maxSteps; ++i)
                {
                    EXPECT_FALSE (p.steps[(size_t) i]) << category << " " << style << " " << i;
                    EXPECT_EQ (p.stepVel[(size_t) i], 100);
                    EXPECT_EQ (p.stepDelay[(size_t) i], 0);
                }
            }
        }
    }

    // Out-of-range styles count as the nearest style.
    EXPECT_EQ (describe (generate ({ hiHat, 0, 9, 0.5f, false }, {}, low)),
               describe (generate ({ hiHat, 0, 3, 0.5f, false }, {}, low)));
    EXPECT_EQ (describe (generate ({ hiHat, 0, -4, 0.5f, false }, {}, low)),
               describe (generate ({ hiHat, 0, 0, 0.5f, false }, {}, low)));
}

// Share of patterns (drawn from the thread's generator) in which a step is on.
template <typename StepTest>
double onRate (Inputs inputs, int runs, StepTest&& countsStep)
{
    // Counted over all patterns together, so a 32-step pattern weighs more than a 16-step one.
    int on = 0, total = 0;
    for (int run = 0; run < runs; ++run)
    {
        const auto p = QuorvelPattern::generate (inputs);
        // Stops at the pattern's own length; the resting half of a short pattern would otherwise
        // pull the rate down.
        for (int i = 0; i < p.length; ++i)
        {
            if (countsStep (i, p))
            {
                ++total;
                on += p.steps[(size_t) i] ? 1 : 0;
            }
        }
    }
    // With no step counted the result is -1, which lies outside every expected rate, so a filter
    // that matches nothing fails the check instead of dividing by zero.
    return total > 0 ? (double) on / total : -1.0;
}

TEST (StepPatterns, DensityRaisesTheChanceOfOptionalNotes)
{
    // Fourteen odd steps lie below 28, so 2000 patterns give 28000 samples and a standard error of
    // about 0.003; the tolerance of 0.02 is more than six times that.
    constexpr int runs = 2000;
    // Steps 28 to 31 are left out because the fill sets them: 29 and 31 would be on regardless of
    // density and raise the rate.
    const auto oddBeforeFill = [] (int i, const Pattern&) { return i % 2 == 1 && i < 28; };

    // Style-0 hats: odd steps at 0.3 + 0.35 × density.
    EXPECT_NEAR (onRate ({ hiHat, 0, 0, 0.0f, true }, runs, oddBeforeFill), 0.30, 0.02);
    EXPECT_NEAR (onRate ({ hiHat, 0, 0, 0.5f, true }, runs, oddBeforeFill), 0.475, 0.02);
    EXPECT_NEAR (onRate ({ hiHat, 0, 0, 1.0f, true }, runs, oddBeforeFill), 0.65, 0.02);

    // Perc 2 ghost notes on the free odd steps: 0.08 + 0.22 × density.
    const auto freeOdd = [] (int i, const Pattern&) { return i % 2 == 1 && i % 16 != 3 && i % 16 != 15; };
    // Steps 3 and 15 of each half are not free: in the table they carry notes of their own, 88 and
    // 80 against 38 for a ghost note.
    EXPECT_NEAR (onRate ({ perc2, 0, 0, 0.0f, false }, runs, freeOdd), 0.08, 0.02);
    EXPECT_NEAR (onRate ({ perc2, 0, 0, 1.0f, false }, runs, freeOdd), 0.30, 0.02);

    // Open hats: the off-beats at 0.92 whatever the density, the next steps at 0.1 × density.
    const auto offBeat = [] (int i, const Pattern&) { return i % 4 == 2; };
    const auto afterOffBeat = [] (int i, const Pattern&) { return i % 4 == 3; };
    EXPECT_NEAR (onRate ({ hiHat, openHat, 1, 0.0f, false }, runs, offBeat), 0.92, 0.02);
    // A chance of 0 must mean never, not seldom: a single note among the counted steps would
    // exceed this tolerance.
    EXPECT_NEAR (onRate ({ hiHat, openHat, 1, 0.0f, false }, runs, afterOffBeat), 0.0, 1e-12);
    EXPECT_NEAR (onRate ({ hiHat, openHat, 1, 1.0f, false }, runs, afterOffBeat), 0.1, 0.02);
}

TEST (StepPatterns, DrawnLengthsSlipsAndVelocitySpreadFollowTheirOdds)
{
    constexpr int runs = 4000;
    int short16 = 0, long32 = 0, slipped = 0;
    // Start at the opposite ends, so the first velocity seen replaces both.
    int lowest = 127, highest = 0;

    for (int run = 0; run < runs; ++run)
    {
        const auto bassLine = QuorvelPattern::generate ({ bass, 0, 0, 0.5f, false });
        if (bassLine.length == 16)
        {
            ++short16;
            // Steps 22 and 23 both rest in a 16-step pattern, so the check below would fail on it.
            continue;
        }

        ++long32;
        EXPECT_NE (bassLine.steps[22], bassLine.steps[23]); // the note is at 22 or has slipped to 23
        if (bassLine.steps[23])
        {
            ++slipped;
            EXPECT_EQ (bassLine.stepVel[23], 92);
        }

        // Reached only for the long bass lines, about 2600 of the 4000 runs. With 16 odd steps in
        // each hat pattern that leaves ample draws to hit both ends of the velocity range.
        const auto hats = QuorvelPattern::generate ({ hiHat, 0, 1, 1.0f, false });
        for (int i = 1; i < 32; i += 2)
        {
            if (hats.steps[(size_t) i])
            {
                lowest = std::min (lowest, (int) hats.stepVel[(size_t) i]);
                highest = std::max (highest, (int) hats.stepVel[(size_t) i]);
            }
        }
    }

    // The standard error over 4000 runs is about 0.0075, a quarter of the tolerance.
    EXPECT_NEAR ((double) short16 / runs, 0.35, 0.03);
    // Divided by the long patterns only, since the short ones never had the chance to slip.
    EXPECT_NEAR ((double) slipped / long32, 0.3, 0.03);
    // 46 ± 10 truncates toward zero: 37..55, and 36 only for a draw of exactly 0.
    EXPECT_GE (lowest, 36);
    // The offset loses its fraction before it is added: -9.9 becomes -9 and gives 37, +9.9 becomes
    // 9 and gives 55.
    EXPECT_LE (lowest, 37);
    EXPECT_EQ (highest, 55);
}

TEST (StepPatterns, EachThreadDrawsFromItsOwnGenerator)
{
    // Two threads generating at once must not share (or corrupt) one generator:
    // every pattern they draw still follows the rules.
    auto work = []
    {
        // Returns a bool instead of using EXPECT inside the thread, so the verdict is given on the
        // test's own thread.
        for (int run = 0; run < 2000; ++run)
        {
            const auto p = QuorvelPattern::generate ({ hiHat, 0, 0, 0.5f, true });
            // These hold whatever is drawn: hats always have 32 steps, step 2 is a fixed note, and
            // the fill sets step 28 and gives step 29 velocity 68.
            if (p.length != 32 || ! p.steps[2] || ! p.steps[28] || p.stepVel[29] != 68)
                return false;
        }
        return true;
    };

    // Each thread writes only its own flag, and both are read after the joins, so they need no
    // lock.
    bool first = false, second = false;
    std::thread a ([&] { first = work(); });
    std::thread b ([&] { second = work(); });
    a.join();
    b.join();
    EXPECT_TRUE (first);
    EXPECT_TRUE (second);
}
} // namespace
