/*
 * Tests the saturator's latency, small-signal gain, tone tilt, curve values and behaviour at high
 * drive. Signals run through a newly prepared state in blocks of 512, while the curves are also
 * called directly without one. Gains are taken with a very quiet sine, for which a curve is nearly
 * a straight line, so slope and tilt show up as plain level differences.
 */
#include "effects/Saturator.h"
#include "support/EffectSignals.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace lumbrant::test;

namespace
{
constexpr double rate = 44100.0;
// Used as slot numbers in the record, so the order must match the saturator's rows.
enum Row { type, drive, tone, mix, output };

StereoSignal saturate (StereoSignal signal, const QuorvelFx::Params& record)
{
    QuorvelFx::SaturatorState saturator;
    saturator.prepare (rate);
    inBlocks (signal, 512, [&] (float* l, float* r, int n) { saturator.process (l, r, n, record); });
    return signal;
}

/** Gain in dB of a quiet sine at hz, measured over the second half. */
double smallSignalGain (double hz, const QuorvelFx::Params& record)
{
    constexpr double amplitude = 0.001;
    const auto out = saturate (stereoSine (hz, amplitude, 22050, rate), record);
    // The first 11025 frames are left out so that start-up does not count. A sine's RMS is its
    // amplitude over the square root of 2, so unity gain reads 0 dB.
    return rmsDb (out.left, 11025, 22050) - gainToDb (amplitude / std::sqrt (2.0));
}
} // namespace

TEST (Saturator, MixZeroIsTheInputElevenSamplesLate)
{
    const auto input = stereoNoise (0.8, 3000);
    const auto out = saturate (input, effectRecord (QuorvelFx::saturator, { { mix, 0.0f }, { drive, 30.0f } }));
    for (int i = 0; i < input.frames(); ++i)
    {
        // The comparison is exact: high DRIVE must leave no trace at MIX 0, and the dry path must
        // be delayed by whole samples without filtering.
        const float expected = i < 11 ? 0.0f : input.left[(size_t) i - 11];
        ASSERT_EQ (out.left[(size_t) i], expected) << i;
        ASSERT_EQ (out.right[(size_t) i], i < 11 ? 0.0f : input.right[(size_t) i - 11]) << i;
    }
}

TEST (Saturator, TapeAtZeroDriveKeepsItsSlope)
{
    // atan (1.4 x) x 2 / pi has the slope 0.891 (-1.00 dB) at zero.
    const auto record = effectRecord (QuorvelFx::saturator, { { type, 1.0f }, { drive, 0.0f } });
    EXPECT_NEAR (smallSignalGain (1000.0, record), -1.00, 0.02);
}

TEST (Saturator, ToneTiltsAround1200Hz)
{
    struct Case { double hz; float tone; double low, high; };
    const Case cases[] = {
        { 10000.0, 100.0f, 5.2, 6.05 },  // highs doubled (less what the one-pole lets through)
        { 100.0, 100.0f, -6.05, -5.4 },  // lows halved
        { 100.0, -100.0f, 5.4, 6.05 },
    };
    for (const auto& c : cases)
    {
        const auto flat = effectRecord (QuorvelFx::saturator, { { type, 1.0f }, { drive, 0.0f } });
        auto tilted = flat;
        tilted.v[tone] = c.tone;
        // Subtracting the flat gain cancels the curve's own -1 dB, leaving the tilt alone. A
        // doubling is 6.02 dB, just inside the 6.05 limit.
        const double change = smallSignalGain (c.hz, tilted) - smallSignalGain (c.hz, flat);
        EXPECT_GT (change, c.low) << c.hz << " Hz, tone " << c.tone;
        EXPECT_LT (change, c.high) << c.hz << " Hz, tone " << c.tone;
    }
}

TEST (Saturator, CurvesPassZeroAndAnUnknownTypeFolds)
{
    for (int shape = 0; shape < 4; ++shape)
        EXPECT_NEAR (QuorvelFx::SaturatorState::curve (shape, 0.0), 0.0, 1e-15) << shape;
    EXPECT_NEAR (QuorvelFx::SaturatorState::curve (0, 10.0), 0.7545351473922902, 1e-15);
    // Shape numbers above and below the range both end in the fold curve, which turns 0.5 into sin
    // (0.6).
    EXPECT_DOUBLE_EQ (QuorvelFx::SaturatorState::curve (7, 0.5), std::sin (0.6));
    EXPECT_DOUBLE_EQ (QuorvelFx::SaturatorState::curve (-1, 0.5), std::sin (0.6));

    const auto input = stereoNoise (0.5, 2048);
    const auto fold = saturate (input, effectRecord (QuorvelFx::saturator, { { type, 3.0f } }));
    // The same rule through the whole stage: type 9 must give the very samples of type 3.
    const auto unknown = saturate (input, effectRecord (QuorvelFx::saturator, { { type, 9.0f } }));
    EXPECT_EQ (fold.left, unknown.left);
}

TEST (Saturator, LoudDriveStaysBoundedAndLosesItsDcOffset)
{
    // TUBE is asymmetric, so it makes DC; the 8 Hz block takes it out again.
    auto input = stereoSine (100.0, 1.0, (int) rate, rate);
    const auto out = saturate (input, effectRecord (QuorvelFx::saturator, { { type, 0.0f }, { drive, 30.0f } }));
    double mean = 0.0;
    // Half a second lets the DC block settle. The 22050 frames left hold exactly 50 cycles of 100
    // Hz, so the tone averages out and only an offset remains in the mean.
    for (int i = 22050; i < input.frames(); ++i)
        mean += out.left[(size_t) i];
    mean /= 22050.0;
    EXPECT_LT (std::abs (mean), 1e-3);
    EXPECT_LT (peakDb (out.left, 0, out.frames()), 6.0);
}
