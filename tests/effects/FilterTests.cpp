#include "effects/Filter.h"
#include "support/EffectSignals.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace lumbrant::test;

namespace
{
constexpr double rate = 44100.0;
enum Row { type, cutoff, reso, drive, mix };

/** Steady-state gain in dB of a 1 kHz sine through the filter at `record`. */
double gainAt1k (const QuorvelFx::Params& record)
{
    QuorvelFx::FilterState filter;
    filter.prepare (rate);
    auto signal = stereoSine (1000.0, 0.1, (int) rate, rate);
    inBlocks (signal, 512, [&] (float* l, float* r, int n) { filter.process (l, r, n, record); });
    const int from = signal.frames() / 2;
    return rmsDb (signal.left, from, signal.frames()) - gainToDb (0.1 / std::sqrt (2.0));
}
} // namespace

TEST (Filter, GainAtTheCutoffFollowsTheFormAndResonance)
{
    struct Case { float type, reso; double db; };
    const Case cases[] = {
        { 0, 0, -5.19 },   // LP 12, Q 0.55
        { 0, 100, 20.83 }, // LP 12, Q 11
        { 1, 0, -8.20 },   // LP 24: the Q 0.707 second stage adds -3.01 dB
        { 2, 0, -5.19 },   // HP 12
        { 4, 0, 0.0 },     // BAND is normalised to unity at its centre
    };
    for (const auto& c : cases)
    {
        const auto record = effectRecord (QuorvelFx::filter, { { type, c.type }, { cutoff, 1000.0f }, { reso, c.reso } });
        EXPECT_NEAR (gainAt1k (record), c.db, 0.03) << "type " << c.type << " reso " << c.reso;
    }
}

TEST (Filter, NotchRemovesItsCentre)
{
    const auto record = effectRecord (QuorvelFx::filter, { { type, 5.0f }, { cutoff, 1000.0f }, { reso, 0.0f } });
    EXPECT_LT (gainAt1k (record), -60.0);
}

TEST (Filter, CutoffIsLimitedAndStartsAtItsTargetAfterAClear)
{
    QuorvelFx::FilterState filter;
    filter.prepare (rate);
    StereoSignal block (64);
    filter.process (block.left.data(), block.right.data(), 64, effectRecord (QuorvelFx::filter, { { cutoff, 20000.0f } }));
    EXPECT_DOUBLE_EQ (filter.smoothedCutoff, 19845.0);

    // A new target glides (4 ms) ...
    filter.process (block.left.data(), block.right.data(), 64, effectRecord (QuorvelFx::filter, { { cutoff, 5.0f } }));
    EXPECT_GT (filter.smoothedCutoff, 5000.0);

    // ... but after a clear the first block starts at it.
    filter.reset();
    filter.process (block.left.data(), block.right.data(), 1, effectRecord (QuorvelFx::filter, { { cutoff, 5.0f } }));
    EXPECT_DOUBLE_EQ (filter.smoothedCutoff, 20.0);
}

TEST (Filter, MixZeroPassesTheInputWhileTheFilterRuns)
{
    QuorvelFx::FilterState filter;
    filter.prepare (rate);
    auto signal = stereoNoise (0.5, 4096);
    const auto input = signal;
    inBlocks (signal, 256, [&] (float* l, float* r, int n)
              { filter.process (l, r, n, effectRecord (QuorvelFx::filter, { { mix, 0.0f }, { cutoff, 500.0f } })); });
    EXPECT_EQ (signal.left, input.left);
    EXPECT_EQ (signal.right, input.right);
    EXPECT_NE (filter.memory[0], 0.0);
}

TEST (Filter, DriveStartsJustAboveZeroDecibels)
{
    auto run = [] (float driveDb)
    {
        QuorvelFx::FilterState filter;
        filter.prepare (rate);
        auto signal = stereoSine (200.0, 0.9, 2048, rate);
        filter.process (signal.left.data(), signal.right.data(), signal.frames(),
                        effectRecord (QuorvelFx::filter, { { drive, driveDb }, { cutoff, 20000.0f } }));
        return signal.left;
    };
    const auto clean = run (0.0f);
    EXPECT_NE (run (0.01f), clean); // g = 1.00115 already passes the soft clipper
    // Hard drive squashes the peaks: 18 dB into the clipper, then 1/sqrt g.
    EXPECT_LT (peakDb (run (18.0f), 1024, 2048), peakDb (clean, 1024, 2048) - 6.0);
}
