// The transient shaper's gain laws, output gain and clipper on synthetic audio.

#include "effects/TransientShaper.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace QuorvelTransient;

namespace
{
constexpr double rate = 44100.0;

std::vector<float> sine (float amplitude, int n)
{
    std::vector<float> x ((size_t) n);
    for (int i = 0; i < n; ++i)
        x[(size_t) i] = amplitude * (float) std::sin (0.05 * i);
    return x;
}
} // namespace

TEST (TransientShaper, NeutralRecordsAreNotRun)
{
    Params p;
    p.on = true;
    p.mix = 0.3f; // the mix does not count
    EXPECT_TRUE (isNeutral (p));
    p.output = 0.02f;
    EXPECT_FALSE (isNeutral (p));
    p.output = 0.0f;
    p.sustain[2] = -0.002f;
    EXPECT_FALSE (isNeutral (p));
    p.sustain[2] = 0.0f;
    p.clip = 1;
    EXPECT_FALSE (isNeutral (p));
}

TEST (TransientShaper, OutputGainAndCeiling)
{
    // Output +0.02 dB multiplies by 1.0023.
    {
        LaneState state;
        Params p;
        p.on = true;
        p.output = 0.02f;
        state.update (p, 0, rate);
        auto l = sine (0.5f, 2048), r = l;
        const auto in = l;
        state.process (l.data(), r.data(), 2048);
        for (int i : { 100, 777, 2000 })
            EXPECT_NEAR (l[(size_t) i] / in[(size_t) i], 1.0023f, 1.0e-4f) << i;
    }
    // Ceiling 0 dB: nothing reaches 1, and what stays at or below 0.7079 passes.
    {
        LaneState state;
        Params p;
        p.on = true;
        p.clip = 1;
        p.ceiling = 0.0f;
        state.update (p, 0, rate);
        auto quiet = sine (0.7079f, 2048);
        const auto quietIn = quiet;
        state.process (quiet.data(), nullptr, 2048);
        for (size_t i = 0; i < quiet.size(); ++i)
            ASSERT_NEAR (quiet[i], quietIn[i], 1.0e-7f) << i;
        EXPECT_EQ (state.clipMeter, 0.0);

        auto loud = sine (4.0f, 2048);
        state.process (loud.data(), nullptr, 2048);
        float peak = 0.0f;
        for (float x : loud)
            peak = std::max (peak, std::abs (x));
        EXPECT_LT (peak, 1.0f);
        EXPECT_GT (peak, 0.99f);
        EXPECT_GT (state.clipMeter, 10.0) << "about 12 dB pulled off the peaks";
    }
}

TEST (TransientShaper, BandGainsReachTheirLimitsAndReturnInSilence)
{
    struct Case { double fast, slow; float attack, sustain; double expectedDb; };
    const Case cases[] = {
        { 1.0, 0.01, 1.0f, 0.0f, 12.0 },     // attack +1 well above: +12 dB at most
        { 0.0001, 0.1, 0.0f, -1.0f, -60.0 }, // sustain -1 well below: -60 dB at most
        { 1.0, 0.01, 0.0f, -1.0f, 0.0 },     // an attack with only a sustain set does nothing
    };
    for (const auto& c : cases)
    {
        LaneState state;
        Params p;
        p.on = true;
        p.attack[0] = c.attack;
        p.sustain[0] = c.sustain;
        p.shape = 0.0f; // gains move away from 0 dB with 0.2 ms
        p.sensitivity = 0.0f;
        state.update (p, 0, rate);
        state.fast[0] = c.fast;
        state.slow[0] = c.slow;
        std::vector<float> silence (100, 0.0f);
        state.process (silence.data(), nullptr, 100);
        EXPECT_NEAR (state.gainDb[0], c.expectedDb, 0.01) << c.attack << " " << c.sustain;
    }

    // Below -70 dB on the slow envelope the gain goes back to 0 dB with 1 ms.
    LaneState state;
    Params p;
    p.on = true;
    p.sustain[0] = -1.0f;
    state.update (p, 0, rate);
    state.gainDb[0] = -30.0;
    std::vector<float> silence (44, 0.0f);
    state.process (silence.data(), nullptr, 44);
    EXPECT_NEAR (state.gainDb[0], -30.0 * std::exp (-44.0 / 44.1), 0.01);

    state.clear();
    EXPECT_FALSE (state.inUse);
    EXPECT_EQ (state.gainDb[0], 0.0);
    EXPECT_EQ (state.seenCounter, -1);
}
