/*
 * Checks the rules that effect settings obey before use: out-of-range values are pulled to the
 * nearest limit, crossovers keep their order, and default equaliser bands have no gain. The
 * functions under test take plain records and need no audio or prepared state.
 */
#include "effects/EffectRecords.h"

#include <gtest/gtest.h>

TEST (EffectRecords, TransientCrossoversStayOrderedWhenClamped)
{
    QuorvelTransient::Params p;
    p.crossover[0] = 7000.0f;
    // Raising the first crossover pushes the later ones up, each to 1.25 times its lower
    // neighbour: 7000, 8750, 10937.5.
    const auto c = QuorvelTransient::clamp (p);
    EXPECT_FLOAT_EQ (c.crossover[1], 8750.0f);
    EXPECT_FLOAT_EQ (c.crossover[2], 10937.5f);
}

TEST (EffectRecords, PumpRunsOnlyAboveTheSmallestDepth)
{
    QuorvelPump::Params p { true, 0.001f, 0.5f, 0, -1 };
    // The limit is exclusive: a depth of exactly 0.001 does not run.
    EXPECT_FALSE (QuorvelPump::runs (p));
    p.depth = 0.002f;
    EXPECT_TRUE (QuorvelPump::runs (p));

    const auto c = QuorvelPump::clamp ({ true, 2.0f, 0.0f, 12, -5 });
    EXPECT_FLOAT_EQ (c.depth, 0.95f);
    EXPECT_FLOAT_EQ (c.release, 0.1f);
    EXPECT_EQ (c.shape, 7);
    EXPECT_EQ (c.source, -1);
}

TEST (EffectRecords, DefaultBandsAreFlat)
{
    const auto set = QuorvelEq::defaultBandSet();
    const float freqs[] = { 30, 150, 350, 800, 1800, 4000, 8000, 12000 };
    for (int b = 0; b < 8; ++b)
    {
        EXPECT_EQ (set[(size_t) b].freq, freqs[b]);
        EXPECT_EQ (set[(size_t) b].gain, 0.0f);
        EXPECT_EQ (set[(size_t) b].on, b != 0);
    }
    const QuorvelEq::Band plain;
    EXPECT_EQ (plain.type, QuorvelEq::bell);
    EXPECT_EQ (plain.freq, 1000.0f);
    // Every numeric field is out of range here, so each expectation below shows one limit.
    const auto clamped = QuorvelEq::clampBand ({ 5.0f, 99.0f, 50.0f, 9, 7, -3, true });
    EXPECT_EQ (clamped.freq, 20.0f);
    EXPECT_EQ (clamped.gain, 24.0f);
    EXPECT_EQ (clamped.q, 10.0f);
    EXPECT_EQ (clamped.type, 5);
    EXPECT_EQ (clamped.slope, 2);
    EXPECT_EQ (clamped.reserved, 0);
}
