// The loop re-render pass: which lanes are due, what a pass installs and arms,
// the tempo, key and swing a new render follows, logged edits replayed on it, and
// the renders it must drop or never make (an overtaken lane, a tempo that is not a
// number, an aborted render, a closing plug-in).
//
// The generation worker is replaced by one that only waits for its stop, so the
// passes run where the tests call them.

#include "analysis/AbortFlag.h"
#include "processor/EditLog.h"
#include "processor/PluginProcessor.h"
#include "support/EditFixtures.h"
#include "support/LoopFixtures.h"
#include "support/PlaybackRig.h"
#include "support/SignalMakers.h"
#include "support/StretchSignals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace lumbrant::test;

namespace
{
// Installs synthetic loops in the lanes of a real processor, changes the host tempo, key, swing or
// the lane itself, then calls maintainLoopRender and inspects what it left behind. A pass compares
// each loop's rendered tempo, pitch and swing with those now wanted, renders where they differ and
// installs the result. Three signs tell the outcomes apart: generationCounter counts finished
// passes, loopRenderSerial rises with an installed render, and loopRenderPending asks for another
// pass. Lane state is read and written under the lane lock, while passes and host calls run
// without it held by the test.
constexpr double rate = 44100.0;
const double notANumber = std::numeric_limits<double>::quiet_NaN();

using Prepared = QuorvelAudioProcessor::PreparedSample;

/** Two bars of a 440 Hz tone at 120 BPM (4 s), stereo. */
Prepared toneLoop (const juce::String& name = "tone loop.wav", double hz = 440.0)
{
    // 176400 frames are 4 s, exactly two bars at 120 BPM, so audio and stated tempo agree until a
    // test overrides fileBpm.
    return preparedLoop (toStereo (stretch::makeSine (hz, 176400, rate)), rate, 2, 120.0, name);
}

/** Frequency of a buffer's left channel from `fromSeconds` on. */
double frequencyOf (const juce::AudioBuffer<float>& buffer, double fromSeconds)
{
    const std::vector<float> left (buffer.getReadPointer (0), buffer.getReadPointer (0) + buffer.getNumSamples());
    return stretch::measureFrequency (left, (int) (fromSeconds * rate), (int) left.size(), rate);
}

// Each test gets a new fixture and so a new processor; no lane, counter or pending flag carries
// over from one test to the next.
struct LoopMaintenance : ::testing::Test
{
    std::unique_ptr<QuorvelAudioProcessor> processor = processorWithIdleWorker();

    // Takes no lock itself: callers hold the lane lock for as long as they use the reference.
    QuorvelAudioProcessor::SampleChannel& lane (int index) { return processor->lanes[(size_t) index]; }

    void setHost (double bpm) { tellHostTempo (*processor, bpm); }

    /** Renders the loop for the lane's present tempo, key and swing and commits it, as a load does. */
    void install (int index, const Prepared& prepared)
    {
        // The render fills these in and the commit stores them with the lane. They are what later
        // passes compare with the wanted pitch and tempo.
        double semis = 0.0, bpm = 0.0;
        float used = 0.0f;
        auto render = processor->renderLoopForGenerate (index, prepared, semis, bpm, false, -1.0f, &used);
        // The lock is taken only once the render is finished, so the slow part runs without it and
        // the commit and its publication happen as one step.
        const juce::ScopedLock lock (processor->getLaneLock());
        processor->commitPrepared (index, prepared, std::move (render), semis, bpm, used);
        processor->publishRender();
        // Clears any request left from loading, so a flag found raised later comes from the step
        // under test.
        processor->loopRenderPending = false;
    }

    /** A waveform edit as the commands make it: applied to `current` and logged. */
    void edit (int index, const QuorvelAudioProcessor::SampleChannel::EditOp& op)
    {
        const juce::ScopedLock lock (processor->getLaneLock());
        auto& l = lane (index);
        l.current = applyLoggedOp (op, l.current, l.unedited, nullptr, l.bars);
        // The log is what carries an edit over to the next render. An op applied to the audio
        // alone would vanish there, because a new render starts from the unedited source.
        logEdit (l, op);
    }
};
} // namespace

TEST (LoopTempoTest, FollowsTheHostOnlyWithinHalfToTwiceAndBeyondAThreshold)
{
    struct Case
    {
        double fileBpm, host;
        bool known;
        double rendered;
        bool needed;
    };
    const double infinity = std::numeric_limits<double>::infinity();
    // A rendered tempo of 0 means the loop plays its source at its own tempo. The ratio is file
    // tempo over host tempo: 90 / 185 = 0.486 falls outside 0.5 to 2, so a loop already at 0 has
    // nothing to do, while one rendered for 120 must go back.
    const Case cases[] = {
        { 120.0, 128.0, true, 128.0, false },
        { 120.0, 128.03, true, 128.0, false },  // 0.023 %
        { 120.0, 128.05, true, 128.0, true },   // 0.039 %
        { 120.0, 128.0, false, 0.0, false },    // no tempo reported: own tempo
        { 120.0, 128.0, true, 0.0, true },      // the first reported tempo
        { 90.0, 185.0, true, 120.0, true },     // ratio 0.486: back to its own tempo
        { 90.0, 185.0, true, 0.0, false },
        { 120.0, 240.0, true, 0.0, true },      // ratio 0.5 is included
        { 120.0, 60.0, true, 0.0, true },       // and 2
        { 0.0, 128.0, true, 0.0, false },       // no file tempo
        { 120.0, notANumber, true, 128.0, false },     // a tempo that is not a number asks for nothing
        { 120.0, infinity, true, 128.0, false },
        { 120.0, 128.0, true, notANumber, true },      // damaged bookkeeping counts as no render
    };
    for (const auto& c : cases)
        EXPECT_EQ (QuorvelAudioProcessor::loopBpmNeedsRender (c.fileBpm, c.host, c.known, c.rendered), c.needed)
            << c.fileBpm << " " << c.host << " " << c.known << " " << c.rendered;
}

TEST_F (LoopMaintenance, DueTestComparesPitchSwingAndTempo)
{
    // The host matches the rendered tempo set for each case below, so only pitch, swing or the
    // loop flag can decide.
    setHost (128.0);
    struct Case
    {
        const char* what;
        int semitones;
        double keyShift, renderedPitch;
        float renderedSwing, swing;
        bool isLoop, due;
    };
    // The wanted pitch is semitones plus key shift, held to 18: 12 + 9 = 21 becomes 18 and agrees
    // with the render. The paired rows bracket the tolerances, 0.004 against 0.006 semitones and
    // 0.005 against 0.02 of swing.
    const Case cases[] = {
        { "all agree", 0, 0.0, 0.0, 0.2f, 0.2f, true, false },
        { "tune moved", 1, 0.0, 0.0, 0.2f, 0.2f, true, true },
        { "key shift 0.004 away", 0, 0.004, 0.0, 0.2f, 0.2f, true, false },
        { "key shift 0.006 away", 0, 0.006, 0.0, 0.2f, 0.2f, true, true },
        { "shift clamped to 18", 12, 9.0, 18.0, 0.2f, 0.2f, true, false },
        { "swing 0.005 away", 0, 0.0, 0.0, 0.2f, 0.205f, true, false },
        { "swing 0.02 away", 0, 0.0, 0.0, 0.2f, 0.22f, true, true },
        { "a one-shot never", 5, 0.0, 0.0, 0.0f, 0.9f, false, false },
        { "pitch bookkeeping not a number", 0, 0.0, notANumber, 0.2f, 0.2f, true, true },
    };
    const auto source = std::make_shared<const Prepared> (toneLoop());
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const juce::ScopedLock lock (processor->getLaneLock());
        auto& l = lane (6);
        // The bookkeeping is written straight into the lane, so no render runs and each row sets
        // every field the previous one changed.
        l.isLoop = c.isLoop;
        l.loopSource = source;
        l.fileBpm = 120.0;
        l.loopRenderedBpm = 128.0;
        l.semitones = c.semitones;
        l.keyShift = c.keyShift;
        l.loopRenderedPitch = c.renderedPitch;
        l.loopRenderedSwing = c.renderedSwing;
        processor->swing = c.swing;
        EXPECT_EQ (processor->loopRenderDueUnderLock (6), c.due);
    }
}

TEST_F (LoopMaintenance, ToneLoopKeepsItsPitchOnceRenderedForANewHostTempo)
{
    HostRun host (*processor, rate, 120.0, 2, 512);
    host.render (8192, 512); // the host's tempo reaches the processor
    install (6, toneLoop());
    int32_t swaps = 0, arms = 0, counter = processor->generationCounter.load();
    {
        const juce::ScopedLock lock (processor->getLaneLock());
        ASSERT_DOUBLE_EQ (lane (6).loopRenderedBpm, 120.0);
        swaps = lane (6).swapCounter;
        arms = lane (6).armCounter;
    }

    // Beat-locked playback fits the 120 BPM render to the faster bars at once: sharp.
    host.setTempo (140.0);
    const auto before = host.render (44100, 512);
    // 440 x 140 / 120 = 513.3 Hz, with half a percent allowed. This shows the wrong pitch that the
    // pass then has to cure.
    EXPECT_NEAR (frequencyOf (before, 0.2), 440.0 * 140.0 / 120.0, 0.005 * 513.3);

    processor->maintainLoopRender();
    {
        const juce::ScopedLock lock (processor->getLaneLock());
        EXPECT_DOUBLE_EQ (lane (6).loopRenderedBpm, 140.0);
        // Eight beats at 140 BPM last 3.43 s, which is 151200 frames at 44100 Hz.
        EXPECT_EQ (lane (6).current->getNumSamples(), 151200);
        // With no logged edits, both pointers name the same buffer instead of two equal copies.
        EXPECT_EQ (lane (6).current, lane (6).unedited);
        // One swap and one arm for one installed render; a second of either would mean that the
        // lane was handed over twice.
        EXPECT_EQ (lane (6).swapCounter, swaps + 1);
        EXPECT_EQ (lane (6).armCounter, arms + 1);
        EXPECT_TRUE (lane (6).armOnEntry);
    }
    EXPECT_EQ (processor->generationCounter.load(), counter + 1);
    EXPECT_FALSE (processor->loopRenderPending.load());

    const auto after = host.render (44100, 512);
    // The render now has the length of the host's bars, so beat-locked playback no longer has to
    // speed it up.
    EXPECT_NEAR (frequencyOf (after, 0.2), 440.0, 2.0);
    // The processor belongs to the fixture and outlives the local host, so no play head from this
    // run may stay attached.
    processor->setPlayHead (nullptr);
}

TEST_F (LoopMaintenance, TempoChangesBelowTheThresholdRenderNothing)
{
    setHost (128.0);
    install (6, toneLoop());
    struct Case
    {
        double host;
        bool rendered;
    };
    // The rows build on one another. 128.03 is too near 128 to count; 128.05 is rendered and
    // becomes the new reference; 128.06 is then only 0.008 % away from that.
    const Case cases[] = { { 128.03, false }, { 128.05, true }, { 128.06, false } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.host);
        QuorvelAudioProcessor::BufferPtr before;
        int32_t serial = 0;
        {
            const juce::ScopedLock lock (processor->getLaneLock());
            before = lane (6).current;
            serial = lane (6).loopRenderSerial;
        }
        const auto counter = processor->generationCounter.load();
        setHost (c.host);
        processor->maintainLoopRender();
        EXPECT_EQ (processor->generationCounter.load(), counter + 1) << "every finished pass counts";
        const juce::ScopedLock lock (processor->getLaneLock());
        EXPECT_EQ (lane (6).current != before, c.rendered);
        // The serial moves only with an installed render, unlike the counter, which also rises for
        // a pass that found nothing due.
        EXPECT_EQ (lane (6).loopRenderSerial, serial + (c.rendered ? 1 : 0));
    }
    const juce::ScopedLock lock (processor->getLaneLock());
    EXPECT_DOUBLE_EQ (lane (6).loopRenderedBpm, 128.05);
}

TEST_F (LoopMaintenance, LoopOutsideHalfToTwiceGetsItsSourceAtItsOwnTempo)
{
    setHost (120.0);
    auto prepared = toneLoop ("slow loop.wav");
    // Only the stated tempo changes, not the audio. 90 / 120 = 0.75 is within range, so the loop
    // first follows the host, as asserted below, and has a render to give up later.
    prepared.fileBpm = 90.0;
    install (6, prepared);
    {
        const juce::ScopedLock lock (processor->getLaneLock());
        ASSERT_DOUBLE_EQ (lane (6).loopRenderedBpm, 120.0);
    }

    setHost (185.0); // 90 / 185 = 0.486
    processor->maintainLoopRender();
    const juce::ScopedLock lock (processor->getLaneLock());
    // Pointer equality: the lane goes back to the very buffer that was loaded, not to a stretch by
    // a factor of one.
    EXPECT_EQ (lane (6).current, prepared.buffer);
    EXPECT_EQ (lane (6).unedited, prepared.buffer);
    // Zero records that no tempo is being followed, so a later pass at 185 BPM finds nothing to
    // do.
    EXPECT_EQ (lane (6).loopRenderedBpm, 0.0);
}

TEST_F (LoopMaintenance, TargetKeyChangeShiftsTheLoop)
{
    setHost (120.0);
    auto prepared = toneLoop ("bass loop.wav");
    prepared.keyValid = true;
    // Source key and target key are the same here, so the first render has no shift and stays at
    // 440 Hz.
    prepared.keyRoot = 9; // A minor, the lane's default target
    prepared.keyMinor = true;
    install (5, prepared);
    {
        const juce::ScopedLock lock (processor->getLaneLock());
        ASSERT_EQ (lane (5).loopRenderedPitch, 0.0);
        EXPECT_NEAR (frequencyOf (*lane (5).current, 0.1), 440.0, 2.0);
    }

    processor->setChannelTargetKey (5, 0, true); // C minor: 3 semitones up
    EXPECT_TRUE (processor->loopRenderPending.load());
    // The pass is called with the flag lowered and still renders: it goes by the lanes'
    // bookkeeping, the flag only asks for a pass to be run.
    processor->loopRenderPending = false;
    processor->maintainLoopRender();
    const juce::ScopedLock lock (processor->getLaneLock());
    EXPECT_DOUBLE_EQ (lane (5).loopRenderedPitch, 3.0);
    // Three semitones up from 440 Hz is 440 x 2^(3/12) = 523.25 Hz.
    EXPECT_NEAR (frequencyOf (*lane (5).current, 0.1), 523.25, 3.0);
}

TEST_F (LoopMaintenance, SwingChangeMovesTheOddSixteenths)
{
    setHost (120.0);
    // One bar with a click on every sixteenth: 125 ms apart at 120 BPM.
    LoopSpec shape;
    const auto clicks = clickLoop (shape, { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15 });
    install (3, preparedLoop (toStereo (clicks), rate, 1, 120.0, "clicks.wav"));

    // Where the odd clicks sit after the even one before them, in ms.
    const auto oddOffsets = [this]
    {
        const juce::ScopedLock lock (processor->getLaneLock());
        std::vector<double> offsets;
        for (int attack : attacksOf (monoOf (*lane (3).current), rate))
        {
            // 250 ms is one 8th note, so the remainder is the distance from the last even
            // sixteenth. Even clicks come out near 0, or near 250 when read slightly early, and
            // the window from 60 to 200 ms drops both.
            const double ms = std::fmod (1000.0 * attack / rate, 250.0);
            if (ms > 60.0 && ms < 200.0)
                offsets.push_back (ms);
        }
        return offsets;
    };
    const auto straight = oddOffsets();
    // The bar has eight odd clicks; two may go undetected. The count also keeps an empty list from
    // passing the loop below.
    ASSERT_GE (straight.size(), 6u);
    for (double ms : straight)
        EXPECT_NEAR (ms, 125.0, 3.0);

    processor->setSwing (0.5f);
    processor->maintainLoopRender();
    const auto swung = oddOffsets();
    ASSERT_GE (swung.size(), 6u);
    for (double ms : swung)
        EXPECT_NEAR (ms, 155.0, 3.0); // later by 0.48 x 0.5 of a sixteenth
    const juce::ScopedLock lock (processor->getLaneLock());
    EXPECT_EQ (lane (3).loopRenderedSwing, 0.5f);
}

TEST_F (LoopMaintenance, LoggedEditsAreReplayedOnTheNewRender)
{
    setHost (120.0);
    install (6, toneLoop());
    // Op positions are shares of the loop. The range 0.25 to 0.5 covers frames 44100 to 88200 at
    // 120 BPM and 37800 to 75600 once the render has 151200 frames.
    edit (6, [] { QuorvelAudioProcessor::SampleChannel::EditOp op; op.t = 1; op.a = 0.25; op.b = 0.5; return op; }());
    edit (6, [] { QuorvelAudioProcessor::SampleChannel::EditOp op; op.t = 7; op.a = 0.75; op.b = 0.8; op.c = -0.1; return op; }());
    {
        const juce::ScopedLock lock (processor->getLaneLock());
        // Both bases point at audio of the old length. A pass that kept them would let a running
        // gesture bring back the 120 BPM buffer.
        lane (6).moveBase = lane (6).current; // a move gesture in progress
        lane (6).gestureBase = lane (6).current;
    }

    setHost (140.0);
    processor->maintainLoopRender();
    const juce::ScopedLock lock (processor->getLaneLock());
    const auto& l = lane (6);
    const int n = l.current->getNumSamples();
    ASSERT_EQ (n, 151200);
    EXPECT_EQ (l.unedited->getNumSamples(), n);
    // The edited and the unedited audio have to be separate buffers here, or replaying the log
    // would have altered the base for the next replay.
    EXPECT_NE (l.current, l.unedited);
    EXPECT_EQ (l.current->getMagnitude (0, n / 4, n / 4), 0.0f) << "the clear keeps its fractions of the new length";
    // Sound on both sides of the gap shows that the clear stayed within its range and that the
    // silence is not a failed render.
    EXPECT_GT (l.current->getMagnitude (0, 0, n / 4 - 1), 0.5f);
    EXPECT_GT (l.current->getMagnitude (0, n / 2 + 1, n / 4), 0.5f);

    // The move can go on, from the new render's audio before it; the slip cannot.
    ASSERT_NE (l.moveBase, nullptr);
    // The base is rebuilt at the new length with the earlier clear already in it, so continuing
    // the move does not undo that edit.
    EXPECT_EQ (l.moveBase->getNumSamples(), n);
    EXPECT_EQ (l.moveBase->getMagnitude (0, n / 4, n / 4), 0.0f);
    EXPECT_EQ (l.gestureBase, nullptr);

    // The overview follows the edited audio.
    EXPECT_EQ (l.waveMax[200], 0.0f);
    // Entry 200 lies in the cleared stretch and entry 50 before it, so an overview taken from the
    // unedited render would fail the first check.
    EXPECT_GT (l.waveMax[50], 0.5f);
}

TEST_F (LoopMaintenance, TempoThatIsNotANumberRendersNothing)
{
    setHost (120.0);
    install (6, toneLoop());
    QuorvelAudioProcessor::BufferPtr before;
    int32_t serial = 0;
    {
        const juce::ScopedLock lock (processor->getLaneLock());
        before = lane (6).current;
        serial = lane (6).loopRenderSerial;
    }
    // Written directly to the field, so the pass itself meets the bad value whatever the usual way
    // in might do with it.
    processor->hostBpm = notANumber;
    processor->maintainLoopRender();
    const juce::ScopedLock lock (processor->getLaneLock());
    EXPECT_EQ (lane (6).current, before);
    EXPECT_EQ (lane (6).loopRenderSerial, serial);
    // The old tempo stays on record, so the next proper tempo is again compared with 120.
    EXPECT_DOUBLE_EQ (lane (6).loopRenderedBpm, 120.0);
}

TEST_F (LoopMaintenance, LaneReplacedDuringItsRenderKeepsTheNewSample)
{
    setHost (120.0);
    install (6, toneLoop());
    setHost (140.0);

    auto hit = toneLoop ("hit.wav", 220.0);
    // The newcomer is a one-shot, which is never due for a render itself. The request checked
    // below therefore stems from the dropped render.
    hit.isLoop = false;
    // The observer is called inside the pass, before the lane's render is installed. That makes it
    // possible to stage a change between render and commit without a second thread or any timing.
    processor->loopRenderObserver = [this, &hit] (int index)
    {
        if (index != 6)
            return;
        const juce::ScopedLock lock (processor->getLaneLock());
        // Committed without a render, the lane plays the prepared buffer itself, which is what the
        // pointer check below relies on.
        processor->commitPrepared (6, hit, nullptr, 0.0, 0.0);
    };
    processor->maintainLoopRender();
    // The lambda refers to the local hit, while the processor lives on in the fixture, so it must
    // not stay installed.
    processor->loopRenderObserver = nullptr;

    EXPECT_TRUE (processor->loopRenderPending.load()) << "the dropped render is asked for again";
    const juce::ScopedLock lock (processor->getLaneLock());
    EXPECT_EQ (lane (6).current, hit.buffer);
    EXPECT_EQ (lane (6).name, "hit.wav");
}

TEST_F (LoopMaintenance, TuneMovedDuringTheRenderInstallsAndAsksAgain)
{
    setHost (120.0);
    install (6, toneLoop());
    setHost (140.0);
    processor->loopRenderObserver = [this] (int index)
    {
        // The tune moves while the render runs; the setter's own wake is left out,
        // so only the pass can ask for the next one.
        if (index != 6)
            return;
        const juce::ScopedLock lock (processor->getLaneLock());
        // Unlike a replaced sample, a moved tune leaves the render usable: it is still this loop
        // at the right tempo, only with an outdated pitch.
        lane (6).semitones = 2;
    };
    processor->maintainLoopRender();
    processor->loopRenderObserver = nullptr;

    EXPECT_TRUE (processor->loopRenderPending.load());
    {
        const juce::ScopedLock lock (processor->getLaneLock());
        EXPECT_DOUBLE_EQ (lane (6).loopRenderedBpm, 140.0);
        // The lane records the pitch the render was made with, 0, not the tune as it now stands.
        // Recording 2 would hide the difference and the next pass would skip the lane.
        EXPECT_EQ (lane (6).loopRenderedPitch, 0.0);
    }
    processor->maintainLoopRender();
    const juce::ScopedLock lock (processor->getLaneLock());
    EXPECT_EQ (lane (6).loopRenderedPitch, 2.0);
}

TEST_F (LoopMaintenance, AbortedRenderInstallsNothing)
{
    setHost (120.0);
    install (6, toneLoop());
    setHost (140.0);
    QuorvelAudioProcessor::BufferPtr before;
    int32_t serial = 0, swaps = 0;
    {
        const juce::ScopedLock lock (processor->getLaneLock());
        before = lane (6).current;
        serial = lane (6).loopRenderSerial;
        swaps = lane (6).swapCounter;
    }
    const auto counter = processor->generationCounter.load();

    // Raised before the pass begins, so the very first render is already told to stop and the
    // outcome does not depend on timing.
    std::atomic<bool> stop { true };
    {
        // The job covers just this block; the stop flag no longer applies once the checks begin.
        const QuorvelAbort::ScopedJob job (&stop, 8);
        processor->maintainLoopRender();
    }
    EXPECT_EQ (processor->generationCounter.load(), counter) << "an unfinished pass is not counted";
    EXPECT_TRUE (processor->loopRenderPending.load());
    const juce::ScopedLock lock (processor->getLaneLock());
    EXPECT_EQ (lane (6).current, before) << "never the raw source in place of the render";
    EXPECT_EQ (lane (6).loopRenderSerial, serial);
    EXPECT_EQ (lane (6).swapCounter, swaps);
    // With 120 still on record the lane remains due at 140, so the pass requested above can make
    // up for the lost render.
    EXPECT_DOUBLE_EQ (lane (6).loopRenderedBpm, 120.0);
}

TEST_F (LoopMaintenance, ClosingStopsThePassAtTheNextLane)
{
    setHost (120.0);
    // Lanes are visited in rising order, so lane 2 is finished before lane 6 is reached; both are
    // due at 140 BPM.
    install (2, toneLoop ("first.wav"));
    install (6, toneLoop ("second.wav"));
    QuorvelAudioProcessor::BufferPtr later;
    {
        const juce::ScopedLock lock (processor->getLaneLock());
        later = lane (6).current;
    }
    const auto counter = processor->generationCounter.load();
    setHost (140.0);
    processor->loopRenderObserver = [this] (int index)
    {
        if (index == 2)
            processor->closing = true;
    };
    processor->maintainLoopRender();
    processor->loopRenderObserver = nullptr;

    // A pass cut short is not counted, although one lane did change; whoever waits on the counter
    // must not take it for a full pass.
    EXPECT_EQ (processor->generationCounter.load(), counter);
    const juce::ScopedLock lock (processor->getLaneLock());
    EXPECT_DOUBLE_EQ (lane (2).loopRenderedBpm, 140.0) << "the lane whose render was done is installed";
    EXPECT_EQ (lane (6).current, later);
    EXPECT_DOUBLE_EQ (lane (6).loopRenderedBpm, 120.0);
}
