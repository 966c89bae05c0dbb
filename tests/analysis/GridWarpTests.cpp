// Grid warp anchors and the drift measure between a loop and its render.

#include "analysis/GridWarp.h"
#include "support/SignalMakers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

using namespace QuorvelTempo;
using lumbrant::test::LoopSpec;

namespace
{
// Builds click loops whose hit times are known to the millisecond, sends them through
// buildGridWarp and compares the returned anchors with those times. An anchor holds its source and
// destination as shares of the loop, so two helpers turn them into seconds and sixteenth slots
// before anything is compared. An empty list stands both for a loop that needs no change and for
// refused input, so most tests include one slightly late hit and first assert that anchors came
// back. The last two tests cover displacementMs, which matches a loop with a render of it and
// reports a median and a worst distance in ms.
constexpr double rate = 44100.0;

struct Loop
{
    std::vector<float> audio;
    double sixteenth = 0.0; // seconds
    int bars = 1;
};

/** Clicks on the given sixteenth slots (fractions allowed) of a loop of bars at
    bpm, each moved by the matching entry of shiftsMs (missing entries: 0). */
Loop clickLoopAt (double bpm, int bars, const std::vector<double>& slots, const std::vector<double>& shiftsMs = {})
{
    Loop loop;
    loop.bars = bars;
    // A beat lasts 60 / bpm seconds and holds four sixteenths, hence 15 / bpm: 0.15 s at 100 BPM.
    loop.sixteenth = 15.0 / bpm;
    std::vector<double> times;
    for (size_t i = 0; i < slots.size(); ++i)
        times.push_back (slots[i] * loop.sixteenth + (i < shiftsMs.size() ? shiftsMs[i] : 0.0) / 1000.0);
    // A bar is four beats, 240 / bpm seconds, so one bar at 120 BPM gives 2 s or 88200 frames.
    loop.audio = lumbrant::test::clicksAt (times, bars * 240.0 / bpm, rate);
    return loop;
}

std::vector<WarpAnchor> warp (const Loop& loop, double swing, int mode)
{
    return buildGridWarp (loop.audio.data(), (int) loop.audio.size(), rate, loop.bars, swing, mode);
}

/** The slot an anchor's destination names, given the loop's slot count. */
double destinationSlot (const WarpAnchor& a, int bars) { return a.dst * 16.0 * bars; }

/** Source position of an anchor in seconds. */
double sourceSeconds (const WarpAnchor& a, const Loop& loop) { return a.src * (double) loop.audio.size() / rate; }
} // namespace

TEST (GridWarp, hitsOnTheGridNeedNoAnchors)
{
    for (double bpm : { 90.0, 124.0, 160.0 })
        for (int bars : { 1, 2, 4 })
        {
            LoopSpec shape;
            shape.bpm = bpm;
            shape.bars = bars;
            const auto audio = lumbrant::test::clickLoop (shape, { 0, 2, 4, 6, 8, 10, 12, 14 });
            EXPECT_TRUE (buildGridWarp (audio.data(), (int) audio.size(), rate, bars, 0.0, 1).empty())
                << bpm << " BPM, " << bars << " bars";
        }
}

TEST (GridWarp, displacedHitsAreAnchoredToTheirSlots)
{
    // The sixteenth shrinks from 167 ms at 90 BPM to 94 ms at 160, so a 7 ms delay is between 0.04
    // and 0.08 steps, well within reach of its slot in mode 1.
    struct Case { double bpm; int bars; };
    const Case cases[] = { { 90.0, 1 }, { 124.0, 2 }, { 160.0, 4 } };
    for (const auto& c : cases)
    {
        // 8th notes; in every bar the second one comes 7 ms late and the fourth 5 ms early.
        std::vector<double> slots, shifts;
        for (int bar = 0; bar < c.bars; ++bar)
            for (int k = 0; k < 8; ++k)
            {
                slots.push_back (16.0 * bar + 2.0 * k);
                // With two slots per 8th note, k = 1 is slot 2 and k = 3 is slot 6 of the bar, the
                // two slots looked for at the end of the test.
                shifts.push_back (k == 1 ? 7.0 : k == 3 ? -5.0 : 0.0);
            }
        const Loop loop = clickLoopAt (c.bpm, c.bars, slots, shifts);
        SCOPED_TRACE (testing::Message() << c.bpm << " BPM, " << c.bars << " bars");

        const auto anchors = warp (loop, 0.0, 1);
        ASSERT_FALSE (anchors.empty());
        std::vector<int> anchoredSlots;
        for (const auto& a : anchors)
        {
            const double slot = destinationSlot (a, c.bars);
            EXPECT_NEAR (slot, std::round (slot), 1e-9); // on a sixteenth
            const int s = (int) std::lround (slot);
            anchoredSlots.push_back (s);
            // Comparing doubles for equality works here because the slots are small whole numbers.
            // A slot without a hit yields slots.size(), which the next assertion stops before
            // shifts is read out of range.
            const size_t hit = (size_t) (std::find (slots.begin(), slots.end(), (double) s) - slots.begin());
            ASSERT_LT (hit, slots.size()) << "anchor on an empty slot " << s;
            // The source point is the hit itself (attack starts read up to a frame early).
            EXPECT_NEAR (sourceSeconds (a, loop), s * loop.sixteenth + shifts[hit] / 1000.0, 0.0012);
        }
        EXPECT_TRUE (std::is_sorted (anchors.begin(), anchors.end(), [] (auto& x, auto& y) { return x.src < y.src; }));
        // The loop above judges only the anchors that were returned. This one makes sure that
        // neither displaced hit was left out in any bar; hits already on the grid may go without
        // an anchor.
        for (int bar = 0; bar < c.bars; ++bar)
            for (int displaced : { 2, 6 })
                EXPECT_NE (std::find (anchoredSlots.begin(), anchoredSlots.end(), 16 * bar + displaced), anchoredSlots.end())
                    << "slot " << 16 * bar + displaced;
    }
}

TEST (GridWarp, theModesDifferInHowFarAHitMaySitFromItsSixteenth)
{
    // 8th notes at 100 BPM, the second 6 ms late, plus a hit 0.3 steps after slot 5.
    const Loop loop = clickLoopAt (100.0, 1, { 0, 2, 4, 5.3, 6, 8, 10, 12, 14 }, { 0, 6.0 });
    // A step is 150 ms at 100 BPM, so this hit lies at 795 ms, 45 ms after slot 5: beyond the 37.5
    // ms of mode 1 and within the 60 ms of mode 4.
    const double offGridSeconds = 5.3 * loop.sixteenth;

    // True only if slot 5 is a destination and its source is the off-grid hit. The first anchor
    // found for slot 5 decides.
    const auto hasSlot5 = [&] (const std::vector<WarpAnchor>& anchors)
    {
        for (const auto& a : anchors)
            if (std::abs (destinationSlot (a, 1) - 5.0) < 1e-9)
                return std::abs (sourceSeconds (a, loop) - offGridSeconds) < 0.0015;
        return false;
    };
    const auto normal = warp (loop, 0.0, 1);
    const auto percussive = warp (loop, 0.0, 4);
    // Without this, an empty list would pass the slot 5 check for mode 1. The 8th note that is 6
    // ms late gives both modes something to anchor.
    ASSERT_FALSE (normal.empty());
    ASSERT_FALSE (percussive.empty());
    EXPECT_FALSE (hasSlot5 (normal));   // 0.25 steps at most
    EXPECT_TRUE (hasSlot5 (percussive)); // 0.4 steps at most
}

TEST (GridWarp, swingMovesTheOddDestinations)
{
    // Every sixteenth at 100 BPM, the odd ones 0.19 steps late, slot 4 6 ms late.
    std::vector<double> slots, shifts;
    for (int k = 0; k < 16; ++k)
    {
        // Swing 0.5 puts an odd slot 0.48 x 0.5 = 0.24 steps late. The hits are at 0.192, so they
        // already swing but still need to move by 0.048 steps, about 7 ms.
        slots.push_back (k + (k % 2 == 1 ? 0.192 : 0.0));
        shifts.push_back (k == 4 ? 6.0 : 0.0);
    }
    const Loop loop = clickLoopAt (100.0, 1, slots, shifts);
    const auto anchors = warp (loop, 0.5, 1);
    ASSERT_FALSE (anchors.empty());
    // The loop asserts nothing when no anchor starts at the hit near slot 3, so the flag keeps
    // that case from passing unnoticed.
    bool sawSlot3 = false;
    for (const auto& a : anchors)
        if (std::abs (sourceSeconds (a, loop) - 3.192 * loop.sixteenth) < 0.002)
        {
            // The swung place itself is the destination, not the whole slot: 3.24 / 16 = 0.2025 of
            // the bar.
            EXPECT_NEAR (a.dst, (3 + 0.24) / 16.0, 1e-12);
            sawSlot3 = true;
        }
    EXPECT_TRUE (sawSlot3);
}

TEST (GridWarp, aTripletFeelKeepsOnlyEvenSlots)
{
    // 8th notes at 100 BPM (the second 6 ms late), three hits 0.7 steps after
    // an 8th note, and two on odd sixteenths.
    const Loop loop = clickLoopAt (100.0, 1, { 0, 2, 4, 6, 8, 10, 12, 14, 2.7, 6.7, 10.7, 13, 15 }, { 0, 6.0 });
    const auto anchors = warp (loop, 0.0, 1);
    ASSERT_FALSE (anchors.empty());
    // A beat's last triplet falls at 2.67 steps, close to the hits at 2.7, 6.7 and 10.7. Once that
    // feel is found, even the hits exactly on slots 13 and 15 must not become anchors.
    for (const auto& a : anchors)
    {
        const long slot = std::lround (destinationSlot (a, 1));
        EXPECT_EQ (slot % 2, 0) << "odd slot " << slot;
    }
}

TEST (GridWarp, unusableInputGivesNoAnchors)
{
    std::vector<double> slots;
    for (int k = 0; k < 8; ++k)
        slots.push_back (2.0 * k);
    const Loop loop = clickLoopAt (120.0, 1, slots, { 0, 7.0 });
    // Proves that the plain loop is accepted, so the rows below that alter one of its arguments
    // are refused for that argument alone.
    ASSERT_FALSE (warp (loop, 0.0, 1).empty());
    // The first hit is 7 ms late, so there is something to correct; three hits are simply too few
    // to act on.
    const Loop threeHits = clickLoopAt (120.0, 1, { 2, 6, 10 }, { 7.0 });
    const std::vector<float> silence (88200, 0.0f);
    const std::vector<float> notANumber (88200, std::numeric_limits<float>::quiet_NaN());

    struct Case { const float* data; int frames; double rate; int bars, mode; };
    const Case cases[] = {
        { loop.audio.data(), 16383, rate, 1, 1 },
        { loop.audio.data(), (int) loop.audio.size(), 7999.0, 1, 1 },
        { loop.audio.data(), (int) loop.audio.size(), rate, 0, 1 },
        { loop.audio.data(), (int) loop.audio.size(), rate, 1, 5 },
        { loop.audio.data(), (int) loop.audio.size(), rate, 1, -1 },
        { threeHits.audio.data(), (int) threeHits.audio.size(), rate, 1, 1 },
        { silence.data(), (int) silence.size(), rate, 1, 1 },
        { notANumber.data(), (int) notANumber.size(), rate, 1, 1 },
        { loop.audio.data(), (int) loop.audio.size(), 1.0e12, 1, 1 },
        { nullptr, 88200, rate, 1, 1 },
    };
    for (const auto& c : cases)
        EXPECT_TRUE (buildGridWarp (c.data, c.frames, c.rate, c.bars, 0.0, c.mode).empty())
            << c.frames << " frames, rate " << c.rate << ", bars " << c.bars << ", mode " << c.mode;

    // Every mode copes with the loop without fault.
    for (int mode = 0; mode <= 4; ++mode)
        for (const auto& a : warp (loop, 0.3, mode))
        {
            // Destinations are a half-open share of the loop, since 1.0 would be its start again.
            // A mode that returns no anchors passes as well.
            EXPECT_GE (a.dst, 0.0);
            EXPECT_LT (a.dst, 1.0);
        }
}

TEST (Displacement, aRenderIsCorrelatedWithItsTimeScaledSource)
{
    LoopSpec source;
    source.bpm = 120.0;
    source.bars = 2;
    const auto original = lumbrant::test::kickHatLoop (source);

    // A render 10 ms late (rotated), and one made at another tempo: the hits of
    // the same pattern, nearer together.
    std::vector<float> late (original.size());
    // 10 ms is 441 frames. The last 441 frames wrap round to the front, so the late render stays a
    // full loop of the same length.
    const size_t shift = (size_t) (0.010 * rate);
    for (size_t i = 0; i < original.size(); ++i)
        late[(i + shift) % original.size()] = original[i];
    LoopSpec faster = source;
    faster.bpm = 128.0;
    const auto retimed = lumbrant::test::kickHatLoop (faster);

    struct Case { const std::vector<float>* render; double median, worst; };
    // A late render counts as positive. The one at 128 BPM lasts 3.75 s against 4 s, yet its
    // median is 0 because the source is scaled to the render's length before they are matched.
    const Case cases[] = { { &original, 0.0, 0.0 }, { &late, 10.0, 10.0 }, { &retimed, 0.0, 1.5 } };
    for (const auto& c : cases)
    {
        // Neither value can be left at -1 by a successful call: the checks below would fail.
        double median = -1.0, worst = -1.0;
        ASSERT_TRUE (displacementMs (original.data(), (int) original.size(), c.render->data(), (int) c.render->size(),
                                     rate, median, worst, 60));
        EXPECT_NEAR (median, c.median, 1.1);
        EXPECT_LE (worst, c.worst + 1.1);
        EXPECT_GE (worst, std::abs (median));
    }
}

TEST (Displacement, unusableInputFailsWithZeroes)
{
    LoopSpec shape;
    shape.bars = 2;
    const auto loop = lumbrant::test::kickHatLoop (shape);
    const std::vector<float> silence (loop.size(), 0.0f);
    struct Case { const float* render; int frames; double rate; };
    // At 44100 Hz, 30000 frames are only 680 hops of 1 ms.
    const Case cases[] = {
        { loop.data(), 8191, rate },
        { loop.data(), (int) loop.size(), 7999.0 },
        { silence.data(), (int) silence.size(), rate },
        { loop.data(), 30000, rate }, // under 1500 hops of 1 ms
        { nullptr, (int) loop.size(), rate },
    };
    for (const auto& c : cases)
    {
        // Starting from 5 shows that a refusal writes the zeroes itself instead of leaving the
        // caller's values.
        double median = 5.0, worst = 5.0;
        // The silent render is matched with silence, the other rows with the real loop, so in
        // those only the render side is at fault.
        EXPECT_FALSE (displacementMs (c.render == silence.data() ? silence.data() : loop.data(), (int) loop.size(),
                                      c.render, c.frames, c.rate, median, worst, 60));
        EXPECT_EQ (median, 0.0);
        EXPECT_EQ (worst, 0.0);
    }
}
