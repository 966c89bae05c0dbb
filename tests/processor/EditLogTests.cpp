// The edit log: the region rule, each logged operation, the slip shift, appending
// to the log and the replay with its re-pointing of snapshots, clipboard, re-chop
// source and gesture bases.

#include "processor/EditLog.h"
#include "support/EditFixtures.h"
#include "support/PlaybackRig.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

using namespace lumbrant::test;

namespace
{
using Op = QuorvelAudioProcessor::SampleChannel::EditOp;
// Operands that are not finite, for the case tables: a range treats them as 0 or clamps them,
// while a logged op that carries one returns its input.
const double notANumber = std::numeric_limits<double>::quiet_NaN();
const double infinity = std::numeric_limits<double>::infinity();

// Builds an op by hand. What c means depends on the code t: a gain in dB for 5, the destination
// for the paste 2, a signed shift for the move 7 and the slip 6, all but the gain as fractions of
// the length. The default src of -1 names no stage.
Op makeOp (int t, double a = 0.0, double b = 0.0, double c = 0.0, int src = -1, SampleBuffer clip = nullptr)
{
    Op op;
    op.t = t;
    op.a = a;
    op.b = b;
    op.c = c;
    op.src = src;
    op.clip = std::move (clip);
    return op;
}

/** Stereo, sample i of channel c = (i + 1) / 1000, negative on the right. */
SampleBuffer countingSample (int frames)
{
    // Within a channel no two samples are equal and none is zero, so a copy from a wrong index
    // shows and a zero can only come from an edit. The sign tells the channels apart.
    return makeSample (2, frames, [] (int c, int i) { return (c == 0 ? 1.0f : -1.0f) * (float) (i + 1) / 1000.0f; });
}
} // namespace

//==============================================================================
TEST (EditLog, EditRangeCoversAtLeastOneSampleInsideTheBuffer)
{
    struct Case
    {
        double a, b;
        // The expected range is half-open: 25 to 50 covers samples 25 to 49.
        int frames, start, end;
    };
    // The fractions are scaled in double and cut down to a whole sample. 0.7f is slightly less
    // than 0.7, so 44100 frames give 30869.9995 and the start is 30869; rounding the product to
    // float first would give 30870.
    const Case cases[] = {
        { 0.25, 0.5, 100, 25, 50 },
        { 0.5, 0.25, 100, 25, 50 },           // either order
        { 0.3, 0.3, 100, 30, 31 },            // lo = hi still covers one sample
        { 1.0, 1.0, 100, 99, 100 },           // the very end covers the last sample
        { -0.5, 2.0, 100, 0, 100 },           // clamped to the buffer
        { 0.999, 1.0, 10, 9, 10 },
        { notANumber, 0.5, 100, 0, 50 },             // a NaN counts as 0
        { -infinity, infinity, 100, 0, 100 },
        { 0.0, 0.0, 1, 0, 1 },
        { 0.5, 0.7, 0, 0, 0 },                // no frames: nothing
        { 0.5, 0.7, -5, 0, 0 },
        { (double) 0.7f, 1.0, 44100, 30869, 44100 }, // in double precision: 30869.9995
    };
    for (const auto& c : cases)
    {
        // Neither output is ever expected to be -7, so a call that leaves one unwritten fails,
        // also for the buffers without frames, where both must become 0.
        int start = -7, end = -7;
        editRange (c.a, c.b, c.frames, start, end);
        EXPECT_EQ (start, c.start) << c.a << " " << c.b << " of " << c.frames;
        EXPECT_EQ (end, c.end) << c.a << " " << c.b << " of " << c.frames;
    }

    // A move rounds to the nearest sample instead.
    const Case moves[] = {
        { (double) 0.7f, 1.0, 44100, 30870, 44100 },
        { 0.004, 0.006, 100, 0, 1 },
        { 0.25, 0.25, 100, 25, 26 },
        { 1.0, 1.0, 100, 99, 100 },
    };
    // The same 30869.9995 that editRange cuts to 30869 becomes 30870 here. With 100 frames, 0.004
    // and 0.006 give 0.4 and 0.6, which round to 0 and 1, so the range is sample 0 alone.
    for (const auto& c : moves)
    {
        int start = -7, end = -7;
        moveRange (c.a, c.b, c.frames, start, end);
        EXPECT_EQ (start, c.start) << c.a << " " << c.b;
        EXPECT_EQ (end, c.end) << c.a << " " << c.b;
    }
}

TEST (EditLog, OpsThatCannotBeCarriedOutReturnTheirInput)
{
    // Each input fails one condition: quiet peaks at 5.0e-5, under the level that normalize still
    // raises, tiny has too few frames to move, single is one frame long and noChannels has frames
    // but nothing to hold them.
    const auto audio = countingSample (200);
    const auto quiet = constantSample (200, 5.0e-5f);
    const auto tiny = countingSample (3);
    const auto single = countingSample (1);
    const auto noChannels = std::make_shared<const juce::AudioBuffer<float>> (0, 200);
    const auto clip = constantSample (10, 0.5f);

    struct Case
    {
        const char* what;
        Op op;
        SampleBuffer current, stage;
    };
    // The results are compared as pointers, so a refused op has to hand back the very buffer it
    // was given and not an equal copy. With no input, that is null.
    const Case cases[] = {
        { "no input", makeOp (1, 0.0, 1.0), nullptr, nullptr },
        { "one frame", makeOp (1, 0.0, 1.0), single, nullptr },
        { "no channels", makeOp (1, 0.0, 1.0), noChannels, nullptr },
        { "code 0", makeOp (0, 0.0, 1.0), audio, nullptr },
        { "code 11", makeOp (11, 0.0, 1.0), audio, nullptr },
        { "NaN region", makeOp (1, notANumber, 0.5), audio, nullptr },
        { "infinite gain", makeOp (5, 0.0, 1.0, infinity), audio, nullptr },
        { "NaN slip", makeOp (6, 0.0, 0.0, notANumber), audio, nullptr },
        { "paste without stage or clip", makeOp (2, 0.0, 0.5, 0.5), audio, nullptr },
        { "paste of an empty clip", makeOp (2, 0.0, 0.5, 0.5, -1, std::make_shared<juce::AudioBuffer<float>> (2, 0)),
          audio, nullptr },
        { "normalize below the floor", makeOp (4, 0.0, 1.0), quiet, nullptr },
        { "move of three frames", makeOp (7, 0.0, 0.5, 0.25), tiny, nullptr },
        { "flip (the re-chop keeps its input)", makeOp (8), audio, audio },
        { "mix without clip", makeOp (10, 0.0, 1.0), audio, nullptr },
    };
    for (const auto& c : cases)
        EXPECT_EQ (applyLoggedOp (c.op, c.current, audio, c.stage, 2), c.current) << c.what;

    // Revert gives the base, or the input when there is none.
    EXPECT_EQ (applyLoggedOp (makeOp (9), audio, clip, nullptr, 1), clip);
    EXPECT_EQ (applyLoggedOp (makeOp (9), audio, nullptr, nullptr, 1), audio);
}

// Both regions are samples 25 to 49, the reverse with its ends given in the other order. Mirroring
// inside the region reads sample 25 + 49 - i, the 74 - i below: 25 takes the value of 49, and 49
// that of 25.
TEST (EditLog, ClearAndReverseChangeExactlyTheRegion)
{
    const auto in = countingSample (100);
    const auto cleared = applyLoggedOp (makeOp (1, 0.25, 0.5), in, nullptr, nullptr, 1);
    const auto reversed = applyLoggedOp (makeOp (3, 0.5, 0.25), in, nullptr, nullptr, 1);
    ASSERT_NE (cleared, in);
    ASSERT_NE (reversed, in);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 100; ++i)
        {
            const bool inside = i >= 25 && i < 50;
            EXPECT_EQ (cleared->getSample (c, i), inside ? 0.0f : in->getSample (c, i)) << i;
            EXPECT_EQ (reversed->getSample (c, i), in->getSample (c, inside ? 74 - i : i)) << i;
        }
    EXPECT_EQ (in->getSample (0, 30), 0.031f) << "the input is never written";
}

TEST (EditLog, RegionGainRampsItsEdgesAndSilencesAtMinusSixty)
{
    struct Case
    {
        double db;
        // The dB value is held to at most 18, so 40 dB gives the same factor 10^(18/20) as 18 dB.
        // At -60 and below the factor is exactly 0 and not 0.001, while -59 still gives 10^-2.95.
        float gain; // reached 64 samples into the region
    };
    const Case cases[] = {
        { 0.0, 1.0f }, { 6.0, std::pow (10.0f, 0.3f) }, { -12.0, std::pow (10.0f, -0.6f) },
        { 18.0, std::pow (10.0f, 0.9f) }, { 40.0, std::pow (10.0f, 0.9f) }, { -59.0, std::pow (10.0f, -2.95f) },
        { -60.0, 0.0f }, { -200.0, 0.0f },
    };
    // The input is level, so each output sample divided by 0.5 is the gain that was applied there.
    const auto in = constantSample (1000, 0.5f);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.db);
        // The whole buffer ramps too: its first and last samples keep their level.
        struct Region
        {
            double a, b;
            int start, end;
        };
        // Both regions are much longer than two ramps of 64 samples, so their middle has the full
        // gain.
        for (const auto& [a, b, start, end] : { Region { 0.1, 0.6, 100, 600 }, Region { 0.0, 1.0, 0, 1000 } })
        {
            const auto out = applyLoggedOp (makeOp (5, a, b, c.db), in, nullptr, nullptr, 1);
            for (int ch = 0; ch < 2; ++ch)
            {
                // The ramp factor is 0 on the first and the last sample of the region, which
                // leaves no step against the audio outside it, even when the region is silenced.
                EXPECT_EQ (out->getSample (ch, start), 0.5f);
                EXPECT_EQ (out->getSample (ch, end - 1), 0.5f);
                // Sample j is scaled by 1 + (G - 1) x its ramp factor.
                const auto ramped = [&c] (float factor) { return 0.5f * (1.0f + (c.gain - 1.0f) * factor); };
                // Halfway up the ramp only half of the change is applied: with -60 dB the factor
                // is 1 + (0 - 1) x 0.5, so 0.5 becomes 0.25.
                EXPECT_FLOAT_EQ (out->getSample (ch, start + 32), ramped (0.5f));
                EXPECT_FLOAT_EQ (out->getSample (ch, start + 64), ramped (1.0f));
                EXPECT_FLOAT_EQ (out->getSample (ch, (start + end) / 2), ramped (1.0f));
                // The tolerance is relative to the expected level. The added 1.0e-9 keeps it above
                // zero when the gain is 0.
                EXPECT_NEAR (out->getSample (ch, start + 64), 0.5f * c.gain, 1.0e-4f * 0.5f * c.gain + 1.0e-9f);
                // The region that starts at 0 has no sample before it to check.
                if (start > 0)
                    EXPECT_EQ (out->getSample (ch, start - 1), 0.5f);
            }
        }
    }
    // A one-sample region keeps its level.
    const auto one = applyLoggedOp (makeOp (5, 0.5, 0.5, -60.0), in, nullptr, nullptr, 1);
    // The single sample is both the first and the last of its region, so its ramp factor is 0 and
    // even -60 dB does not touch it.
    EXPECT_EQ (one->getSample (0, 500), 0.5f);
}

// Normalize aims at a peak of 0.891 by scaling with 0.891 / peak, and never by more than 16. A
// peak of 0.01 would need 89.1 and gets 16, so it ends at 0.16; a peak of 2.0 is scaled by 0.4455.
TEST (EditLog, NormalizeReachesItsPeakWithinItsLimits)
{
    struct Case
    {
        const char* what;
        float level;   // of the whole input
        double a, b;
        float gain;    // applied where no ramp reaches
        // Only a region that leaves part of the buffer out is ramped. With the whole buffer there
        // is no audio beside it to join, so its first and last samples get the full gain too.
        bool ramps;
    };
    const Case cases[] = {
        { "whole buffer: one gain, no ramps", 0.25f, 0.0, 1.0, 0.891f / 0.25f, false },
        { "part of the buffer: edge ramps", 0.25f, 0.2, 0.8, 0.891f / 0.25f, true },
        { "quiet audio: at most 16", 0.01f, 0.0, 1.0, 16.0f, false },
        { "just above the floor", 1.0e-4f, 0.0, 1.0, 16.0f, false },
        { "loud audio is brought down", 2.0f, 0.0, 1.0, 0.891f / 2.0f, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto in = constantSample (1000, c.level);
        const auto out = applyLoggedOp (makeOp (4, c.a, c.b), in, nullptr, nullptr, 1);
        ASSERT_NE (out, in);
        // The region's bounds in samples, as the op works them out for 1000 frames: 0.2 and 0.8
        // give 200 and 800.
        const int s = (int) (c.a * 1000), e = (int) (c.b * 1000);
        EXPECT_EQ (out->getSample (1, s), c.ramps ? c.level : c.level * c.gain);
        // These ramps are 96 samples long, against 64 for the gain op. At 48 half of the change is
        // in: a level of 0.25 with gain 3.564 gives 0.25 x (1 + 2.564 x 0.5), about 0.57.
        EXPECT_FLOAT_EQ (out->getSample (1, s + 48), c.ramps ? c.level * (1.0f + (c.gain - 1.0f) * 0.5f) : c.level * c.gain);
        EXPECT_FLOAT_EQ (out->getSample (1, s + 96), c.level * c.gain);
        EXPECT_EQ (out->getSample (1, e - 1), c.ramps ? c.level : c.level * c.gain);
    }
}

TEST (EditLog, PastePlacesAResampledOrStagedPiece)
{
    const auto in = constantSample (100, 0.25f);
    // With values equal to their index, the output shows which position of the source was read,
    // fractions included.
    const auto ramp3 = makeSample (1, 3, [] (int, int i) { return (float) i; }); // mono 0, 1, 2
    const auto stage = makeSample (1, 200, [] (int, int i) { return (float) i; });

    struct Case
    {
        const char* what;
        Op op;
        SampleBuffer stage;
        int dest;
        std::vector<float> written; // on both channels from dest on
    };
    // A stored clip is stretched to the region's length in the target: 3 samples over 5 are read
    // in steps of (3 - 1) / (5 - 1) = 0.5. A stage is not stretched, and its own length sets the
    // region: 0.1 to 0.12 of 200 frames is samples 20 to 23, four of them, where the 100-frame
    // target would give two. The stage also wins over a clip stored in the same op.
    const Case cases[] = {
        { "clip stretched to 5 samples", makeOp (2, 0.0, 0.05, 0.5, -1, ramp3), nullptr, 50, { 0.0f, 0.5f, 1.0f, 1.5f, 2.0f } },
        { "one sample: the clip's first", makeOp (2, 0.5, 0.5, 0.1, -1, ramp3), nullptr, 10, { 0.0f } },
        { "cut at the buffer's end", makeOp (2, 0.0, 0.05, 0.98, -1, ramp3), nullptr, 98, { 0.0f, 0.5f } },
        { "read from the stage at its own length", makeOp (2, 0.1, 0.12, 0.3, 0, ramp3), stage, 30, { 20.0f, 21.0f, 22.0f, 23.0f } },
        { "destination clamped to the last sample", makeOp (2, 0.1, 0.12, 5.0, 0), stage, 99, { 20.0f } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto out = applyLoggedOp (c.op, in, nullptr, c.stage, 1);
        ASSERT_NE (out, in);
        for (int ch = 0; ch < 2; ++ch)
        {
            for (size_t k = 0; k < c.written.size(); ++k)
                EXPECT_FLOAT_EQ (out->getSample (ch, c.dest + (int) k), c.written[k]) << k;
            const int after = c.dest + (int) c.written.size();
            // Two of the cases write up to the buffer's last sample and have nothing after the
            // piece.
            if (after < 100)
                EXPECT_EQ (out->getSample (ch, after), 0.25f) << "no more than the piece is written";
            EXPECT_EQ (out->getSample (ch, c.dest - 1), 0.25f);
        }
    }
}

TEST (EditLog, MoveAndMixUseTheirRamps)
{
    // The move reads from this untouched input, so the piece is whole even where its old and new
    // places overlap.
    const auto in = countingSample (100);
    struct Case
    {
        // c is a shift from where the region stands, not a position: 0.5 of 100 frames moves the
        // start from 10 to 60. A shift of 1.0 would reach 110 and is held at 90, the last place
        // where ten samples fit; -1.0 is held at 0.
        double c;
        int dest;
    };
    // Region [10, 20), ramps of 5 samples; the destination stays inside the buffer.
    const Case cases[] = { { 0.5, 60 }, { 1.0, 90 }, { -1.0, 0 }, { 0.05, 15 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.c);
        const auto out = applyLoggedOp (makeOp (7, 0.1, 0.2, c.c), in, nullptr, nullptr, 1);
        for (int i = 0; i < 100; ++i)
        {
            const int j = i - c.dest;
            // The source is silenced first and the piece written after it, so the piece wins where
            // they overlap: with the destination at 15, samples 10 to 14 are silent and 15 to 24
            // hold the piece. It replaces what was there without mixing, so the ramps start from
            // silence.
            float expected = i >= 10 && i < 20 ? 0.0f : in->getSample (0, i);
            if (j >= 0 && j < 10)
                expected = in->getSample (0, 10 + j) * editRampFactor (j, 10, 5);
            EXPECT_EQ (out->getSample (0, i), expected) << i;
        }
    }

    // A mono piece is stretched over the region and added to both channels.
    const auto silence = constantSample (256, 0.0f);
    // A piece of ones stays at 1 however it is stretched, and the target is silent, so the output
    // is the ramp itself.
    const auto piece = makeSample (1, 7, [] (int, int) { return 1.0f; });
    const auto mixed = applyLoggedOp (makeOp (10, 0.0, 1.0, 0.0, -1, piece), silence, nullptr, nullptr, 1);
    for (int ch = 0; ch < 2; ++ch)
    {
        EXPECT_EQ (mixed->getSample (ch, 0), 0.0f);
        EXPECT_FLOAT_EQ (mixed->getSample (ch, 32), 0.5f);
        EXPECT_FLOAT_EQ (mixed->getSample (ch, 128), 1.0f);
        EXPECT_EQ (mixed->getSample (ch, 255), 0.0f);
    }
}

TEST (EditLog, SlipShiftsWithOrWithoutWrap)
{
    const auto in = countingSample (100);
    struct Case
    {
        int n;
        bool wrap;
        int shift;   // out[i] = in[i - shift] where that exists
        bool silent; // nothing survives
    };
    // A wrapped shift is taken modulo the length: -10 becomes 90, 110 becomes 10 and -250 becomes
    // 50. Without wrap, a shift of a whole length or more leaves nothing.
    const Case cases[] = {
        { 10, true, 10, false }, { -10, true, 90, false }, { 110, true, 10, false }, { -250, true, 50, false },
        { 0, false, 0, false }, { 10, false, 10, false }, { -10, false, -10, false },
        { 100, false, 0, true }, { -100, false, 0, true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.n) + (c.wrap ? " wrap" : ""));
        const auto out = slipBuffer (*in, c.n, c.wrap);
        ASSERT_EQ (out->getNumSamples(), 100);
        for (int i = 0; i < 100; ++i)
        {
            // Silence is what the gap of an unwrapped slip must hold; the branches below replace
            // it only where a source sample exists.
            float expected = 0.0f;
            if (! c.silent && c.wrap)
                expected = in->getSample (1, (i - c.shift + 100) % 100);
            else if (! c.silent && i - c.shift >= 0 && i - c.shift < 100)
            {
                // The first 48 moved samples fade in.
                const int j = i - std::max (c.shift, 0);
                // The fade counts from the first moved sample, not from the buffer's start. With a
                // shift of 10, sample 34 is source sample 24 at 24/48, half its level. A shift of
                // 0 without wrap is faded as well.
                expected = in->getSample (1, i - c.shift) * (j < 48 ? (float) j / 48.0f : 1.0f);
            }
            EXPECT_EQ (out->getSample (1, i), expected) << i;
        }
    }

    // The gap is silent on every channel even where the new buffer's memory held
    // something else: a buffer of the same size filled and freed just before.
    for (const int n : { 37, -37, 100, -100 })
    {
        SCOPED_TRACE (n);
        {
            juce::AudioBuffer<float> garbage (2, 100);
            for (int ch = 0; ch < 2; ++ch)
                juce::FloatVectorOperations::fill (garbage.getWritePointer (ch), 7.0f, 100);
        }
        const auto out = slipBuffer (*in, n, false);
        // A slip to the right leaves its gap at the start and one to the left at the end: 37 gives
        // samples 0 to 36, -37 gives 63 to 99, and a shift of the whole length gives everything.
        const int gapStart = n > 0 ? 0 : std::max (0, 100 + n);
        const int gapLength = std::min (100, std::abs (n));
        for (int ch = 0; ch < 2; ++ch)
        {
            EXPECT_EQ (out->getMagnitude (ch, gapStart, gapLength), 0.0f) << ch;
            // The magnitude cannot tell 0 from -0. Multiplying the negative right channel by 0
            // would give -0, so the sign shows that the gap was cleared and not scaled.
            EXPECT_FALSE (std::signbit (out->getSample (ch, gapStart))) << ch;
        }
    }

    // Op 6 slips by its fraction of the length, clamped to a whole length, never wrapping.
    EXPECT_EQ (applyLoggedOp (makeOp (6, 0.0, 0.0, 0.1), in, nullptr, nullptr, 1)->getSample (0, 58), 0.049f);
    // A fraction of 7.0 is held to one whole length, which moves every sample out of the buffer.
    // With wrap it would have come back to the start unchanged.
    const auto gone = applyLoggedOp (makeOp (6, 0.0, 0.0, 7.0), in, nullptr, nullptr, 1);
    EXPECT_EQ (gone->getMagnitude (0, 100), 0.0f);
}

//==============================================================================
TEST (EditLog, LogEditDropsTheOpsBeyondActive)
{
    // Stage k of a log is the audio after its first k ops, and stage 0 is the base. The lane's
    // active is the number of ops in force, so it is also the number of the stage that is heard.
    Lane lane;
    for (int i = 0; i < 4; ++i)
        logEdit (lane, makeOp (1, 0.1 * i, 0.2));
    EXPECT_EQ (lane.active, 4);

    struct Case
    {
        int active, clipCount, expectedClipCount;
    };
    // The clipboard's stage is forgotten once it lies beyond the new log.
    const Case cases[] = { { 2, 3, -1 }, { 2, 2, 2 }, { 1, 0, 0 }, { 4, 4, 4 } };
    // With 2 of 4 ops active, the next edit drops ops 3 and 4 and becomes op 3 itself. A clipboard
    // taken from the old stage 3 would now point at different audio, so its number becomes -1;
    // stage 2 and those before it are unchanged and may still be named.
    for (const auto& c : cases)
    {
        // Each case works on its own copy, because logEdit cuts the log it is given.
        Lane l = lane;
        l.active = c.active;
        l.clipCount = c.clipCount;
        l.clipboard.setSize (1, 10);
        logEdit (l, makeOp (3, 0.0, 1.0));
        EXPECT_EQ ((int) l.editLog.size(), c.active + 1);
        EXPECT_EQ (l.active, c.active + 1);
        EXPECT_EQ (l.editLog.back().t, 3);
        EXPECT_EQ (l.clipCount, c.expectedClipCount);
        EXPECT_EQ (l.clipboard.getNumSamples(), 10) << "the clipboard's audio stays";
    }
}

TEST (EditLog, ReplayReadsStagesAndClipsByTheSourceRules)
{
    const auto base = countingSample (100);
    // A level clip keeps its value when it is stretched, so 0.75 at the destination can only mean
    // the stored clip.
    const auto clip = constantSample (10, 0.75f);

    struct Case
    {
        const char* what;
        int src;
        float expected; // at the paste destination, sample 80 on the left
    };
    // Op 0 reverses everything; op 1 pastes [0.1, 0.2) at 0.8.
    const Case cases[] = {
        { "stage 0: the unreversed base", 0, 0.011f },
        { "stage 1: the reversed audio", 1, 0.090f },
        { "a later stage: the stored clip", 2, 0.75f },
        { "no stage: the stored clip", -1, 0.75f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        Lane lane;
        logEdit (lane, makeOp (3, 0.0, 1.0));
        logEdit (lane, makeOp (2, 0.1, 0.2, 0.8, c.src, clip));
        replayEdits (lane, base);
        ASSERT_NE (lane.current, nullptr);
        EXPECT_FLOAT_EQ (lane.current->getSample (0, 80), c.expected);
    }
}

TEST (EditLog, NoStageIsLouderThanTheBoundOfItsLog)
{
    // The restore refuses edited audio louder than loudestStage: the bound must
    // hold for every stage a log really makes, or a user's own edits would be
    // refused. Each log is replayed from a base of known peak, stage by stage.
    const auto base = noiseSample (2, 6000, 11);
    const double basePeak = base->getMagnitude (0, base->getNumSamples());
    // The clip peaks at 3.0, so pasted or mixed audio can be louder than the gains in the log
    // alone would explain.
    const auto loudClip = makeSample (1, 300, [] (int, int i) { return i % 2 == 0 ? 3.0f : -3.0f; });
    struct Case
    {
        const char* what;
        std::vector<Op> log;
    };
    // Each log raises the level in a way that the last op alone does not show. Three gains of 18
    // dB overlap between 0.3 and 0.4 and multiply there to 10^2.7, about 500 times; the paste
    // brings back stage 1 from before the cut of 20 dB.
    const Case cases[] = {
        { "gain steps stacked on overlapping regions",
          { makeOp (5, 0.0, 1.0, 18.0), makeOp (5, 0.2, 0.6, 18.0), makeOp (5, 0.3, 0.4, 18.0) } },
        { "a quiet region normalised, then raised",
          { makeOp (5, 0.0, 0.5, -20.0), makeOp (4, 0.1, 0.3), makeOp (5, 0.1, 0.3, 6.0) } },
        { "a paste from a louder earlier stage",
          { makeOp (5, 0.0, 0.5, 12.0), makeOp (5, 0.0, 0.5, -20.0), makeOp (2, 0.0, 0.5, 0.5, 1) } },
        { "mixes of a loud piece on top of each other",
          { makeOp (10, 0.0, 1.0, 0.0, -1, loudClip), makeOp (10, 0.25, 0.5, 0.0, -1, loudClip),
            makeOp (5, 0.0, 1.0, 3.0) } },
        { "a revert after gains, then a re-chop of a loud stage",
          { makeOp (5, 0.0, 1.0, 18.0), makeOp (9), makeOp (8, 0.0, 0.0, 0.0, 1), makeOp (5, 0.0, 1.0, 6.0) } },
        { "an unknown code, then a paste of a stored loud clip",
          { makeOp (11, 0.0, 1.0, 18.0), makeOp (2, 0.0, 0.1, 0.9, -1, loudClip), makeOp (5, 0.8, 1.0, 18.0) } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        std::vector<SampleBuffer> stages { base };
        double loudest = basePeak;
        for (size_t i = 0; i < c.log.size(); ++i)
        {
            const int src = c.log[i].src;
            // Op i may read stages 0 to i, the last of them being its own input. Any other number
            // counts as no stage.
            const auto stage = src >= 0 && (size_t) src <= i ? stages[(size_t) src] : nullptr;
            stages.push_back (applyLoggedOp (c.log[i], stages.back(), base, stage, 1));
            // The peak is kept over all stages because the last need not be the loudest: after the
            // revert, stage 4 has only 6 dB of gain where stage 1 had 18.
            loudest = std::max (loudest, (double) stages.back()->getMagnitude (0, stages.back()->getNumSamples()));
        }
        EXPECT_GT (loudest, basePeak); // each log makes something louder than its base
        EXPECT_LE (loudest, loudestStage (c.log, basePeak));
    }
}

TEST (EditLog, ReplaySlipsTheBaseOnlyWithoutASlipOpAndRevertsToTheBaseItself)
{
    const auto base = countingSample (100);
    struct Case
    {
        const char* what;
        std::vector<Op> ops;
        float slip;
        bool noWrap;
        float expected; // left sample 0 of the result
    };
    // A slip of 0.1 is 10 samples: with wrap sample 0 takes the base's sample 90, 0.091, and
    // without wrap it lies in the silent gap. A slip of 1.0e-7 or one that is not a number leaves
    // the base as it is, so sample 0 stays 0.001.
    const Case cases[] = {
        { "no ops, slip 0.1 with wrap", {}, 0.1f, false, 0.091f },
        { "no ops, slip 0.1 without wrap", {}, 0.1f, true, 0.0f },
        { "a slip op: the lane's slip is its result", { makeOp (6, 0, 0, 0.2) }, 0.1f, false, 0.0f },
        { "negligible slip", {}, 1.0e-7f, false, 0.001f },
        { "revert gives the unslipped base", { makeOp (1, 0.0, 1.0), makeOp (9) }, 0.1f, false, 0.001f },
        { "a slip that is not a number", {}, std::numeric_limits<float>::quiet_NaN(), false, 0.001f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        Lane lane;
        for (const auto& op : c.ops)
            logEdit (lane, op);
        lane.slip = c.slip;
        lane.slipNoWrap = c.noWrap;
        replayEdits (lane, base);
        EXPECT_FLOAT_EQ (lane.current->getSample (0, 0), c.expected);
    }

    // Op 9 hands back the base pointer itself.
    Lane lane;
    // The gain makes a new buffer first, so the revert has to return to the base and cannot pass
    // merely by keeping its input.
    logEdit (lane, makeOp (5, 0.0, 1.0, -6.0));
    logEdit (lane, makeOp (9));
    replayEdits (lane, base);
    EXPECT_EQ (lane.current, base);
}

TEST (EditLog, ReplayRepointsHistoriesClipboardFlipAndGestures)
{
    const auto base = countingSample (1000);
    Lane lane;
    logEdit (lane, makeOp (5, 0.0, 0.5, -6.0));   // stage 1
    logEdit (lane, makeOp (8, 0, 0, 0, 1));       // stage 2: a re-chop of stage 1
    logEdit (lane, makeOp (1, 0.5, 1.0));         // stage 3
    logEdit (lane, makeOp (7, 0.1, 0.2, 0.3));    // stage 4
    // Only the gain and the re-chop are in force. Stages 3 and 4 must still be worked out, because
    // the redo entries and the clipboard refer to them.
    lane.active = 2;
    // The last number of each entry is the stage it stands for. The buffers are left null for the
    // replay to fill in.
    lane.undoSnapshots = { { nullptr, {}, 0.0f, 1, 0 }, { nullptr, {}, 0.0f, 2, 1 } };
    lane.redoSnapshots = { { nullptr, {}, 0.0f, 3, 4 }, { nullptr, {}, 0.0f, 4, 9 } };
    // The clipboard is described by its stage and two fractions, in either order: 0.5 and 0.25 of
    // 1000 frames are samples 250 to 499.
    lane.clipCount = 3;
    lane.clipA = 0.5;
    lane.clipB = 0.25;
    lane.flipSrc = 1;
    // Both gesture bases start out set, so the null checks further down show that the replay
    // cleared them.
    lane.gestureBase = base;
    lane.moveBase = base;

    int peak = 0;
    replayEdits (lane, base, &peak);

    // Every stage as a plain replay that keeps them all gives it.
    std::vector<SampleBuffer> stages { base };
    for (const auto& op : lane.editLog)
        stages.push_back (applyLoggedOp (op, stages.back(), base, op.src >= 0 ? stages[(size_t) op.src] : nullptr, 1));

    EXPECT_EQ (lane.active, 2);
    ASSERT_NE (lane.current, nullptr);
    EXPECT_TRUE (sameAudio (*lane.current, *stages[2]));
    // The last redo entry names stage 9 of a log with four ops, and is held at the last stage, 4.
    const int expectedStages[] = { 0, 1, 4, 4 };
    const std::vector<Lane::EditSnapshot>* histories[] = { &lane.undoSnapshots, &lane.redoSnapshots };
    for (int k = 0; k < 4; ++k)
    {
        // k / 2 picks the undo or the redo history and k % 2 the entry in it.
        const auto& entry = (*histories[k / 2])[(size_t) k % 2];
        ASSERT_NE (entry.buffer, nullptr) << k;
        EXPECT_TRUE (sameAudio (*entry.buffer, *stages[(size_t) expectedStages[k]])) << k;
    }
    // Stage 0 is shared with the base and not copied.
    EXPECT_EQ (lane.undoSnapshots[0].buffer, base);

    // The clipboard is [250, 500) of stage 3.
    ASSERT_EQ (lane.clipboard.getNumSamples(), 250);
    EXPECT_EQ (lane.clipboard.getSample (0, 0), stages[3]->getSample (0, 250));
    EXPECT_EQ (lane.clipboard.getSample (1, 249), stages[3]->getSample (1, 499));

    // The re-chop in force goes on from the stage it re-chopped.
    ASSERT_NE (lane.flipSource, nullptr);
    EXPECT_TRUE (sameAudio (*lane.flipSource, *stages[1]));
    // The result has to be the same buffer as the current audio, not merely an equal one.
    EXPECT_EQ (lane.flipResult, lane.current);

    // Not at the log's end: no gesture can go on.
    EXPECT_EQ (lane.gestureBase, nullptr);
    EXPECT_EQ (lane.moveBase, nullptr);
    // Base and four ops make five stages, so the replay never holds more than each stage once.
    EXPECT_LE (peak, 5);

    // At the log's end after a move: the move goes on from the audio before it.
    lane.active = 4;
    replayEdits (lane, base);
    ASSERT_NE (lane.moveBase, nullptr);
    EXPECT_TRUE (sameAudio (*lane.moveBase, *stages[3]));
    EXPECT_EQ (lane.gestureBase, nullptr);
    // The re-chop is no longer the last op in force, so there is none to go on from.
    EXPECT_EQ (lane.flipSource, nullptr);

    // After a slip, the slip gesture goes on; an empty clipboard stage is forgotten.
    logEdit (lane, makeOp (6, 0.0, 0.0, 0.1));
    // Set after logEdit, which would itself forget a clipboard stage beyond the log. The log now
    // has five ops, so the replay finds no stage 9 and empties the clipboard.
    lane.clipCount = 9;
    replayEdits (lane, base);
    ASSERT_NE (lane.gestureBase, nullptr);
    EXPECT_TRUE (sameAudio (*lane.gestureBase, *stages[4]));
    EXPECT_EQ (lane.moveBase, nullptr);
    EXPECT_EQ (lane.clipboard.getNumChannels(), 0);
    EXPECT_EQ (lane.clipboard.getNumSamples(), 0);
}

TEST (EditLog, ReplayKeepsEditsAtTheirFractionsOfANewLength)
{
    Lane lane;
    logEdit (lane, makeOp (1, 0.25, 0.5));
    replayEdits (lane, constantSample (1000, 0.5f));
    EXPECT_EQ (lane.current->getSample (0, 250), 0.0f);

    // The same log on a base of another length (a loop rendered for a new tempo).
    const auto longer = constantSample (1200, 0.5f);
    // Ops keep fractions and not sample numbers, so 0.25 to 0.5 is samples 250 to 499 of the first
    // base and 300 to 599 of this one. The checks sit on both sides of each edge.
    replayEdits (lane, longer);
    ASSERT_EQ (lane.current->getNumSamples(), 1200);
    EXPECT_EQ (lane.current->getSample (1, 299), 0.5f);
    EXPECT_EQ (lane.current->getSample (1, 300), 0.0f);
    EXPECT_EQ (lane.current->getSample (1, 599), 0.0f);
    EXPECT_EQ (lane.current->getSample (1, 600), 0.5f);

    // A null base changes nothing.
    const auto before = lane.current;
    replayEdits (lane, nullptr);
    EXPECT_EQ (lane.current, before);
}

TEST (EditLog, LongReplayHoldsOnlyTheStagesReferredToLater)
{
    // 200 gain presses, clears, reverses and normalises with one undo step, then
    // a paste from stage 50: only the base, stage 50, the input and the output are
    // ever alive, and the result is that of a replay that keeps every stage.
    const auto base = countingSample (4000);
    Lane lane;
    // The last of the seven kinds has a gain that is not a number, so it returns its input and two
    // stages share one buffer.
    const Op kinds[] = { makeOp (5, 0.2, 0.4, 1.0), makeOp (5, 0.2, 0.4, -1.0), makeOp (1, 0.7, 0.71),
                         makeOp (3, 0.1, 0.9), makeOp (4, 0.3, 0.6), makeOp (4, 0.0, 1.0), makeOp (5, 0.5, 0.5, notANumber) };
    for (int i = 0; i < 200; ++i)
        logEdit (lane, kinds[i % 7]);
    // Stage 50 is needed again only here, after 150 further ops, so the replay has to look ahead
    // in the log before it lets a stage go.
    logEdit (lane, makeOp (2, 0.0, 0.1, 0.9, 50));
    lane.undoSnapshots = { { nullptr, {}, 0.0f, 1, 0 } };

    int peak = 0;
    replayEdits (lane, base, &peak);
    EXPECT_LE (peak, 4);
    // The lower bound shows that the count is real: the base, an op's input and its output are
    // already three.
    EXPECT_GE (peak, 3);

    std::vector<SampleBuffer> stages { base };
    for (const auto& op : lane.editLog)
        stages.push_back (applyLoggedOp (op, stages.back(), base, op.src >= 0 ? stages[(size_t) op.src] : nullptr, 1));
    // This reference keeps all the stages, so equal audio shows that no stage was let go while a
    // later op still needed it.
    EXPECT_TRUE (sameAudio (*lane.current, *stages.back()));
    EXPECT_EQ (lane.undoSnapshots[0].buffer, base);
}
