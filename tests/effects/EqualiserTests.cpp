// The equaliser's design against the cookbook formulas, and its responses
// measured through a LaneState the way the audio path runs it: in 512-sample
// blocks, the output gain ramped, the five sets in their order.

#include "effects/Equaliser.h"
#include "support/SeededNoise.h"

#include <gtest/gtest.h>
#include <juce_dsp/juce_dsp.h>

#include <cmath>
#include <vector>

using namespace QuorvelEq;

namespace
{
constexpr double rate = 44100.0;

BandSets defaultSets()
{
    BandSets sets;
    sets.fill (defaultBandSet());
    return sets;
}

/** Gain in dB of a sine at hz through the state's set-0 (left) path, measured over
    the second of two seconds (a whole number of periods for any whole hz). */
double measuredGainDb (const BandSets& sets, double hz, bool adaptiveQ = false)
{
    LaneState state;
    const int total = (int) (2 * rate), window = (int) rate;
    std::vector<float> left ((size_t) total), right ((size_t) total);
    for (int i = 0; i < total; ++i)
        left[(size_t) i] = right[(size_t) i] = 0.25f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * hz * i / rate);
    std::vector<float> input = left;

    for (int start = 0; start < total; start += 512)
        state.process (left.data() + start, right.data() + start, std::min (512, total - start), sets, adaptiveQ, 0.0f,
                       1, rate);

    double in = 0.0, out = 0.0;
    for (int i = total - window; i < total; ++i)
    {
        in += (double) input[(size_t) i] * input[(size_t) i];
        out += (double) left[(size_t) i] * left[(size_t) i];
    }
    return 10.0 * std::log10 (out / in);
}

BandSets withBand (int set, int index, Band band)
{
    auto sets = defaultSets();
    sets[(size_t) set][(size_t) index] = band;
    return sets;
}

/** The design's magnitude at hz, through JUCE's own response of each section. */
double designedGainDb (const Sections& s, double hz)
{
    double magnitude = 1.0;
    for (int k = 0; k < s.count; ++k)
    {
        const auto& c = s.section[(size_t) k];
        juce::dsp::IIR::Coefficients<double> coefficients (c.b0, c.b1, c.b2, 1.0, c.a1, c.a2);
        magnitude *= coefficients.getMagnitudeForFrequency (hz, rate);
    }
    return 20.0 * std::log10 (magnitude);
}
} // namespace

TEST (Equaliser, ResponsesMatchTheFormulas)
{
    struct Case { Band band; double hz; double expectedDb; double tolerance; };
    const Case cases[] = {
        { { 1000, 12, 1, bell, 0, 0, true }, 1000, 12.00, 0.01 },
        { { 1000, 12, 1, bell, 0, 0, true }, 100, 0.16, 0.01 },
        { { 200, 6, 0.707f, lowShelf, 0, 0, true }, 200, 3.0, 0.01 },
        { { 100, 0, 0.7071f, lowCut, 0, 0, true }, 100, -3.01, 0.01 },
        { { 100, 0, 0.7071f, lowCut, 0, 0, true }, 50, -12.3, 0.05 },
        { { 100, 0, 0.7071f, lowCut, 1, 0, true }, 50, -24.1, 0.05 },
        { { 100, 0, 0.7071f, lowCut, 2, 0, true }, 50, -48.2, 0.05 },
        { { 5000, 0, 0.7071f, highCut, 2, 0, true }, 5000, -3.01, 0.01 },
        { { 1000, 0, 4, notch, 0, 0, true }, 1000, -60.0, -1.0 }, // at most
    };
    for (const auto& c : cases)
    {
        const double measured = measuredGainDb (withBand (0, 3, c.band), c.hz);
        const double designed = designedGainDb (design (c.band, rate, false), c.hz);
        if (c.tolerance < 0.0)
        {
            EXPECT_LT (measured, c.expectedDb) << c.band.type;
            continue;
        }
        EXPECT_NEAR (measured, c.expectedDb, c.tolerance) << "type " << c.band.type << " at " << c.hz;
        EXPECT_NEAR (designed, c.expectedDb, c.tolerance) << "type " << c.band.type << " at " << c.hz;
    }
}

TEST (Equaliser, DesignFollowsTheBandRules)
{
    // Flat shelves and bells have no section; a cut always has.
    EXPECT_EQ (design ({ 1000, 0.0f, 1, bell, 0, 0, true }, rate, false).count, 0);
    EXPECT_EQ (design ({ 1000, 0.009f, 1, bell, 0, 0, true }, rate, false).count, 0);
    EXPECT_EQ (design ({ 1000, 0.01f, 1, bell, 0, 0, true }, rate, false).count, 1);
    EXPECT_EQ (design ({ 1000, 6, 1, bell, 0, 0, false }, rate, false).count, 0) << "off";
    EXPECT_EQ (design ({ 1000, 0, 0.707f, lowCut, 2, 0, true }, rate, false).count, 4);
    EXPECT_EQ (design ({ 1000, 0, 0.707f, highCut, 1, 0, true }, 6000.0, false).count, 0) << "below 8000 Hz";

    // The 48 dB cut's sections; the band's Q scales the resonant last one.
    const auto cut = cutQ (2, 0.707);
    ASSERT_EQ (cut.count, 4);
    const double expected[] = { 0.5098, 0.6013, 0.9, 2.5629 * 0.707 / 0.7071 };
    for (int k = 0; k < 4; ++k)
        EXPECT_NEAR (cut.q[(size_t) k], expected[k], 1.0e-9);

    // A high cut at 20 kHz is designed at 0.45 x 44100 = 19845 Hz.
    const auto high = design ({ 20000, 0, 0.707f, highCut, 0, 0, true }, rate, false);
    const auto at19845 = design ({ 19845, 0, 0.707f, highCut, 0, 0, true }, rate, false);
    EXPECT_EQ (std::memcmp (&high, &at19845, sizeof (Sections)), 0);

    // Adaptive Q: (|gain| / 24 + 1) x q, at most 20 (beyond the band's own limit of 10).
    struct Case { float gain, q; double effectiveQ; };
    for (const auto& c : { Case { -24, 8, 16 }, Case { -60, 10, 20 } })
    {
        const auto adaptive = design ({ 1000, c.gain, c.q, bell, 0, 0, true }, rate, true);
        const auto direct = juce::dsp::IIR::ArrayCoefficients<double>::makePeakFilter (
            rate, 1000.0, c.effectiveQ, std::pow (10.0, c.gain / 20.0));
        ASSERT_EQ (adaptive.count, 1);
        EXPECT_EQ (adaptive.section[0].b0, (float) (direct[0] / direct[3])) << c.gain;
        EXPECT_EQ (adaptive.section[0].a2, (float) (direct[5] / direct[3])) << c.gain;
    }
}

TEST (Equaliser, SetsReachOnlyTheirSignals)
{
    lumbrant::test::Noise noise (7);
    const int n = 4096;
    std::vector<float> inLeft ((size_t) n), inRight ((size_t) n);
    for (int i = 0; i < n; ++i)
    {
        inLeft[(size_t) i] = 0.3f * noise.next();
        inRight[(size_t) i] = 0.3f * noise.next();
    }
    const Band boost { 1000, 12, 1, bell, 0, 0, true };

    // Set 1 (left) changes the left channel only.
    {
        LaneState state;
        auto l = inLeft, r = inRight;
        state.process (l.data(), r.data(), n, withBand (1, 2, boost), false, 0.0f, 1, rate);
        EXPECT_NE (l, inLeft);
        EXPECT_EQ (r, inRight);
    }
    // A mid bell leaves a pure side signal (L = -R) untouched, bit for bit.
    {
        LaneState state;
        auto l = inLeft, r = inLeft;
        for (auto& x : r)
            x = -x;
        const auto sideRight = r;
        state.process (l.data(), r.data(), n, withBand (3, 4, boost), false, 0.0f, 1, rate);
        EXPECT_EQ (l, inLeft);
        EXPECT_EQ (r, sideRight);
    }
    // The default bands leave the audio bit for bit as it was.
    {
        LaneState state;
        auto l = inLeft, r = inRight;
        for (int start = 0; start < n; start += 300)
            state.process (l.data() + start, r.data() + start, std::min (300, n - start), defaultSets(), true, 0.0f, 1, rate);
        EXPECT_EQ (l, inLeft);
        EXPECT_EQ (r, inRight);
        EXPECT_EQ (state.activeMask, 0u);
    }
}

TEST (Equaliser, OutputGainRampsAcrossTheFirstBlockAndRedesignKeepsMemories)
{
    LaneState state;
    const int n = 100;
    std::vector<float> l ((size_t) n, 1.0f), r ((size_t) n, 1.0f);
    const float twice = 6.0206f; // dB
    state.process (l.data(), r.data(), n, defaultSets(), false, twice, 1, rate);
    for (int i : { 0, 49, 99 })
        EXPECT_NEAR (l[(size_t) i], 1.0f + (float) (i + 1) / n, 1.0e-4f) << i;
    std::fill (l.begin(), l.end(), 1.0f);
    state.process (l.data(), nullptr, n, defaultSets(), false, twice, 1, rate);
    EXPECT_NEAR (l[0], 2.0f, 1.0e-4f) << "then the gain holds";

    // A new counter redesigns without touching the memories; the same counter
    // leaves even changed bands alone.
    state.leftMemory[2].z1[0] = 0.25f;
    const auto boosted = withBand (0, 2, { 1000, 12, 1, bell, 0, 0, true });
    state.update (boosted, false, 0.0f, 1, rate);
    EXPECT_EQ (state.activeMask, 0u);
    state.update (boosted, false, 0.0f, 2, rate);
    EXPECT_EQ (state.activeMask, 1u << 2);
    EXPECT_EQ (state.leftMemory[2].z1[0], 0.25f);

    // Switched off: memories cleared once, the design forgotten.
    state.switchOff();
    EXPECT_EQ (state.leftMemory[2].z1[0], 0.0f);
    EXPECT_EQ (state.seenCounter, -1);
}
