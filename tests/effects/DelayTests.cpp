#include "effects/Delay.h"
#include "support/EffectSignals.h"

#include <gtest/gtest.h>

#include <cmath>

#include <algorithm>
#include <limits>

using namespace lumbrant::test;

namespace
{
constexpr double rate = 44100.0;
namespace row
{
enum : int { sync, time, feedback, pingPong, lowCut, highCut, mix };
}

/** A record with open filters, so an echo keeps the shape of what went in. */
QuorvelFx::Params openDelay (std::initializer_list<std::pair<int, float>> rows)
{
    auto record = effectRecord (QuorvelFx::delay, { { row::lowCut, 20.0f }, { row::highCut, 20000.0f }, { row::mix, 100.0f } });
    for (const auto& [row, value] : rows)
        record.v[row] = value;
    return record;
}

StereoSignal delayed (StereoSignal signal, const QuorvelFx::Params& record, double bpm = 120.0)
{
    QuorvelFx::DelayState delay;
    delay.prepare (rate);
    inBlocks (signal, 512, [&] (float* l, float* r, int n) { delay.process (l, r, n, record, bpm); });
    return signal;
}

int loudestAfter (const std::vector<float>& x, int from)
{
    return (int) (std::max_element (x.begin() + from, x.end(), [] (float a, float b) { return std::abs (a) < std::abs (b); })
                  - x.begin());
}
} // namespace

TEST (Delay, EchoesLandWhereTheTimeSays)
{
    // A quarter note at 120 bpm is exactly 22050 samples; 375 ms is 16537.5, so
    // that echo is the same shape read half a sample later.
    const auto synced = delayed (stereoImpulse (40000), openDelay ({ { row::sync, 4.0f }, { row::feedback, 0.0f } }), 120.0);
    const auto free = delayed (stereoImpulse (40000), openDelay ({ { row::sync, 0.0f }, { row::time, 375.0f }, { row::feedback, 0.0f } }));
    EXPECT_EQ (loudestAfter (synced.left, 1), 22050);
    for (int i = 1; i < 22050; ++i)
        ASSERT_EQ (synced.left[(size_t) i], 0.0f) << i;
    for (int i = 1; i < 16537; ++i)
        ASSERT_EQ (free.left[(size_t) i], 0.0f) << i;

    for (int j = 0; j < 400; ++j)
    {
        const double halfWay = 0.5 * ((double) synced.left[(size_t) (22049 + j)] + synced.left[(size_t) (22050 + j)]);
        ASSERT_NEAR (free.left[(size_t) (16537 + j)], halfWay, 1e-7) << j;
    }
    EXPECT_GT (free.left[16537], 0.3f);

    // Feedback 0: one echo only; both channels alike.
    EXPECT_LT (peakDb (free.left, 33000, 33200), -100.0);
    EXPECT_EQ (free.left, free.right);
}

TEST (Delay, DelayTimeTable)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case { float sync, time; double bpm, seconds; };
    const Case cases[] = {
        { 0, 375, 120, 0.375 },
        { 0, 1, 120, 0.001 },
        { 4, 375, 120, 0.5 },
        { 3, 375, 100, 0.45 },  // 1/8 DOT
        { 6, 375, 40, 1.5 },    // 3 s halved once
        { 6, 375, 20, 2.0 },    // the tempo floor: 4 s, halved to exactly 2 s
        { 6, 375, 0, 2.0 },     // a host that reports no tempo gets the floor
        { 6, 375, nan, 2.0 },
        { 1, 375, 1.0e30, 1.5e-29 },
    };
    for (const auto& c : cases)
    {
        auto record = effectRecord (QuorvelFx::delay, { { row::sync, c.sync }, { row::time, c.time } });
        EXPECT_NEAR (QuorvelFx::DelayState::delaySeconds (record, c.bpm), c.seconds, 1e-12 + c.seconds * 1e-9)
            << "sync " << c.sync << " at " << c.bpm << " bpm";
    }

    // The shortest time is one sample's worth, not less.
    QuorvelFx::DelayState delay;
    delay.prepare (rate);
    StereoSignal block (16);
    delay.process (block.left.data(), block.right.data(), 16, openDelay ({ { row::sync, 1.0f } }), 1.0e30);
    EXPECT_DOUBLE_EQ (delay.smoothedDelay, 1.0);
}

TEST (Delay, PingPongAlternatesSides)
{
    // 100 ms echoes: the first only on the left, the second only on the right.
    const auto out = delayed (stereoImpulse (20000),
                              openDelay ({ { row::sync, 0.0f }, { row::time, 100.0f }, { row::feedback, 50.0f }, { row::pingPong, 1.0f } }));
    struct Echo { int from, to; bool left; };
    const Echo echoes[] = { { 4400, 4500, true }, { 8800, 8900, false }, { 13200, 13300, true } };
    for (const auto& e : echoes)
    {
        const auto& on = e.left ? out.left : out.right;
        const auto& off = e.left ? out.right : out.left;
        EXPECT_GT (peakDb (on, e.from, e.to), -30.0) << e.from;
        EXPECT_LT (peakDb (off, e.from, e.to), -100.0) << e.from;
    }
}

TEST (Delay, FullFeedbackOnLoudNoiseStaysBounded)
{
    // 30 s of noise at +12 dBFS into 95 % feedback: the soft limit holds the lines near +-3.
    QuorvelFx::DelayState delay;
    delay.prepare (rate);
    const auto record = openDelay ({ { row::sync, 0.0f }, { row::time, 50.0f }, { row::feedback, 95.0f } });
    auto noise = stereoNoise (4.0, 44100, 11);
    for (int second = 0; second < 30; ++second)
    {
        auto block = noise;
        inBlocks (block, 512, [&] (float* l, float* r, int n) { delay.process (l, r, n, record, 120.0); });
        for (int i = 0; i < block.frames(); ++i)
            ASSERT_LE (std::abs (block.left[(size_t) i]), 7.0f) << second;
    }
    for (float v : delay.lineLeft)
        ASSERT_LE (std::abs (v), 3.0f);
}

TEST (Delay, ResetClearsTheLines)
{
    // Noise over the whole line (more than 2.05 s), then a clear: whatever the
    // lines held, the next reads are silence.
    QuorvelFx::DelayState delay;
    delay.prepare (rate);
    const auto record = openDelay ({ { row::time, 5.0f }, { row::feedback, 90.0f } });
    auto noise = stereoNoise (0.5, 100000);
    inBlocks (noise, 512, [&] (float* l, float* r, int n) { delay.process (l, r, n, record, 120.0); });
    delay.reset();
    StereoSignal silence (100000);
    inBlocks (silence, 512, [&] (float* l, float* r, int n) { delay.process (l, r, n, record, 120.0); });
    EXPECT_EQ (peakDb (silence.left, 0, silence.frames()), -300.0);
    EXPECT_EQ (peakDb (silence.right, 0, silence.frames()), -300.0);
    EXPECT_EQ (delay.lineLength, (int) (2.05 * rate) + 16);

    // And an impulse after the clear echoes as from fresh lines.
    auto impulse = stereoImpulse (1000);
    delay.reset();
    delay.process (impulse.left.data(), impulse.right.data(), 1000, openDelay ({ { row::time, 5.0f }, { row::feedback, 0.0f } }), 120.0);
    const auto fresh = delayed (stereoImpulse (1000), openDelay ({ { row::time, 5.0f }, { row::feedback, 0.0f } }));
    EXPECT_EQ (impulse.left, fresh.left);
}
