// The onset envelope family: peak lists, attack starts, their spacing and
// thresholds, and the refusal of unusable input.

#include "analysis/Onset.h"
#include "support/SignalMakers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <vector>

using namespace QuorvelTempo;
using lumbrant::test::LoopSpec;

namespace
{
// Every 8th note of every bar except the very first sample of the loop: the
// envelope compares each frame with the one 6 ms before, so a hit at sample 0
// has no history to rise from.
const std::vector<int> eighthsAfterTheDownbeat = { 2, 4, 6, 8, 10, 12, 14 };
} // namespace

TEST (Onsets, clickLoopsGiveOneOnsetPerHit)
{
    struct Case { double bpm; int bars; double lateMs, swing; };
    const Case cases[] = {
        { 90.0, 1, 0.0, 0.0 },  { 124.0, 2, 0.0, 0.0 }, { 160.0, 4, 0.0, 0.0 },
        { 100.0, 2, 4.0, 0.0 }, { 140.0, 1, -3.0, 0.0 },
        { 110.0, 2, 0.0, 0.6 }, { 128.0, 4, 3.0, 0.5 },
    };
    for (const auto& c : cases)
    {
        LoopSpec shape;
        shape.bpm = c.bpm;
        shape.bars = c.bars;
        shape.lateMs = c.lateMs;
        shape.swing = c.swing;
        // Odd sixteenths carry the swing, so swung cases also get them.
        std::vector<int> slots = eighthsAfterTheDownbeat;
        if (c.swing > 0.0)
            slots.insert (slots.end(), { 3, 7, 11, 15 });
        const auto loop = lumbrant::test::clickLoop (shape, slots);

        std::vector<double> expected;
        for (int bar = 0; bar < shape.bars; ++bar)
            for (int slot : slots)
                expected.push_back (lumbrant::test::slotTime (shape, 16 * bar + slot));
        std::sort (expected.begin(), expected.end());

        SCOPED_TRACE (testing::Message() << c.bpm << " BPM, " << c.bars << " bars, late " << c.lateMs << ", swing " << c.swing);
        const OnsetList starts = onsetStarts (loop.data(), (int) loop.size(), shape.sampleRate);
        ASSERT_EQ (starts.size(), expected.size());
        for (size_t i = 0; i < starts.size(); ++i)
        {
            // Attack starts are read from 1.5 ms frames: within a frame of the hit.
            EXPECT_NEAR (starts[i].first, expected[i] - 0.0005, 0.001);
            EXPECT_GT (starts[i].second, 0.0);
        }

        const OnsetList peaks = onsetList (loop.data(), (int) loop.size(), shape.sampleRate);
        ASSERT_EQ (peaks.size(), expected.size());
        for (size_t i = 0; i < peaks.size(); ++i)
        {
            EXPECT_GE (peaks[i].first, starts[i].first);
            EXPECT_LT (peaks[i].first, expected[i] + 0.004);
        }
    }
}

TEST (Onsets, spacingAndThresholdsSeparateTheMembers)
{
    const double rate = 44100.0;
    struct Case { std::vector<double> times; std::vector<float> levels; size_t starts, peaks; };
    const Case cases[] = {
        { { 0.3, 0.33 }, { 0.8f, 0.8f }, 1, 1 },         // 30 ms apart: one onset in both
        { { 0.3, 0.35 }, { 0.8f, 0.8f }, 2, 1 },         // 50 ms: two attack starts, one peak
        { { 0.3, 0.6, 0.9 }, { 0.8f, 0.16f, 0.04f }, 2, 1 }, // 20 % and 5 % of the loudest
    };
    for (const auto& c : cases)
    {
        std::vector<float> signal ((size_t) rate, 0.0f);
        for (size_t i = 0; i < c.times.size(); ++i)
        {
            const auto click = lumbrant::test::clicksAt ({ c.times[i] }, 1.0, rate, c.levels[i]);
            for (size_t j = 0; j < signal.size(); ++j)
                signal[j] += click[j];
        }
        EXPECT_EQ (onsetStarts (signal.data(), (int) signal.size(), rate).size(), c.starts);
        EXPECT_EQ (onsetList (signal.data(), (int) signal.size(), rate).size(), c.peaks);
    }
}

TEST (Onsets, unusableInputGivesNoOnsets)
{
    LoopSpec shape;
    shape.bars = 2;
    const auto loop = lumbrant::test::clickLoop (shape, eighthsAfterTheDownbeat);
    const std::vector<float> silence (100000, 0.0f);
    const std::vector<float> notANumber (100000, std::numeric_limits<float>::quiet_NaN());

    struct Case { const float* data; int frames; double rate; };
    const Case cases[] = {
        { loop.data(), 16383, 44100.0 },                    // too short
        { loop.data(), (int) loop.size(), 7999.0 },         // rate too low
        { loop.data(), 20000, 1.0e6 },                      // fewer than 64 frames of 1.5 ms
        { silence.data(), (int) silence.size(), 44100.0 },  // silent
        { notANumber.data(), (int) notANumber.size(), 44100.0 },
        { nullptr, 100000, 44100.0 },
        { loop.data(), -5, 44100.0 },
    };
    for (const auto& c : cases)
    {
        EXPECT_TRUE (onsetStarts (c.data, c.frames, c.rate).empty()) << c.frames << " " << c.rate;
        EXPECT_TRUE (onsetList (c.data, c.frames, c.rate).empty()) << c.frames << " " << c.rate;
    }
}
