/*
 * Runs generated stereo signals through a compressor state and compares the output peaks and the
 * two meters with the static gain curve, which is also tested directly without audio. A helper
 * prepares a fresh state for each signal, processes it in place in blocks of 512 and reads the
 * meters after the last block, so they describe the end of the signal. The state has to be
 * prepared with the sample rate before it processes.
 */
#include "effects/Compressor.h"
#include "support/EffectSignals.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace lumbrant::test;

namespace
{
constexpr double rate = 44100.0;
// These are row indices into the record, counted from thresh = 0 to scHpf = 7, so their order has
// to match the effect's own rows.
enum Row { thresh, ratio, attack, release, knee, makeup, mix, scHpf };

struct Result
{
    StereoSignal out;
    float gainReduction, level;
};

// Takes the signal by value because processing overwrites it; callers keep their input for
// comparison.
Result compress (StereoSignal signal, const QuorvelFx::Params& record)
{
    QuorvelFx::CompressorState comp;
    comp.prepare (rate);
    inBlocks (signal, 512, [&] (float* l, float* r, int n) { comp.process (l, r, n, record); });
    return { std::move (signal), comp.gainReductionDb(), comp.levelDb() };
}

double dbToGain (double db) { return std::pow (10.0, db / 20.0); }
} // namespace

TEST (Compressor, FastAttackSitsOnTheStaticCurve)
{
    // 1 kHz peaking at -6 dBFS is 12 dB over a -18 dB threshold; 4:1 leaves 3 dB of
    // it, so the peaks come out at -15 dBFS with 9 dB of reduction.
    const auto record = effectRecord (QuorvelFx::compressor, { { thresh, -18.0f }, { ratio, 4.0f }, { knee, 0.0f },
                                                               { attack, 0.1f }, { release, 1000.0f } });
    const auto r = compress (stereoSine (1000.0, dbToGain (-6.0), (int) rate, rate), record);
    // Measures the second half of the one-second signal, after the attack has settled. The long
    // release keeps the gain from recovering between peaks, so the result can be held against the
    // static curve.
    EXPECT_NEAR (peakDb (r.out.left, 22050, 44100), -15.0, 0.15);
    EXPECT_NEAR (r.gainReduction, -9.0f, 0.15f);
    EXPECT_NEAR (r.level, -6.0f, 0.1f);
}

TEST (Compressor, SoftKneeAtTheThreshold)
{
    // Half way into a 12 dB knee at 4:1: (1/4 - 1) x 6^2 / 24 = -1.125 dB.
    EXPECT_DOUBLE_EQ (QuorvelFx::CompressorState::targetGain (-18.0, -18.0, 4.0, 12.0), -1.125);
    const auto record = effectRecord (QuorvelFx::compressor, { { thresh, -18.0f }, { ratio, 4.0f }, { knee, 12.0f },
                                                               { attack, 0.1f }, { release, 1000.0f } });
    // The sine peaks exactly at the threshold, so the detector has to reach the true peak to
    // arrive at the middle of the knee.
    const auto r = compress (stereoSine (1000.0, dbToGain (-18.0), (int) rate, rate), record);
    EXPECT_NEAR (r.gainReduction, -1.125f, 0.05f);
}

TEST (Compressor, StaticCurveTable)
{
    struct Case { double level, threshold, ratio, knee, gain; };
    // Above the knee the gain is (1/ratio - 1) x overshoot: -6 over -18 is 12 dB, times -0.75
    // gives -9. At the top edge of the 12 dB knee both forms agree: 6 x -0.75 and -0.75 x 12^2 /
    // 24 are -4.5.
    const Case cases[] = {
        { -30.0, -18.0, 4.0, 0.0, 0.0 },      // below: untouched
        { -18.0, -18.0, 4.0, 0.0, 0.0 },      // hard knee at the threshold
        { -6.0, -18.0, 4.0, 0.0, -9.0 },
        { -17.0, -18.0, 4.0, 0.01, -0.75 },   // a knee of 0.01 dB counts as hard
        { -12.0, -18.0, 4.0, 12.0, -4.5 },    // at the knee's top edge the curves meet
        { -6.0, -18.0, 1.0, 12.0, 0.0 },      // 1:1 never reduces
    };
    for (const auto& c : cases)
        EXPECT_NEAR (QuorvelFx::CompressorState::targetGain (c.level, c.threshold, c.ratio, c.knee), c.gain, 1e-12)
            << c.level << " dB into " << c.knee << " dB knee";
}

TEST (Compressor, RatioOneLeavesTheSignalButMetersTheDetector)
{
    const auto input = stereoNoise (0.9, 8192);
    const auto r = compress (input, effectRecord (QuorvelFx::compressor, { { ratio, 1.0f }, { thresh, -60.0f } }));
    // Compared sample for sample: at 1:1 the gain has to be exactly 1, even with the noise far
    // above the -60 dB threshold.
    EXPECT_EQ (r.out.left, input.left);
    EXPECT_EQ (r.out.right, input.right);
    EXPECT_EQ (r.gainReduction, 0.0f);
    EXPECT_GT (r.level, -3.0f);
}

TEST (Compressor, DetectorHighPassIgnoresSubBass)
{
    auto reduction = [] (float hpf)
    {
        return compress (stereoSine (20.0, dbToGain (-6.0), (int) rate, rate),
                         effectRecord (QuorvelFx::compressor, { { scHpf, hpf }, { thresh, -18.0f }, { knee, 0.0f } }))
            .gainReduction;
    };
    EXPECT_LT (reduction (20.0f), -3.0f);
    // The sine peaks 12 dB over the threshold, so the high-pass has to take off at least that
    // much. With the hard knee, anything at or below the threshold gives exactly 0.
    EXPECT_EQ (reduction (400.0f), 0.0f);
}

TEST (Compressor, MetersOfAnEmptyBlockAndAfterAClear)
{
    QuorvelFx::CompressorState comp;
    comp.prepare (rate);
    EXPECT_EQ (comp.levelDb(), -100.0f);
    // One frame is allocated so the data pointers are valid, while the block length passed is 0.
    StereoSignal empty (1);
    comp.process (empty.left.data(), empty.right.data(), 0, effectRecord (QuorvelFx::compressor));
    EXPECT_EQ (comp.gainReductionDb(), 0.0f);
    // An empty block still updates the level meter: it falls to about -180, whereas -100 marks a
    // state that has processed nothing since prepare or reset.
    EXPECT_NEAR (comp.levelDb(), -180.0f, 1e-3f);
    comp.reset();
    EXPECT_EQ (comp.levelDb(), -100.0f);
}
