/*
 * Pins the parameter tables: row counts, names, limits and defaults, and the clamp that makes a
 * record legal again. Each clamp case writes one row of a fresh record, clamps it and reads the
 * same row back. Effect numbers outside the table fall to its nearest end instead of being
 * rejected.
 */
#include "effects/ParameterTables.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

TEST (ParameterTables, RowCountsNamesAndDefaults)
{
    const int counts[] = { 5, 8, 5, 7, 7, 8 };
    const char* names[] = { "SATURATOR", "COMPRESSOR", "FILTER", "DELAY", "REVERB", "STEREO" };
    for (int e = 0; e < 6; ++e)
    {
        EXPECT_EQ (QuorvelFx::paramCount (e), counts[e]);
        EXPECT_STREQ (QuorvelFx::effectName (e), names[e]);
        const auto d = QuorvelFx::defaults (e);
        EXPECT_FALSE (d.on);
        // A record has eight slots whatever the effect; those past its own rows must default to 0,
        // such as 5 to 7 for effect 0.
        for (int i = counts[e]; i < 8; ++i)
            EXPECT_EQ (d.v[i], 0.0f);
    }
    EXPECT_STREQ (QuorvelFx::spec (1, 7).name, "SC HPF");
    EXPECT_FLOAT_EQ (QuorvelFx::spec (1, 2).min, 0.1f);
    EXPECT_STREQ (QuorvelFx::spec (3, 0).choices, "FREE|1/16|1/8|1/8 DOT|1/4|1/4 DOT|1/2");
}

TEST (ParameterTables, ClampKeepsEveryValueLegal)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case { int effect; int row; float in; float out; };
    const Case cases[] = {
        { 2, 1, nan, 8000.0f },   // NaN CUTOFF -> default
        { 3, 1, 5000.0f, 2000.0f }, // TIME above range
        { 4, 1, -inf, 2.0f },     // infinity -> default DECAY
        { 7, 1, 500.0f, 200.0f }, // effect 7 uses the stereo table (WIDTH 0..200)
        { -1, 2, -500.0f, -100.0f }, // effect -1 uses the saturator table (TONE)
        { 1, 0, -80.0f, -60.0f },
    };
    for (const auto& c : cases)
    {
        QuorvelFx::Params record;
        record.v[c.row] = c.in;
        EXPECT_FLOAT_EQ (QuorvelFx::clamp (c.effect, record).v[c.row], c.out) << c.effect << "/" << c.row;
    }

    QuorvelFx::Params extra;
    extra.on = true;
    for (float& v : extra.v)
        v = 3.0f;
    // Clamping keeps the on switch but clears slots the effect has no row for: the saturator has
    // five rows, so slots 5 and 7 lose their 3.
    const auto sat = QuorvelFx::clamp (0, extra);
    EXPECT_TRUE (sat.on);
    EXPECT_EQ (sat.v[5], 0.0f);
    EXPECT_EQ (sat.v[7], 0.0f);
}
