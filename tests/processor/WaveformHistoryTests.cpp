// The lane row's UNDO and REDO: sixteen edit steps each way, the fall-back to
// earlier samples (with their own edits, the swap flag and a re-render for the
// present tempo), the numbers that order edits against the editor's trims, the
// gesture bases an undo ends, and the byte budget of the histories.

#include "processor/EditLog.h"
#include "processor/PluginProcessor.h"
#include "support/EditFixtures.h"
#include "support/LoopFixtures.h"
#include "support/PlaybackRig.h"
#include "support/ProcessorHarness.h"
#include "support/SignalMakers.h"
#include "support/StretchSignals.h"

#include <gtest/gtest.h>

#include <functional>

using namespace lumbrant::test;

namespace
{
constexpr double rate = 44100.0;
using Type = QuorvelAudioProcessor::WaveEditType;
using Prepared = QuorvelAudioProcessor::PreparedSample;

// Only these four fields are set; every other field of Prepared keeps its default. The seed picks
// the noise, so two samples in one test differ in content as well as in name.
Prepared preparedOneShot (const juce::String& name, int frames, uint32_t seed)
{
    Prepared p;
    p.buffer = noiseSample (2, frames, seed);
    p.sampleRate = rate;
    p.name = name;
    p.path = "/samples/" + name;
    return p;
}

// Each test gets a new processor from processorWithIdleWorker, so a render pass runs where the
// test calls for it. The reference p is bound to *processor, and members are initialised in
// declaration order, so processor must stay above it.
struct WaveformHistory : ::testing::Test
{
    std::unique_ptr<QuorvelAudioProcessor> processor = processorWithIdleWorker();
    QuorvelAudioProcessor& p = *processor;

    QuorvelAudioProcessor::SampleChannel& lane (int index) { return p.lanes[(size_t) index]; }

    /** A sample arriving as a load or a generate brings it: through commitPrepared. */
    void commit (int index, const Prepared& prepared, QuorvelAudioProcessor::BufferPtr render = nullptr,
                 double bpm = 0.0)
    {
        // The one lock spans the commit and the publish, so no other holder of the lane lock can
        // find the lane committed but not yet published.
        const juce::ScopedLock lock (p.getLaneLock());
        p.commitPrepared (index, prepared, std::move (render), 0.0, bpm);
        p.publishRender();
    }

    // Returns a shared pointer copied under the lock. While a test keeps it, the buffer stays
    // alive and its address can't be reused, so an equal pointer later proves that the very same
    // buffer came back.
    QuorvelAudioProcessor::BufferPtr current (int index)
    {
        const juce::ScopedLock lock (p.getLaneLock());
        return lane (index).current;
    }
};
} // namespace

//==============================================================================
TEST_F (WaveformHistory, SixteenStepsEachWayReturnToTheVeryBuffers)
{
    commit (0, preparedOneShot ("hit.wav", 4000, 1));
    // after[i] is the buffer after i edits, with after[0] the unedited one.
    std::vector<QuorvelAudioProcessor::BufferPtr> after { current (0) };
    for (int i = 0; i < 17; ++i)
    {
        // The reversed range ends at 0.1 for i = 0 and at 0.9 for i = 16, so each of the seventeen
        // edits covers a different stretch.
        ASSERT_TRUE (p.editWaveform (0, Type::reverse, 0.0f, 0.1f + 0.05f * (float) i, 0.0f));
        after.push_back (current (0));
    }
    EXPECT_EQ (lane (0).undoSnapshots.size(), 16u) << "the oldest step went";

    // The lane stands at after[17], so the first undo must give after[16] and the sixteenth
    // after[1]. The step back to after[0] was dropped by the seventeenth edit.
    for (int i = 16; i >= 1; --i)
    {
        ASSERT_TRUE (p.undoWaveform (0, false));
        EXPECT_EQ (current (0), after[(size_t) i]);
    }
    EXPECT_FALSE (p.undoWaveform (0, false)) << "no seventeenth step and no earlier sample";
    EXPECT_EQ (current (0), after[1]);
    // Edit steps within one sample must not raise the swap flag.
    EXPECT_FALSE (p.consumeSampleSwap (0));

    for (int i = 2; i <= 17; ++i)
    {
        ASSERT_TRUE (p.undoWaveform (0, true));
        EXPECT_EQ (current (0), after[(size_t) i]);
    }
    EXPECT_FALSE (p.undoWaveform (0, true));
    // The op whose snapshot was dropped still counts: active is the number of ops in effect, not
    // the number of steps that can be undone.
    EXPECT_EQ (lane (0).active, 17);

    // After an undo a new edit drops the ops beyond `active`, and with them the redo.
    ASSERT_TRUE (p.undoWaveform (0, false));
    ASSERT_TRUE (p.editWaveform (0, Type::normalize, 0.0f, 1.0f, 0.0f));
    // The undo left 16 active ops; the seventeenth is cut off and the normalize takes its place,
    // so the size is 17 again.
    EXPECT_EQ (lane (0).editLog.size(), 17u);
    EXPECT_EQ (lane (0).editLog.back().t, EditOpType::normalize);
    EXPECT_FALSE (p.undoWaveform (0, true));
}

TEST_F (WaveformHistory, UndoOfAGenerateBringsTheOldSampleBackWithItsEdits)
{
    commit (2, preparedOneShot ("old hat.wav", 3000, 2));
    ASSERT_TRUE (p.editWaveform (2, Type::reverse, 0.25f, 0.75f, 0.0f));
    ASSERT_TRUE (p.editWaveform (2, Type::remove, 0.0f, 0.1f, 0.0f));
    const auto edited = current (2);
    EXPECT_EQ (p.getEditSeq (3, false), 0) << "an untouched lane";

    commit (2, preparedOneShot ("new hat.wav", 5000, 3)); // as a generate commits it
    EXPECT_EQ (p.getEditSeq (2, false), 1) << "no edit yet, one earlier sample";
    EXPECT_EQ (p.getEditSeq (2, true), 0);

    // The new sample has no edits to take back, so this undo goes straight to the earlier sample.
    // It returns with both ops active and the same edited buffer, not a rebuilt copy.
    ASSERT_TRUE (p.undoWaveform (2, false));
    EXPECT_EQ (current (2), edited);
    EXPECT_EQ (lane (2).name, "old hat.wav");
    EXPECT_EQ (lane (2).editLog.size(), 2u);
    EXPECT_EQ (lane (2).active, 2);
    EXPECT_TRUE (p.consumeSampleSwap (2));
    EXPECT_FALSE (p.consumeSampleSwap (2)) << "read once";
    EXPECT_EQ (p.getEditSeq (2, true), 1) << "the newer sample waits on the redo side";

    // Its own edits undo first, then the lane is where it was before the first load.
    ASSERT_TRUE (p.undoWaveform (2, false));
    ASSERT_TRUE (p.undoWaveform (2, false));
    EXPECT_FALSE (p.consumeSampleSwap (2));
    // The remove and the reverse are both undone, and the first commit went into an empty lane, so
    // there is no earlier sample to fall back to.
    EXPECT_FALSE (p.undoWaveform (2, false));

    // Redo runs the same way forwards: the reverse, the remove, then the swap to the newer sample,
    // which raises the flag again.
    ASSERT_TRUE (p.undoWaveform (2, true));
    ASSERT_TRUE (p.undoWaveform (2, true));
    ASSERT_TRUE (p.undoWaveform (2, true));
    EXPECT_EQ (lane (2).name, "new hat.wav");
    EXPECT_TRUE (p.consumeSampleSwap (2));
}

TEST_F (WaveformHistory, ASampleUndoAtANewTempoRendersTheLoopAgain)
{
    p.hostBpm = 120.0;
    p.hostTempoKnown = true;
    // 176400 frames at 44100 Hz last 4 seconds, which is 8 beats at 120 bpm.
    const auto loop = preparedLoop (toStereo (stretch::makeSine (440.0, 176400, rate)), rate, 2, 120.0, "tone loop.wav");
    // The loop's own buffer serves as its render at 120 bpm, so the lane's current buffer can be
    // compared with loop.buffer after the undo.
    commit (6, loop, loop.buffer, 120.0);
    commit (6, preparedOneShot ("stab.wav", 4000, 4));

    p.hostBpm = 126.0;
    // Cleared here so that a true value below can only come from the undo.
    p.loopRenderPending = false;
    const int before = p.generationCounter.load();
    ASSERT_TRUE (p.undoWaveform (6, false));
    EXPECT_TRUE (p.loopRenderPending.load()) << "the worker is asked for a pass";
    EXPECT_EQ (current (6), loop.buffer) << "the loop plays as it was until its render is in";
    ASSERT_NE (lane (6).loopSource, nullptr) << "the loop source came back with the sample";

    p.maintainLoopRender(); // the pass the woken worker runs
    EXPECT_EQ (p.generationCounter.load(), before + 1);
    EXPECT_DOUBLE_EQ (lane (6).loopRenderedBpm, 126.0);
    // The faster tempo shortens the loop: 176400 * 120 / 126 = 168000 frames, give or take 2.
    EXPECT_NEAR (current (6)->getNumSamples(), 176400 * 120.0 / 126.0, 2.0);
}

TEST_F (WaveformHistory, TheFirstTrimOfAFreshInstanceIsNewerThanAnEarlierSample)
{
    commit (1, preparedOneShot ("clap a.wav", 3000, 5));
    commit (1, preparedOneShot ("clap b.wav", 3000, 6));
    ASSERT_EQ (p.getEditSeq (1, false), 1);

    // The editor numbers a trim step from the same counter; UNDO steps the newer history.
    const int64_t trim = p.editSequence.fetch_add (1) + 1;
    EXPECT_GT (trim, p.getEditSeq (1, false)) << "UNDO takes the trim back, not the earlier sample";

    ASSERT_TRUE (p.editWaveform (1, Type::reverse, 0.0f, 1.0f, 0.0f));
    EXPECT_GT (p.getEditSeq (1, false), trim);
}

TEST_F (WaveformHistory, AnUndoEndsTheDragInProgress)
{
    loadLane (p, 4, noiseSample (2, 2000, 7), rate, false);
    // The first Set makes the step that the undo takes back; the second stands for a drag that
    // goes on afterwards. ASSERT_TRUE leaves only the function it is in, which must return void,
    // so a failure ends this lambda and not the whole test.
    const auto setAfterUndo = [this] (const std::function<void()>& begin, const std::function<void()>& set)
    {
        begin();
        set();
        ASSERT_TRUE (p.undoWaveform (4, false));
        const auto undone = current (4);
        set();
        EXPECT_EQ (current (4), undone) << "a Set after the undo has no base to rebuild from";
    };
    setAfterUndo ([this] { p.slipBegin (4); }, [this] { p.slipSet (4, 0.1f); });
    setAfterUndo ([this] { p.regionMoveBegin (4); }, [this] { p.regionMoveSet (4, 0.2f, 0.4f, 0.1f); });
}

TEST_F (WaveformHistory, TheHistoriesKeepWithinTheirByteBudgetOldestFirst)
{
    const int frames = 10000; // 80 000 bytes in stereo
    commit (5, preparedOneShot ("bass a.wav", frames, 8));
    commit (5, preparedOneShot ("bass b.wav", frames, 9));
    ASSERT_EQ (lane (5).undoStates.size(), 1u);
    {
        const juce::ScopedLock lock (p.getLaneLock());
        // The budget of 320 000 bytes holds four stereo buffers and is the 312.5 KB named in the
        // log line.
        p.historyByteBudget = 4 * 80000;
    }
    clearLog();

    // Six edit steps and the earlier sample need room for seven buffers where four fit, so three
    // must go: the earlier sample and the two oldest steps.
    for (int i = 0; i < 6; ++i)
        ASSERT_TRUE (p.editWaveform (5, Type::reverse, 0.0f, 0.2f + 0.1f * (float) i, 0.0f));

    // The earlier sample went first, then the oldest edit steps.
    EXPECT_TRUE (lane (5).undoStates.empty());
    EXPECT_EQ (lane (5).undoSnapshots.size(), 4u);
    const auto lines = logLines().joinIntoString ("\n");
    EXPECT_TRUE (lines.contains ("lane 5: undo history over its 312.5 KB budget, 1 oldest step(s) dropped")) << lines;

    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE (p.undoWaveform (5, false));
    EXPECT_FALSE (p.undoWaveform (5, false));
}

TEST_F (WaveformHistory, StepsWithNothingToStepChangeNothing)
{
    // The lanes run from 0 to 8, so these are the nearest indices outside on either side.
    for (const int index : { -1, 9 })
    {
        EXPECT_FALSE (p.undoWaveform (index, false));
        EXPECT_FALSE (p.undoWaveform (index, true));
        EXPECT_FALSE (p.consumeSampleSwap (index));
        EXPECT_EQ (p.getEditSeq (index, false), 0);
        p.clearWaveformRedo (index);
    }
    // A refused step must leave the restart counter alone as well as return false.
    const int restarts = lane (0).restartCounter;
    EXPECT_FALSE (p.undoWaveform (0, false)) << "an empty lane";
    EXPECT_FALSE (p.undoWaveform (0, true));
    EXPECT_EQ (lane (0).restartCounter, restarts);

    loadLane (p, 0, noiseSample (1, 500, 10), rate, false);
    ASSERT_TRUE (p.editWaveform (0, Type::reverse, 0.0f, 1.0f, 0.0f));
    ASSERT_TRUE (p.undoWaveform (0, false));
    p.clearWaveformRedo (0);
    EXPECT_FALSE (p.undoWaveform (0, true)) << "a trim change cleared the redo";
}
