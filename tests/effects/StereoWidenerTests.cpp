/*
 * Judges the stereo widener by the mid and side energy of its output and by the four meters it
 * reports. A helper runs a signal through in blocks of 512, with a new state by default or with
 * one the caller keeps. Keeping it lets a case look inside the state or continue from where an
 * earlier signal left it. Cases about one control set MAGIC and often AUTO FIX to 0, so that added
 * side or a flipped channel does not blur the result.
 */
#include "effects/StereoWidener.h"
#include "support/EffectSignals.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace lumbrant::test;

namespace
{
constexpr double rate = 44100.0;
// Slot numbers into the record, so the order must follow the stereo table's rows.
enum Row { character, width, magic, bassHz, mix, autoFix, open, bassMono };

struct Widened
{
    StereoSignal out;
    // Index 0 is the correlation, 2 goes below 0 when the first limiter holds back the side, and 3
    // is 1 when AUTO FIX has flipped a channel.
    std::array<float, 4> meters;
};

// A state passed as keep must already be prepared; it is not prepared again here, so whatever
// earlier calls left in it carries on. The meters are read after the last block.
Widened widen (StereoSignal signal, const QuorvelFx::Params& record, QuorvelFx::StereoState* keep = nullptr)
{
    QuorvelFx::StereoState local;
    auto& stereo = keep != nullptr ? *keep : local;
    if (keep == nullptr)
        stereo.prepare (rate);
    inBlocks (signal, 512, [&] (float* l, float* r, int n) { stereo.process (l, r, n, record); });
    return { std::move (signal), stereo.meters() };
}

/** Energy of the side (L - R) / 2, or with sign +1 of the mid (L + R) / 2, over
    frames from..to - 1. */
double energyOf (const StereoSignal& s, int from, int to, double sign = -1.0)
{
    double e = 0.0;
    for (int i = from; i < to; ++i)
    {
        // The cast makes the sum run in double, so a small side is not lost to float rounding
        // between two nearly equal channels.
        const double v = 0.5 * ((double) s.left[(size_t) i] + sign * s.right[(size_t) i]);
        e += v * v;
    }
    return e;
}

double sideEnergy (const StereoSignal& s, int from, int to) { return energyOf (s, from, to); }
double midEnergy (const StereoSignal& s, int from, int to) { return energyOf (s, from, to, 1.0); }
} // namespace

TEST (StereoWidener, MixZeroGivesTheInputExactly)
{
    const auto input = stereoNoise (0.7, 20000);
    const auto w = widen (input, effectRecord (QuorvelFx::stereo, { { mix, 0.0f } }));
    // Exact equality also rules out any delay on the dry path.
    EXPECT_EQ (w.out.left, input.left);
    EXPECT_EQ (w.out.right, input.right);
}

TEST (StereoWidener, NeutralSettingsGiveTheInput)
{
    // WIDTH 100, OPEN 50: the lane's own side x 1; no pseudo side, no limiting.
    const auto input = stereoNoise (0.7, 8000, 3);
    const auto w = widen (input, effectRecord (QuorvelFx::stereo, { { magic, 0.0f }, { autoFix, 0.0f }, { open, 50.0f } }));
    for (int i = 0; i < input.frames(); ++i)
    {
        ASSERT_NEAR (w.out.left[(size_t) i], input.left[(size_t) i], 1e-6f) << i;
        ASSERT_NEAR (w.out.right[(size_t) i], input.right[(size_t) i], 1e-6f) << i;
    }
}

TEST (StereoWidener, MonoInputGainsSide)
{
    // The host's settings: WIDTH, MAGIC and AUTO FIX at 100.
    const auto input = stereoNoise (0.5, (int) rate, 5);
    auto mono = input;
    // With equal channels the input has no side at all, so all side energy measured below was made
    // by the stage. The limit of 0.01 puts it less than 20 dB under the mid.
    mono.right = mono.left;
    const auto w = widen (mono, effectRecord (QuorvelFx::stereo));
    EXPECT_GT (sideEnergy (w.out, 22050, w.out.frames()), 0.01 * midEnergy (w.out, 22050, w.out.frames()));
    EXPECT_LT (w.meters[0], 0.99f); // correlation
    EXPECT_GT (w.meters[0], 0.0f);
    EXPECT_LT (w.meters[2], 0.0f);  // the first limiter held the added side
}

TEST (StereoWidener, AutoFixFlipsALaneOutOfPhase)
{
    auto input = stereoNoise (0.5, (int) (0.6 * rate), 7);
    for (int i = 0; i < input.frames(); ++i)
        input.right[(size_t) i] = -input.left[(size_t) i];

    // With MAGIC 0 nothing is added, so a flipped right channel gives L = R.
    const auto fixed = widen (input, effectRecord (QuorvelFx::stereo, { { magic, 0.0f } }));
    EXPECT_EQ (fixed.meters[3], 1.0f);
    // Only the last 2205 frames, 50 ms, are measured, which gives AUTO FIX the time before them to
    // detect the phase and flip.
    const int tail = input.frames() - 2205;
    EXPECT_LT (sideEnergy (fixed.out, tail, input.frames()), 1e-3 * midEnergy (fixed.out, tail, input.frames()));
    EXPECT_GT (fixed.meters[0], 0.99f);

    // The same input with AUTO FIX off stays out of phase, which shows that the flip above came
    // from that control.
    const auto left = widen (input, effectRecord (QuorvelFx::stereo, { { magic, 0.0f }, { autoFix, 0.0f } }));
    EXPECT_EQ (left.meters[3], 0.0f);
    EXPECT_LT (left.meters[0], -0.99f);
}

TEST (StereoWidener, BassMonoTakesTheSideBelowTheBassFrequency)
{
    // The side high-pass is one Butterworth section at BASS HZ: 50 Hz under a
    // 120 Hz corner loses 15.3 dB, 30 Hz 24.1 dB (the lane's own side; the default OPEN scales both alike).
    struct Case { double hz, lossDb; };
    // The loss is 10 log10 (1 + (120 / f)^4). At 30 Hz the ratio is 4, so 1 + 256 gives 24.1 dB;
    // at 1000 Hz it is about 0.001 dB.
    const Case cases[] = { { 50.0, 15.33 }, { 30.0, 24.10 }, { 1000.0, 0.0 } };
    for (const auto& c : cases)
    {
        const auto input = stereoSine (c.hz, 0.5, (int) rate, rate, 0.0); // left only: mid and side alike
        auto side = [&] (float mono)
        {
            const auto w = widen (input, effectRecord (QuorvelFx::stereo, { { magic, 0.0f }, { autoFix, 0.0f },
                                                                            { bassMono, mono }, { bassHz, 120.0f } }));
            // Energy takes 10 log10, not 20. The first half second is left out so the high-pass
            // has settled.
            return 10.0 * std::log10 (sideEnergy (w.out, 22050, w.out.frames()));
        };
        EXPECT_NEAR (side (0.0f) - side (1.0f), c.lossDb, 0.1) << c.hz << " Hz";
    }
}

TEST (StereoWidener, CharacterChangeClearsTheAllPasses)
{
    QuorvelFx::StereoState stereo;
    stereo.prepare (rate);
    widen (stereoNoise (0.5, 4096), effectRecord (QuorvelFx::stereo), &stereo);
    EXPECT_EQ (stereo.character, 0);
    // The buffer must hold sound first, or finding zeros after the change would prove nothing.
    EXPECT_NE (stereo.allPasses[0].buffer[0], 0.0f);

    stereo.setCharacter (4);
    // Lengths are cut to whole samples: 2.9 ms is 127.89, so 127, and 13.1 ms is 577.71, so 577.
    EXPECT_EQ (stereo.allPasses[0].length, (int) (2.9 * 0.001 * rate));
    EXPECT_EQ (stereo.allPasses[3].length, (int) (13.1 * 0.001 * rate));
    EXPECT_EQ (stereo.characterHighPass, 350.0);
    for (const auto& ap : stereo.allPasses)
        for (float v : ap.buffer)
            ASSERT_EQ (v, 0.0f);
}

TEST (StereoWidener, SilenceKeepsTheMetersAndResetRestoresThem)
{
    QuorvelFx::StereoState stereo;
    stereo.prepare (rate);
    auto input = stereoNoise (0.5, 8192);
    input.right = input.left;
    const auto before = widen (input, effectRecord (QuorvelFx::stereo), &stereo).meters;
    // Runs on with the same state. The meters must match exactly, so silence has to hold them, not
    // let them drift back to their starting values.
    const auto after = widen (StereoSignal (2048), effectRecord (QuorvelFx::stereo), &stereo).meters;
    EXPECT_EQ (before, after);

    stereo.reset();
    EXPECT_EQ (stereo.meters(), (std::array<float, 4> { 1.0f, 0.0f, 0.0f, 0.0f }));
    // After a reset no character is selected; the first case of this kind above shows 0 once audio
    // has run with the default record.
    EXPECT_EQ (stereo.character, -1);
}

TEST (StereoWidener, HugeInputKeepsTheMetersFinite)
{
    // 1e19 squared overflows a float; the energies are kept in double.
    auto input = stereoNoise (1.0e19, 8192, 9);
    const auto w = widen (input, effectRecord (QuorvelFx::stereo));
    for (float m : w.meters)
        EXPECT_TRUE (std::isfinite (m));
    // Finite meters would not reveal an overflow in the audio path, so the output samples are
    // checked too.
    for (float v : w.out.left)
        ASSERT_TRUE (std::isfinite (v));
}
