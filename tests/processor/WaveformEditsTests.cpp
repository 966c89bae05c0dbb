// The waveform commands: what each editWaveform code does to the audio, the
// clipboard and the histories, and that its logged op replays to the very same
// samples; slip nudges and region moves as one op each; gain steps sharing one
// undo step; mixing and copying between lanes; and the input they refuse.

#include "processor/EditLog.h"
#include "processor/PluginProcessor.h"
#include "support/EditFixtures.h"
#include "support/PlaybackRig.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

using namespace lumbrant::test;

namespace
{
constexpr double rate = 44100.0;
constexpr int frames = 1000;
using Type = QuorvelAudioProcessor::WaveEditType;
using Buffer = juce::AudioBuffer<float>;
const float notANumber = std::numeric_limits<float>::quiet_NaN();

struct WaveformEdits : ::testing::Test
{
    std::unique_ptr<QuorvelAudioProcessor> processor = processorWithIdleWorker();
    QuorvelAudioProcessor& p = *processor;

    QuorvelAudioProcessor::SampleChannel& lane (int index) { return p.lanes[(size_t) index]; }

    /** The lane's log replayed from its base gives exactly the audio it plays. */
    void expectReplayGivesCurrent (int index)
    {
        // Replays into a copy of the lane, so the live lane is left alone and the two results can
        // be compared. This catches a command whose audio and logged op disagree.
        auto copy = lane (index);
        replayEdits (copy, copy.unedited);
        ASSERT_NE (copy.current, nullptr);
        EXPECT_TRUE (sameAudio (*copy.current, *lane (index).current)) << "lane " << index;
    }
};

/** Sample i of channel 0 of a buffer. */
float at (const Buffer& b, int i)
{
    return b.getSample (0, i);
}
} // namespace

//==============================================================================
TEST_F (WaveformEdits, EachCommandChangesItsRegionAndReplaysExactly)
{
    using Check = std::function<void (const Buffer& before, const Buffer& after, const QuorvelAudioProcessor::SampleChannel&)>;
    // One row: the command's type and arguments, whether it should be taken, the undo steps it
    // should leave, and a check of the result. a and b bound the region; c is the paste position.
    // Refused rows have a null check, which the loop must skip, since calling an empty
    // std::function throws.
    struct Case
    {
        const char* what;
        int type;
        float a, b, c;
        bool took;
        size_t snapshots;
        Check check;
    };
    // Each case starts from a fresh lane whose clipboard holds samples 100..299.
    const Case cases[] = {
        { "split", Type::split, 0.4f, 0.4f, 0.0f, true, 1,
          [] (const Buffer&, const Buffer&, const auto& l) { EXPECT_EQ (l.cuts, std::vector<float> { 0.4f }); } },
        { "copy", Type::copy, 0.5f, 0.6f, 0.0f, true, 0,
          [] (const Buffer& before, const Buffer&, const auto& l)
          {
              ASSERT_EQ (l.clipboard.getNumSamples(), 100);
              EXPECT_EQ (l.clipboard.getSample (0, 0), at (before, 500));
          } },
        { "cut", Type::cut, 0.5f, 0.6f, 0.0f, true, 1,
          [] (const Buffer& before, const Buffer& after, const auto& l)
          {
              // Cut silences 500..599 in place: nothing after it moves up, so sample 600 stays at
              // 600, and the removed samples go to the clipboard.
              EXPECT_EQ (at (after, 499), at (before, 499));
              EXPECT_EQ (after.getMagnitude (500, 100), 0.0f);
              EXPECT_EQ (at (after, 600), at (before, 600));
              EXPECT_EQ (l.clipboard.getSample (0, 99), at (before, 599));
          } },
        { "paste near the end is cut at the end", Type::paste, 0.0f, 1.0f, 0.875f, true, 1,
          [] (const Buffer& before, const Buffer& after, const auto&)
          {
              // The paste starts at 0.875, sample 875, with room for 125 samples. The clipboard
              // holds 200, so the last 75 are dropped rather than lengthening the audio.
              EXPECT_EQ (after.getNumSamples(), frames) << "never longer";
              EXPECT_EQ (at (after, 874), at (before, 874));
              for (int j = 0; j < 125; ++j)
                  ASSERT_EQ (at (after, 875 + j), at (before, 100 + j));
          } },
        { "duplicate lands after the selection", Type::duplicate, 0.2f, 0.4f, 0.0f, true, 1,
          [] (const Buffer& before, const Buffer& after, const auto& l)
          {
              // Samples 200..399 overwrite 400..599; they are not inserted, so sample 600 keeps
              // its place. A selection that ends at 1.0 leaves no room after it, which is why the
              // next row is refused.
              for (int j = 0; j < 200; ++j)
                  ASSERT_EQ (at (after, 400 + j), at (before, 200 + j));
              EXPECT_EQ (at (after, 600), at (before, 600));
              EXPECT_EQ (l.clipboard.getNumSamples(), 200);
          } },
        { "duplicate at the end", Type::duplicate, 0.8f, 1.0f, 0.0f, false, 0, nullptr },
        { "delete", Type::remove, 0.0f, 0.5f, 0.0f, true, 1,
          [] (const Buffer& before, const Buffer& after, const auto&)
          {
              // Delete leaves silence and keeps the length, so the second half does not slide
              // forward.
              EXPECT_EQ (after.getMagnitude (0, 500), 0.0f);
              EXPECT_EQ (at (after, 500), at (before, 500));
          } },
        { "reverse", Type::reverse, 0.2f, 0.1f, 0.0f, true, 1,
          [] (const Buffer& before, const Buffer& after, const auto&)
          {
              // The row gives its bounds backwards, 0.2 then 0.1; they are put in order as
              // 100..199, and sample 100 takes the value of 199.
              for (int j = 0; j < 100; ++j)
                  ASSERT_EQ (at (after, 100 + j), at (before, 199 - j));
          } },
        { "normalize", Type::normalize, 0.0f, 1.0f, 0.0f, true, 1,
          [] (const Buffer&, const Buffer& after, const auto&)
          { EXPECT_NEAR (std::max (after.getMagnitude (0, 0, frames), after.getMagnitude (1, 0, frames)), 0.891f, 1e-6f); } },
        { "revert", Type::revert, 0.0f, 0.0f, 0.0f, true, 1,
          [] (const Buffer&, const Buffer&, const auto& l) { EXPECT_EQ (l.current, l.unedited); } },
        { "a code below 0", -1, 0.0f, 1.0f, 0.0f, false, 0, nullptr },
        { "a code above 8", 9, 0.0f, 1.0f, 0.0f, false, 0, nullptr },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // A new processor for each row, since leftover clipboards or undo steps would spoil the
        // counts.
        auto rig = processorWithIdleWorker();
        auto& q = *rig;
        const auto original = noiseSample (2, frames, 11);
        loadLane (q, 0, original, rate, false);
        // Fills the clipboard for the paste row. Copy takes no undo step, so the counts below
        // start from zero.
        ASSERT_TRUE (q.editWaveform (0, Type::copy, 0.1f, 0.3f, 0.0f));

        EXPECT_EQ (q.editWaveform (0, c.type, c.a, c.b, c.c), c.took);
        const auto& l = q.lanes[0];
        EXPECT_EQ (l.undoSnapshots.size(), c.snapshots);
        if (! c.took)
        {
            EXPECT_EQ (l.current, original) << "a refusal leaves the very buffer";
            continue;
        }
        c.check (*original, *l.current, l);
        // The copy row changes no audio, so its replay has to yield the unedited audio, which is
        // still what plays.
        auto copy = l;
        replayEdits (copy, copy.unedited);
        EXPECT_TRUE (sameAudio (*copy.current, *l.current)) << "the logged op gives the same samples";
        if (c.snapshots > 0)
        {
            ASSERT_TRUE (q.undoWaveform (0, false));
            EXPECT_EQ (l.current, original);
        }
    }
}

TEST_F (WaveformEdits, TwoNudgesMakeOneSlipThatOneUndoTakesBack)
{
    const auto original = noiseSample (2, frames, 12);
    loadLane (p, 0, original, rate, false);
    for (int nudge = 0; nudge < 2; ++nudge)
    {
        // Each begin takes the slip reached so far as its starting point, and the value set is
        // added to it: 0.1, then 0.1 more, gives 0.2. The second nudge updates the first op and
        // shares its undo step instead of adding another.
        p.slipBegin (0);
        p.slipSet (0, 0.1f);
    }
    ASSERT_EQ (lane (0).editLog.size(), 1u);
    EXPECT_EQ (lane (0).editLog[0].t, EditOpType::slip);
    EXPECT_NEAR (lane (0).editLog[0].c, 0.2, 1e-6);
    EXPECT_NEAR (p.getChannelSlip (0), 0.2f, 1e-6f);
    EXPECT_EQ (lane (0).undoSnapshots.size(), 1u);
    // The gap is filled with silence; a shift that wrapped round would put original sample 999
    // here.
    EXPECT_EQ (at (*lane (0).current, 199), 0.0f) << "shifted 200 samples later";
    EXPECT_EQ (at (*lane (0).current, 200 + 60), at (*original, 60));
    expectReplayGivesCurrent (0);

    ASSERT_TRUE (p.undoWaveform (0, false));
    EXPECT_EQ (lane (0).current, original) << "bit-exact: the very buffer";
    EXPECT_EQ (p.getChannelSlip (0), 0.0f);
}

TEST_F (WaveformEdits, ARegionMoveIsOneOpHoweverLongTheDrag)
{
    const auto original = noiseSample (2, frames, 13);
    loadLane (p, 0, original, rate, false);
    p.regionMoveBegin (0);
    // Within one drag an offset counts from the region's original place and replaces the last one:
    // the result is 0.5, not the sum 0.85. At 0.05 the moved region overlaps its source, so a set
    // that built on the previous one would carry altered audio along. The bounds are given in
    // reverse and must be logged in order.
    for (const float offset : { 0.05f, 0.3f, 0.5f })
        p.regionMoveSet (0, 0.2f, 0.1f, offset);
    ASSERT_EQ (lane (0).editLog.size(), 1u);
    const auto& op = lane (0).editLog[0];
    EXPECT_EQ (op.t, EditOpType::regionMove);
    EXPECT_NEAR (op.a, 0.1, 1e-6);
    EXPECT_NEAR (op.b, 0.2, 1e-6);
    EXPECT_NEAR (op.c, 0.5, 1e-6);
    EXPECT_EQ (lane (0).current->getMagnitude (100, 100), 0.0f);
    // The start at 0.1 plus the offset 0.5 gives 0.6, so original sample 150 lands at 650.
    EXPECT_EQ (at (*lane (0).current, 650), at (*original, 150)) << "the region now starts at 600";
    expectReplayGivesCurrent (0);
    ASSERT_TRUE (p.undoWaveform (0, false));
    EXPECT_EQ (lane (0).current, original);
}

TEST_F (WaveformEdits, GainStepsOnOneRegionShareOneUndoStep)
{
    const auto original = noiseSample (2, frames, 14);
    loadLane (p, 0, original, rate, false);
    // The steps add up in decibels, 1 + 1 - 3 = -1, a factor of about 0.891. The reversed bounds
    // select 200..599, so sample 400 lies well inside.
    for (const float step : { 1.0f, 1.0f, -3.0f })
        ASSERT_TRUE (p.editRegionGain (0, 0.6f, 0.2f, step));
    // Each step is logged as an op of its own for the replay; it is the undo snapshot that they
    // share.
    EXPECT_EQ (lane (0).editLog.size(), 3u);
    EXPECT_EQ (lane (0).undoSnapshots.size(), 1u);
    EXPECT_NEAR (at (*lane (0).current, 400) / at (*original, 400), std::pow (10.0f, -1.0f / 20.0f), 1e-5f);
    expectReplayGivesCurrent (0);

    // The end moves from 0.6 to 0.7, which is enough to close the shared step and open a second.
    ASSERT_TRUE (p.editRegionGain (0, 0.2f, 0.7f, 1.0f)) << "another selection";
    EXPECT_EQ (lane (0).undoSnapshots.size(), 2u);
    ASSERT_TRUE (p.undoWaveform (0, false));
    ASSERT_TRUE (p.undoWaveform (0, false));
    EXPECT_EQ (lane (0).current, original) << "one undo for the three steps";
}

TEST_F (WaveformEdits, AMixedPieceLandsOnTheSameFractionsOfALongerLoop)
{
    const auto piece = noiseSample (2, frames, 15);
    loadLane (p, 1, piece, rate, true, 1);
    // A silent destination, twice as long as the source, so any sound found in it must come from
    // the mix.
    loadLane (p, 2, makeSample (2, 2 * frames, [] (int, int) { return 0.0f; }), rate, true, 2);
    ASSERT_TRUE (p.mixChannelPiece (1, 2, 0.25f, 0.5f));

    const auto& mixed = *lane (2).current;
    // The piece is samples 250..499 of lane 1. The same quarter of the 2000 samples in lane 2 is
    // 500..999, and both sides of it must stay silent.
    EXPECT_EQ (mixed.getMagnitude (0, 500), 0.0f);
    EXPECT_EQ (mixed.getMagnitude (1000, 1000), 0.0f);
    EXPECT_GT (mixed.getMagnitude (600, 300), 0.2f);
    EXPECT_EQ (lane (2).undoSnapshots.size(), 1u);
    EXPECT_EQ (lane (1).current, piece) << "the source is untouched";
    expectReplayGivesCurrent (2);
}

TEST_F (WaveformEdits, ALaneCopyIsUndoneByTheDestinationsUndo)
{
    const auto own = noiseSample (2, frames, 16);
    loadLane (p, 4, own, rate, false);
    loadLane (p, 3, noiseSample (1, 2 * frames, 17), rate, false);
    // Gives the source a log of one op, so the copy has edits to carry along as well as audio.
    ASSERT_TRUE (p.editWaveform (3, Type::reverse, 0.0f, 0.5f, 0.0f));
    const int arms = lane (4).armCounter;
    // Lowered first, so finding it raised later proves that the copy asked for a render.
    p.loopRenderPending = false;

    ASSERT_TRUE (p.copyChannelSample (3, 4));
    EXPECT_EQ (lane (4).current, lane (3).current);
    EXPECT_EQ (lane (4).editLog.size(), 1u);
    EXPECT_TRUE (lane (4).undoSnapshots.empty()) << "the copy starts its own edit history";
    EXPECT_EQ (lane (4).armCounter, arms + 1) << "enters at the next sync point";
    EXPECT_TRUE (p.loopRenderPending.load());

    // Lane 4 has no undo snapshot at this point, yet its undo succeeds: the copy itself is the
    // step taken back, and the lane's own buffer returns. Afterwards a sample swap is waiting to
    // be consumed.
    ASSERT_TRUE (p.undoWaveform (4, false));
    EXPECT_EQ (lane (4).current, own);
    EXPECT_TRUE (p.consumeSampleSwap (4));
    EXPECT_EQ (lane (3).editLog.size(), 1u) << "the source keeps its own";
}

TEST_F (WaveformEdits, RefusedInputLeavesEveryLaneAsItWas)
{
    const auto original = noiseSample (2, frames, 18);
    loadLane (p, 0, original, rate, false);
    ASSERT_TRUE (p.editWaveform (0, Type::reverse, 0.0f, 0.5f, 0.0f));
    ASSERT_TRUE (p.undoWaveform (0, false)); // a redo step waits: a refusal must keep it
    loadLane (p, 2, noiseSample (2, 1, 19), rate, false);
    // Lane 5 is a valid source of 1000 frames, so a piece from 0 to 0.007, 7 samples, can be
    // refused for its length alone.
    loadLane (p, 5, noiseSample (2, frames, 20), rate, false);

    struct Case
    {
        const char* what;
        std::function<bool()> call;
    };
    // Wraps a call that returns nothing so that it fits the table. Its constant false passes the
    // first check by itself; for these rows the lane checks after it carry the test.
    const auto none = [] (const std::function<void()>& call) { return [call] { call(); return false; }; };
    const Case cases[] = {
        { "lane -1", [this] { return p.editWaveform (-1, Type::reverse, 0.0f, 1.0f, 0.0f); } },
        { "lane 9", [this] { return p.editWaveform (9, Type::reverse, 0.0f, 1.0f, 0.0f); } },
        { "no audio", [this] { return p.editWaveform (1, Type::reverse, 0.0f, 1.0f, 0.0f); } },
        { "one frame", [this] { return p.editWaveform (2, Type::normalize, 0.0f, 1.0f, 0.0f); } },
        { "type -1", [this] { return p.editWaveform (0, -1, 0.0f, 1.0f, 0.0f); } },
        { "type 9", [this] { return p.editWaveform (0, 9, 0.0f, 1.0f, 0.0f); } },
        { "paste with nothing copied", [this] { return p.editWaveform (0, Type::paste, 0.0f, 1.0f, 0.5f); } },
        { "a position not a number", [this] { return p.editWaveform (0, Type::reverse, notANumber, 1.0f, 0.0f); } },
        { "gain lane 9", [this] { return p.editRegionGain (9, 0.0f, 1.0f, 3.0f); } },
        { "gain on one frame", [this] { return p.editRegionGain (2, 0.0f, 1.0f, 3.0f); } },
        { "gain not a number", [this] { return p.editRegionGain (0, 0.0f, 1.0f, notANumber); } },
        { "mix onto itself", [this] { return p.mixChannelPiece (0, 0, 0.0f, 1.0f); } },
        { "mix onto an empty lane", [this] { return p.mixChannelPiece (0, 1, 0.0f, 1.0f); } },
        { "mix from an empty lane", [this] { return p.mixChannelPiece (1, 0, 0.0f, 1.0f); } },
        { "mix a piece under 8 samples", [this] { return p.mixChannelPiece (5, 0, 0.0f, 0.007f); } },
        { "mix from lane 9", [this] { return p.mixChannelPiece (9, 0, 0.0f, 1.0f); } },
        { "copy onto itself", [this] { return p.copyChannelSample (0, 0); } },
        { "copy from an empty lane", [this] { return p.copyChannelSample (1, 0); } },
        { "copy to lane -1", [this] { return p.copyChannelSample (0, -1); } },
        { "slip set without begin", none ([this] { p.slipSet (0, 0.2f); }) },
        { "move set without begin", none ([this] { p.regionMoveSet (0, 0.0f, 0.5f, 0.2f); }) },
        { "slip on an empty lane", none ([this] { p.slipBegin (1); p.slipSet (1, 0.2f); }) },
        { "move on one frame", none ([this] { p.regionMoveBegin (2); p.regionMoveSet (2, 0.0f, 1.0f, 0.5f); }) },
        { "slip set not a number", none ([this] { p.slipSet (0, notANumber); }) },
    };
    // The rows run in turn on the same lanes, so a row that changed something could make later
    // ones fail too; the trace names the first.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        EXPECT_FALSE (c.call());
        EXPECT_EQ (lane (0).current, original);
        EXPECT_EQ (lane (0).undoSnapshots.size(), 0u);
        EXPECT_EQ (lane (0).redoSnapshots.size(), 1u);
        EXPECT_EQ (lane (1).current, nullptr);
        EXPECT_EQ (lane (2).current->getNumSamples(), 1);
        EXPECT_TRUE (lane (2).editLog.empty());
    }
    EXPECT_EQ (p.getEditClipboardFraction (9), 0.0f);
    EXPECT_TRUE (p.getWaveformCuts (-1).empty());
    EXPECT_EQ (p.getChannelSlip (9), 0.0f);

    // Reversed and out-of-range fractions are ordered and clamped.
    ASSERT_TRUE (p.editWaveform (0, Type::reverse, 0.6f, 0.2f, 0.0f));
    // Cancels the reversal above, as 0.6 and 0.2 are ordered to the same 200..599. In the same way
    // -3 and 7 clamp to 0 and 1, so the next two calls cancel as well.
    ASSERT_TRUE (p.editWaveform (0, Type::reverse, 0.2f, 0.6f, 0.0f));
    ASSERT_TRUE (p.editWaveform (0, Type::reverse, -3.0f, 7.0f, 0.0f));
    ASSERT_TRUE (p.editWaveform (0, Type::reverse, 0.0f, 1.0f, 0.0f));
    // Compared by samples, since the lane comes back to the original audio through edits and not
    // through an undo.
    EXPECT_TRUE (sameAudio (*lane (0).current, *original));
}
