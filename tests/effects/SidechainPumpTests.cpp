// The pump's curves, its gain law, the attack detector and the host-beat triggers.

#include "effects/SidechainPump.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

using namespace QuorvelPump;

TEST (SidechainPump, CurvesStartFullAndRunOut)
{
    struct Case { int shape; float d, h; };
    const Case cases[] = {
        { 0, 0.5f, 0.25f }, { 1, 0.25f, 0.75f }, { 2, 0.5f, 0.5f }, { 3, 0.5f, 0.75f },
        { 4, 0.39f, 1.0f }, { 4, 0.7f, 0.5f }, { 5, 0.25f, 0.25f }, { 5, 0.5f, 0.7f },
        { 5, 0.75f, 0.175f }, { 6, 0.54f, 1.0f }, { 6, 0.56f, 0.0f }, { 7, 0.5f, 0.0625f },
    };
    for (const auto& c : cases)
        EXPECT_NEAR (shapeCurve (c.shape, c.d), c.h, 1.0e-5f) << shapeName (c.shape) << " at " << c.d;
    for (int shape = 0; shape < shapeCount; ++shape)
    {
        EXPECT_NEAR (shapeCurve (shape, 0.0f), 1.0f, 1.0e-6f) << shape;
        EXPECT_NEAR (shapeCurve (shape, 1.0f), 0.0f, 1.0e-6f) << shape;
    }
    EXPECT_STREQ (shapeName (12), "TIGHT");
}

TEST (SidechainPump, GainDucksFastAndFollowsTheCurveBack)
{
    constexpr double rate = 48000.0;
    constexpr double samplesPerBeat = 24000.0; // 120 bpm
    const int n = 24000;
    // One trigger at sample 0, release half a beat.
    std::vector<float> phase ((size_t) n);
    for (int j = 0; j < n; ++j)
        phase[(size_t) j] = (float) (j / samplesPerBeat);

    struct Case { int shape; int at; float gain; float tolerance; };
    const Case cases[] = {
        { 6, 6000, 0.4f, 1.0e-4f },    // GATE holds the full depth to 55 % of the release
        { 6, 6600 + 144, 0.779f, 0.01f }, // and opens with a 3 ms time constant
        { 6, 6600 + 720, 1.0f, 0.005f },
        { 4, 4000, 0.4f, 1.0e-4f },    // HOLD: full depth up to 40 %
        { 0, 12000, 1.0f, 1.0e-3f },   // PUMP is back to 1 after the release
    };
    for (const auto& c : cases)
    {
        LaneState state;
        std::vector<float> left ((size_t) n, 1.0f);
        state.process (left.data(), nullptr, phase.data(), n, { true, 0.6f, 0.5f, c.shape, 9 }, rate);
        EXPECT_NEAR (left[(size_t) c.at], c.gain, c.tolerance) << shapeName (c.shape) << " at " << c.at;
    }

    // PUMP: the dip of depth 0.6 heads for -7.96 dB within 1.5 ms, while the curve
    // is already climbing back.
    LaneState state;
    std::vector<float> left ((size_t) n, 1.0f);
    state.process (left.data(), nullptr, phase.data(), n, { true, 0.6f, 0.5f, 0, 9 }, rate);
    const float deepest = *std::min_element (left.begin(), left.end());
    EXPECT_GT (20.0f * std::log10 (deepest), -7.96f);
    EXPECT_LT (20.0f * std::log10 (deepest), -7.0f);
    EXPECT_LT (std::min_element (left.begin(), left.end()) - left.begin(), 500);
}

TEST (SidechainPump, HostBeatsLandOnTheirSamplesAndNoneIsLost)
{
    // 120 bpm at 48 kHz: a beat every 24000 samples.
    const double bps = 2.0 / 48000.0;
    int offsets[16];
    ASSERT_EQ (hostBeatTriggers (0.0, bps, 512, offsets, 16), 1);
    EXPECT_EQ (offsets[0], 0);
    ASSERT_EQ (hostBeatTriggers (23552 * bps, bps, 512, offsets, 16), 1);
    EXPECT_EQ (offsets[0], 448);

    // A beat in the block's last half-sample is kept on the last sample, and the
    // next block does not see it again.
    const double start = 5.0 - 511.7 * bps;
    ASSERT_EQ (hostBeatTriggers (start, bps, 512, offsets, 16), 1);
    EXPECT_EQ (offsets[0], 511);
    EXPECT_EQ (hostBeatTriggers (start + 512 * bps, bps, 512, offsets, 16), 0);

    // Blocks of 512 at an odd tempo over 2000 beats: one trigger per beat.
    const double oddBps = 123.4567 / (60.0 * 44100.0);
    int triggers = 0;
    double beat = 0.25;
    while (beat < 2000.25)
    {
        triggers += hostBeatTriggers (beat, oddBps, 512, offsets, 16);
        beat += 512 * oddBps;
    }
    EXPECT_EQ (triggers, 2000);

    EXPECT_EQ (hostBeatTriggers (0.0, 1.0, 64, offsets, 16), 16) << "at most maxCount";
}

TEST (SidechainPump, OnsetsHoldOffForAFifthOfASecond)
{
    constexpr double rate = 44100.0;
    // Drum-like hits: a fast attack and a 34 ms decay; a later hit takes over.
    auto hitsAt = [] (std::initializer_list<double> seconds)
    {
        std::vector<float> x ((size_t) rate, 0.0f);
        for (double t : seconds)
            for (int i = 0; i < 6000; ++i)
                x[(size_t) (t * rate) + (size_t) i] = 0.8f * std::exp (-i / 1500.0f) * (i % 2 == 0 ? 1.0f : -1.0f);
        return x;
    };
    struct Case { std::vector<float> audio; int expected; };
    const Case cases[] = { { hitsAt ({ 0.1, 0.2 }), 1 }, { hitsAt ({ 0.1, 0.3 }), 2 } };
    for (const auto& c : cases)
    {
        Onset onset;
        int offsets[16];
        int found = 0;
        for (int start = 0; start < (int) c.audio.size(); start += 512)
            found += onset.detect (c.audio.data() + start, nullptr, std::min (512, (int) c.audio.size() - start), rate,
                                   offsets, 16);
        EXPECT_EQ (found, c.expected);
    }
}
