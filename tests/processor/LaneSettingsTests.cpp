/*
 * Checks the per-lane settings of the processor: how setters limit their input, what they publish
 * for playback and what the getters answer. A setter changes the lane under the lane lock and, if
 * playback needs the change, publishes a new render state, which the tests read as a copied
 * snapshot. Where nothing should be published, they compare the pointer to the published state
 * before and after. Counters in the snapshot show restarts, arming, previews and grid changes.
 * Fields with no setter or getter in use here are written or read directly, under the same lock.
 */
#include "support/ProcessorHarness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <condition_variable>
#include <limits>
#include <mutex>
#include <thread>

using lumbrant::test::publishedSnapshot;
using Processor = QuorvelAudioProcessor;
using Channel = QuorvelAudioProcessor::RenderChannel;

namespace
{
// Setters must not let non-finite values through, and a plain clamp would not stop a NaN, since
// every comparison with it is false.
constexpr float notANumber = std::numeric_limits<float>::quiet_NaN();
constexpr float infinity = std::numeric_limits<float>::infinity();

// The pointer serves only as an identity: the tests compare it and do not read through it. Values
// are read from the copy that publishedSnapshot returns.
const Processor::RenderState* currentSnapshot (Processor& p)
{
    const juce::ScopedLock lock (p.getLaneLock());
    return p.publishedRender.load();
}

/** Gives lane `lane` a buffer of `frames` stereo frames at `rate`, as a load would. */
void installBuffer (Processor& p, int lane, int frames, double rate)
{
    // The buffer is allocated and cleared before the lock is taken, which keeps the hold short.
    // Clearing is needed because a JUCE buffer's samples start out uninitialised.
    auto buffer = std::make_shared<juce::AudioBuffer<float>> (2, frames);
    buffer->clear();
    const juce::ScopedLock lock (p.getLaneLock());
    auto& l = p.lanes[(size_t) lane];
    l.current = buffer;
    l.rate = rate;
    l.name = "Loop";
    l.isLoop = true;
    l.bars = 2;
    l.fileBpm = 120.0;
    l.waveMin.fill (-0.5f);
    l.waveMax.fill (0.5f);
    // Publishing happens while the lock is still held, so the snapshot is built from a lane whose
    // fields all belong to the new buffer.
    p.publishRender();
}

/** Holds the lane lock on its own thread until released. */
class ForeignLockHolder
{
public:
    // A second thread is required because juce::CriticalSection is re-entrant: a try-lock on the
    // thread that already holds it would succeed. The constructor returns once the lock is held,
    // or after 10 s without it.
    explicit ForeignLockHolder (juce::CriticalSection& lock)
        : thread ([this, &lock]
          {
              // The lane lock is taken before `locked` is raised, so whoever sees the flag knows
              // the lock is held. It stays held through the wait below, until this function ends.
              const juce::ScopedLock held (lock);
              {
                  // The inner scope lets go of the mutex before notifying, so the woken
                  // constructor does not run straight into a mutex that is still taken.
                  const std::lock_guard<std::mutex> g (mutex);
                  locked = true;
              }
              wake.notify_all();
              std::unique_lock<std::mutex> g (mutex);
              wake.wait_for (g, std::chrono::seconds (10), [this] { return released; });
          })
    {
        std::unique_lock<std::mutex> g (mutex);
        wake.wait_for (g, std::chrono::seconds (10), [this] { return locked; });
    }

    // The flag is set under the mutex so that the waiting thread cannot miss it between testing
    // its condition and going to sleep. The join then guarantees that the lane lock is free again
    // and that no thread still uses the members.
    ~ForeignLockHolder()
    {
        {
            const std::lock_guard<std::mutex> g (mutex);
            released = true;
        }
        wake.notify_all();
        thread.join(); // bounded: the holder waits at most 10 s for the release
    }

    // False means that the constructor's wait ran out, in which case a test of lock contention
    // would prove nothing.
    bool isHolding() const { return locked; }

private:
    std::mutex mutex;
    std::condition_variable wake;
    bool locked = false, released = false;
    // Declared last because members are initialised in declaration order: the thread starts at
    // once and uses the mutex, the condition variable and both flags.
    std::thread thread;
};
} // namespace

//==============================================================================
TEST (LaneSettings, SettersClampAndPublish)
{
    // The kick lane's default level is -10 dB, a factor of about 0.316. Being neither 0 nor 1, it
    // shows clearly when a refused value left the volume alone.
    const float kickDefault = std::pow (10.0f, -10.0f / 20.0f);

    // Each case runs one or more setters and then reads one published field as a double, so that
    // floats, integers and switches share one table.
    struct Case
    {
        const char* what;
        std::function<void (Processor&)> set;
        std::function<double (const Channel&)> read; // lane 0's published value
        double expected;
    };
    auto volume = [] (const Channel& c) { return (double) c.volume; };
    auto pan = [] (const Channel& c) { return (double) c.pan; };
    auto cycle = [] (const Channel& c) { return (double) c.repeatCycleBeats; };
    auto fadeIn = [] (const Channel& c) { return (double) c.fadeIn; };
    auto fadeOut = [] (const Channel& c) { return (double) c.fadeOut; };
    auto trimStart = [] (const Channel& c) { return (double) c.trimStart; };
    auto trimEnd = [] (const Channel& c) { return (double) c.trimEnd; };
    auto velocity = [] (const Channel& c) { return (double) c.stepVel[3]; };

    // Cases that expect an old value to survive set a distinctive one first. Cycle 3 after 8 gives
    // 4, so an unsupported length becomes 4 and is neither kept out nor rounded back to 8. Trim
    // keeps at least 0.001 between its ends: (1.0, 0.2) becomes 0.999 and 1.0, and (0.5, 0.2)
    // becomes 0.5 and 0.501. One non-finite value in a pair rejects both.
    const Case cases[] = {
        { "volume in range", [] (Processor& p) { p.setSampleVolume (0, 2.5f); }, volume, 2.5 },
        { "volume above 4", [] (Processor& p) { p.setSampleVolume (0, 7.0f); }, volume, 4.0 },
        { "negative volume", [] (Processor& p) { p.setSampleVolume (0, -1.0f); }, volume, 0.0 },
        { "NaN volume", [] (Processor& p) { p.setSampleVolume (0, notANumber); }, volume, kickDefault },
        { "infinite volume", [] (Processor& p) { p.setSampleVolume (0, infinity); }, volume, kickDefault },
        { "pan in range", [] (Processor& p) { p.setChannelPan (0, 0.25f); }, pan, 0.25 },
        { "pan below -1", [] (Processor& p) { p.setChannelPan (0, -3.0f); }, pan, -1.0 },
        { "NaN pan", [] (Processor& p) { p.setChannelPan (0, 0.5f); p.setChannelPan (0, notANumber); }, pan, 0.5 },
        { "cycle 16", [] (Processor& p) { p.setChannelCycle (0, 16); }, cycle, 16 },
        { "cycle 3", [] (Processor& p) { p.setChannelCycle (0, 8); p.setChannelCycle (0, 3); }, cycle, 4 },
        { "cycle 32", [] (Processor& p) { p.setChannelCycle (0, 1); p.setChannelCycle (0, 32); }, cycle, 4 },
        { "fade in clamped", [] (Processor& p) { p.setChannelFades (0, 0.8f, -0.1f); }, fadeIn, 0.49 },
        { "fade out clamped", [] (Processor& p) { p.setChannelFades (0, 0.8f, -0.1f); }, fadeOut, 0.0 },
        { "NaN fade keeps both", [] (Processor& p) { p.setChannelFades (0, 0.2f, 0.3f); p.setChannelFades (0, notANumber, 0.1f); }, fadeOut, 0.3 },
        { "trim start past end", [] (Processor& p) { p.setChannelTrim (0, 1.0f, 0.2f); }, trimStart, 0.999 },
        { "trim end after late start", [] (Processor& p) { p.setChannelTrim (0, 1.0f, 0.2f); }, trimEnd, 1.0 },
        { "trim end before start", [] (Processor& p) { p.setChannelTrim (0, 0.5f, 0.2f); }, trimEnd, 0.501 },
        { "infinite trim keeps both", [] (Processor& p) { p.setChannelTrim (0, 0.25f, 0.75f); p.setChannelTrim (0, 0.1f, -infinity); }, trimEnd, 0.75 },
        { "velocity above 127", [] (Processor& p) { p.setStepVelocity (0, 3, 200); }, velocity, 127 },
        { "velocity 0", [] (Processor& p) { p.setStepVelocity (0, 3, 0); }, velocity, 1 },
        { "repeat", [] (Processor& p) { p.setChannelRepeat (0, true); }, [] (const Channel& c) { return (double) c.repeatEnabled; }, 1 },
        { "mute", [] (Processor& p) { p.setChannelMuted (0, true); }, [] (const Channel& c) { return (double) c.mute; }, 1 },
        { "solo", [] (Processor& p) { p.setChannelSolo (0, true); }, [] (const Channel& c) { return (double) c.solo; }, 1 },
        { "sequencer", [] (Processor& p) { p.setChannelSequencerEnabled (0, true); }, [] (const Channel& c) { return (double) c.sequencerEnabled; }, 1 },
        // Out-of-range lanes leave lane 0 (and every lane) alone.
        { "volume on lane -1", [] (Processor& p) { p.setSampleVolume (-1, 2.0f); }, volume, kickDefault },
        { "pan on lane 9", [] (Processor& p) { p.setChannelPan (9, 0.5f); }, pan, 0.0 },
    };

    for (const auto& c : cases)
    {
        Processor processor;
        c.set (processor);
        // The published state is checked rather than a getter, so a setter that stored its value
        // without publishing would fail. The tolerance covers float values such as 0.49 widened to
        // double.
        EXPECT_NEAR (c.read (publishedSnapshot (processor).channels[0]), c.expected, 1.0e-6) << c.what;
    }
}

TEST (LaneSettings, OutOfRangeLanesChangeNothingAndAnswerNeutralDefaults)
{
    Processor processor;
    const auto* before = currentSnapshot (processor);
    const int gridBefore = publishedSnapshot (processor).stepGridCounter;

    // These are the nearest invalid numbers on either side of lanes 0 to 8.
    for (int lane : { -1, 9 })
    {
        processor.setChannelPlaybackEnabled (lane, false);
        processor.setSampleVolume (lane, 2.0f);
        processor.setChannelRepeat (lane, true);
        processor.setChannelCycle (lane, 8);
        processor.setChannelSequencerEnabled (lane, true);
        processor.setStep (lane, 1, true);
        processor.setStepVelocity (lane, 1, 50);
        processor.setChannelMuted (lane, true);
        processor.setChannelSolo (lane, true);
        processor.setChannelPan (lane, 0.5f);
        processor.setChannelFades (lane, 0.1f, 0.1f);
        processor.setChannelTrim (lane, 0.1f, 0.9f);
        processor.playSample (lane);
        processor.stopSample (lane);
        processor.setChannelCategory (lane, 3);
        processor.setChannelLocked (lane, true);
        processor.setChannelDensity (lane, 0.9f);
        processor.setChannelSearchLoop (lane, false);

        // The neutral answers differ from lane 0's own values where it matters: the kick's volume
        // is about 0.316, so a bad index that was clamped to lane 0 would show up here.
        EXPECT_FLOAT_EQ (processor.getSampleVolume (lane), 1.0f);
        EXPECT_EQ (processor.getChannelCycle (lane), 4);
        EXPECT_EQ (processor.getStepVelocity (lane, 1), 100);
        EXPECT_FALSE (processor.isChannelPlaybackEnabled (lane));
        EXPECT_FALSE (processor.getChannelRepeat (lane));
        EXPECT_FALSE (processor.isChannelSequencerEnabled (lane));
        EXPECT_FALSE (processor.getStep (lane, 0));
        EXPECT_FALSE (processor.isChannelMuted (lane));
        EXPECT_FALSE (processor.isChannelSolo (lane));
        // A lane that does not exist is not audible, although it is neither muted nor shut out by
        // a solo.
        EXPECT_FALSE (processor.isChannelAudible (lane));
        EXPECT_FLOAT_EQ (processor.getChannelPan (lane), 0.0f);
        EXPECT_TRUE (processor.getLoadedSampleName (lane).isEmpty());
        EXPECT_TRUE (processor.getLoadedSamplePath (lane).isEmpty());
        EXPECT_EQ (processor.getChannelCategory (lane), -1);
        EXPECT_EQ (processor.getChannelMenuCode (lane), -1);
        EXPECT_FALSE (processor.isChannelLocked (lane));
        EXPECT_FLOAT_EQ (processor.getChannelDensity (lane), 0.0f);
        // This stays true after the call with false, the same answer that real lanes give.
        EXPECT_TRUE (processor.isChannelSearchLoop (lane));
        EXPECT_EQ (processor.getSampleView (lane).frames, 0);
        EXPECT_FALSE (processor.getChannelSampleInfo (lane).hasSample);
    }
    // Step indexes outside 0..31 are ignored the same way.
    processor.setStep (0, 32, true);
    processor.setStepVelocity (0, -1, 50);
    EXPECT_FALSE (processor.getStep (0, 32));
    EXPECT_EQ (processor.getStepVelocity (0, 32), 100);

    // One comparison covers all the setter calls above, since a publish by any of them would have
    // replaced the pointer.
    EXPECT_EQ (currentSnapshot (processor), before) << "nothing was published";
    EXPECT_EQ (publishedSnapshot (processor).stepGridCounter, gridBefore);
}

TEST (LaneSettings, RowOrderAcceptsOnlyNewPermutations)
{
    struct Case
    {
        const char* what;
        std::array<int, 9> order;
        bool stored;
    };
    // The last case is the default order itself. It is a valid permutation but changes nothing, so
    // the counter stays at 0, as it does for the refused ones.
    const Case cases[] = {
        { "a new permutation", { 8, 7, 6, 5, 4, 3, 2, 1, 0 }, true },
        { "a repeated lane", { 0, 1, 2, 3, 4, 5, 6, 7, 7 }, false },
        { "a lane 9", { 0, 1, 2, 3, 4, 5, 6, 7, 9 }, false },
        { "a lane -1", { -1, 1, 2, 3, 4, 5, 6, 7, 8 }, false },
        { "the current order", { 0, 5, 2, 1, 3, 4, 6, 7, 8 }, false },
    };
    for (const auto& c : cases)
    {
        Processor processor;
        const auto* snapshot = currentSnapshot (processor);
        const auto defaultOrder = processor.getRowOrder();
        processor.setRowOrder (c.order);
        // The counter tells a stored order from an ignored one even where the resulting order
        // looks the same.
        EXPECT_EQ (processor.rowOrderCounter.load(), c.stored ? 1 : 0) << c.what;
        EXPECT_EQ (processor.getRowOrder(), c.stored ? c.order : defaultOrder) << c.what;
        EXPECT_EQ (currentSnapshot (processor), snapshot) << c.what << ": the row order is not played";
    }
}

TEST (LaneSettings, StepCountIsSixteenUnlessExactlyThirtyTwo)
{
    Processor processor;
    const int grid = publishedSnapshot (processor).stepGridCounter;

    // 24 is neither rounded up nor refused: anything but 32 becomes 16, and the grid counter still
    // moves by one.
    processor.setStepCount (24);
    auto snapshot = publishedSnapshot (processor);
    EXPECT_EQ (processor.stepCount.load(), 16);
    EXPECT_EQ (snapshot.stepGridCounter, grid + 1);
    for (const auto& channel : snapshot.channels)
        EXPECT_EQ (channel.patternLength, 16);

    {
        const juce::ScopedLock lock (processor.getLaneLock());
        // A length that does not match the step count is planted directly. The step edit has to
        // overwrite it with 16, or the lane would run out of step with the others.
        processor.lanes[4].patternLength = 24;
    }
    processor.setStep (4, 5, true);
    EXPECT_EQ (publishedSnapshot (processor).channels[4].patternLength, 16) << "a step edit follows the step count";

    processor.setStepCount (32);
    EXPECT_EQ (processor.stepCount.load(), 32);
    EXPECT_EQ (publishedSnapshot (processor).channels[0].patternLength, 32);
}

TEST (LaneSettings, StepSwitchedOnAfreshResetsVelocityAndDelay)
{
    Processor processor; // Kick's step 0 is on by default
    processor.setStepVelocity (0, 0, 60);
    {
        // The delay is written directly and not published here. The next setStep publishes the
        // lane and carries it into the snapshot.
        const juce::ScopedLock lock (processor.getLaneLock());
        processor.lanes[0].stepDelay[0] = 12;
    }

    // Setting a step that is already on is no fresh start, so the edited velocity of 60 and the
    // delay of 12 have to survive.
    processor.setStep (0, 0, true);
    auto kick = publishedSnapshot (processor).channels[0];
    EXPECT_EQ (kick.stepVel[0], 60) << "an already-on step keeps its velocity";
    EXPECT_EQ (kick.stepDelay[0], 12);

    processor.setStep (0, 0, false);
    kick = publishedSnapshot (processor).channels[0];
    EXPECT_FALSE (kick.steps[0]);
    EXPECT_EQ (kick.stepVel[0], 60) << "a step switched off keeps its velocity";

    // Only the change from off to on resets the step, to velocity 100 and delay 0. Switching it
    // off kept the 60, so the reset happens here.
    processor.setStep (0, 0, true);
    kick = publishedSnapshot (processor).channels[0];
    EXPECT_TRUE (kick.steps[0]);
    EXPECT_EQ (kick.stepVel[0], 100);
    EXPECT_EQ (kick.stepDelay[0], 0);
    EXPECT_TRUE (processor.getStep (0, 0));
}

TEST (LaneSettings, PlaybackEnabledPublishesOnlyOnChange)
{
    Processor processor;
    const auto* before = currentSnapshot (processor);
    // Lane 3 is enabled by default, so this call changes nothing and must not publish or restart
    // the lane.
    processor.setChannelPlaybackEnabled (3, true);
    EXPECT_EQ (currentSnapshot (processor), before);
    EXPECT_EQ (publishedSnapshot (processor).channels[3].restartCounter, 0);

    {
        const juce::ScopedLock lock (processor.getLaneLock());
        // Planted so that switching the lane off has a pending entry to cancel; the published flag
        // must be false afterwards and the arm counter must have moved.
        processor.lanes[3].armOnEntry = true;
    }
    processor.setChannelPlaybackEnabled (3, false);
    const auto lane = publishedSnapshot (processor).channels[3];
    EXPECT_NE (currentSnapshot (processor), before);
    EXPECT_FALSE (lane.playbackEnabled);
    EXPECT_FALSE (lane.armOnEntry);
    EXPECT_EQ (lane.restartCounter, 1);
    EXPECT_EQ (lane.armCounter, 1);
}

TEST (LaneSettings, SequencerSwitchRestartsTheLaneAndTheGridEvenUnchanged)
{
    Processor processor;
    const int grid = publishedSnapshot (processor).stepGridCounter;
    processor.setChannelSequencerEnabled (1, false);
    const auto snapshot = publishedSnapshot (processor);
    EXPECT_EQ (snapshot.stepGridCounter, grid + 1);
    EXPECT_EQ (snapshot.channels[1].restartCounter, 1);
}

TEST (LaneSettings, SoloDecidesAudibility)
{
    Processor processor;
    for (int l = 0; l < 9; ++l)
        EXPECT_TRUE (processor.isChannelAudible (l));

    // One solo silences the other eight lanes without muting them, so audibility depends on all
    // the lanes and not just on the one asked about.
    processor.setChannelSolo (2, true);
    for (int l = 0; l < 9; ++l)
        EXPECT_EQ (processor.isChannelAudible (l), l == 2) << "lane " << l;

    // Mute wins over solo: the lane is still the only soloed one, yet it is not audible.
    processor.setChannelMuted (2, true);
    EXPECT_FALSE (processor.isChannelAudible (2));
    // The mute is lifted first, so that the disabled playback is the only thing left that can make
    // the lane inaudible.
    processor.setChannelMuted (2, false);
    processor.setChannelPlaybackEnabled (2, false);
    EXPECT_FALSE (processor.isChannelAudible (2));
}

TEST (LaneSettings, TrimBumpsItsCounterAndVolumeMarksTheLevelTouched)
{
    Processor processor;
    processor.setChannelTrim (6, 0.2f, 0.8f);
    processor.setSampleVolume (6, 1.0f);
    EXPECT_EQ (publishedSnapshot (processor).channels[6].trimCounter, 1);
    // The touched mark is read from the lane itself, under the lock that guards the lanes, while
    // the trim counter is read from the snapshot.
    const juce::ScopedLock lock (processor.getLaneLock());
    EXPECT_TRUE (processor.lanes[6].levelTouched);
}

TEST (LaneSettings, SwingIsClampedAndMarkedAsTheUsers)
{
    Processor processor;
    const auto* before = currentSnapshot (processor);

    // A NaN must leave both the value and the user mark alone. It comes first because the mark
    // would already be set after a valid call.
    processor.setSwing (notANumber);
    EXPECT_FLOAT_EQ (processor.swing.load(), 0.0f);
    EXPECT_FALSE (processor.swingUser.load()) << "a missing value is not a user's choice";

    processor.setSwing (1.5f);
    EXPECT_FLOAT_EQ (processor.swing.load(), 1.0f);
    EXPECT_TRUE (processor.swingUser.load());
    processor.setSwing (-0.2f);
    EXPECT_FLOAT_EQ (processor.swing.load(), 0.0f);
    // Swing is kept in atomics of its own, outside the render state, so changing it publishes
    // nothing.
    EXPECT_EQ (currentSnapshot (processor), before);
}

TEST (LaneSettings, PreviewAndGrooveCounters)
{
    Processor processor;
    // Stopping a lane switches its playback off and restarts it; the playSample call below
    // switches playback on again.
    processor.stopSample (4);
    auto lane = publishedSnapshot (processor).channels[4];
    EXPECT_FALSE (lane.playbackEnabled);
    EXPECT_EQ (lane.restartCounter, 1);

    const auto* before = currentSnapshot (processor);
    processor.playSample (4);
    lane = publishedSnapshot (processor).channels[4];
    EXPECT_NE (currentSnapshot (processor), before) << "publishes even without a preview";
    EXPECT_TRUE (lane.playbackEnabled);
    EXPECT_EQ (lane.previewCounter, 0) << "an empty lane has nothing to preview";

    // With a buffer in place the same call now counts as a preview, which shows that the empty
    // lane was the reason for the 0 above.
    installBuffer (processor, 4, 1000, 44100.0);
    processor.playSample (4);
    EXPECT_EQ (publishedSnapshot (processor).channels[4].previewCounter, 1);

    processor.startGroove();
    auto snapshot = publishedSnapshot (processor);
    EXPECT_TRUE (processor.grooveRunning.load());
    EXPECT_EQ (snapshot.transportCounter, 1);
    EXPECT_EQ (snapshot.channels[0].restartCounter, 1);
    EXPECT_EQ (snapshot.channels[0].armCounter, 1);
    // The counter stays at 1 from the earlier preview: while the groove runs, playSample does not
    // start another.
    processor.playSample (4);
    EXPECT_EQ (publishedSnapshot (processor).channels[4].previewCounter, 1) << "no preview while the groove runs";

    processor.stopGroove();
    snapshot = publishedSnapshot (processor);
    EXPECT_FALSE (processor.grooveRunning.load());
    EXPECT_EQ (snapshot.transportCounter, 2);
    EXPECT_EQ (snapshot.channels[0].restartCounter, 2);
    // Starting the groove moves the restart and arm counters of a lane together, but stopping
    // moves only the restart counter: nothing is armed when the groove ends.
    EXPECT_EQ (snapshot.channels[0].armCounter, 1);
}

//==============================================================================
TEST (LaneSettings, SampleViewAndInfoOfEmptyAndLoadedLanes)
{
    Processor processor;
    // Fades and trim belong to the lane, not to the sample, so they can be set and read back
    // before anything is loaded.
    processor.setChannelFades (7, 0.1f, 0.2f);
    processor.setChannelTrim (7, 0.25f, 0.75f);

    auto view = processor.getSampleView (7);
    EXPECT_EQ (view.frames, 0);
    // -1 means that there is no play position, which keeps it apart from 0, the start of the
    // sample.
    EXPECT_EQ (view.playPos, -1.0);
    EXPECT_FLOAT_EQ (view.fadeIn, 0.1f);
    EXPECT_FLOAT_EQ (view.fadeOut, 0.2f);
    EXPECT_FLOAT_EQ (view.trimStart, 0.25f);
    EXPECT_FLOAT_EQ (view.trimEnd, 0.75f);
    EXPECT_FALSE (processor.getChannelSampleInfo (7).hasSample);

    installBuffer (processor, 7, 88200, 44100.0);
    // The position is stored directly because no audio callback runs in this test to move it.
    processor.lanePlayPositions[7].store (0.5f);
    view = processor.getSampleView (7);
    EXPECT_EQ (view.name, "Loop");
    EXPECT_EQ (view.frames, 88200);
    EXPECT_DOUBLE_EQ (view.playPos, 0.5);
    EXPECT_FLOAT_EQ (view.waveMin[100], -0.5f);
    EXPECT_FLOAT_EQ (view.waveMax[511], 0.5f);

    const auto info = processor.getChannelSampleInfo (7);
    EXPECT_TRUE (info.hasSample);
    EXPECT_TRUE (info.isLoop);
    EXPECT_EQ (info.bars, 2);
    EXPECT_DOUBLE_EQ (info.fileBpm, 120.0);
    // 88200 frames at 44100 Hz are 2 seconds, so the length comes from the lane's own rate.
    EXPECT_DOUBLE_EQ (info.seconds, 2.0);
}

TEST (LaneSettings, DisplayGettersGiveUpWhileAnotherThreadHoldsTheLock)
{
    Processor processor;
    installBuffer (processor, 0, 4410, 44100.0);
    // The trim is set away from 0 and 1 so that the fallback view can be told from the lane's real
    // one. It has to be set before the holder exists, because a setter would wait for the lock.
    processor.setChannelTrim (0, 0.25f, 0.75f);

    const ForeignLockHolder holder (processor.getLaneLock());
    // Without this check a holder that never got the lock would let the getters read the lane as
    // usual, and the failures below would mislead.
    ASSERT_TRUE (holder.isHolding());

    // The getter returns at once with a default view instead of waiting, so a display is not held
    // up by a long hold of the lock elsewhere.
    const auto view = processor.getSampleView (0);
    EXPECT_TRUE (view.name.isEmpty());
    EXPECT_EQ (view.frames, 0);
    EXPECT_EQ (view.playPos, -1.0);
    EXPECT_FLOAT_EQ (view.trimStart, 0.0f);
    EXPECT_FLOAT_EQ (view.trimEnd, 1.0f);
    EXPECT_FALSE (processor.getChannelSampleInfo (0).hasSample);
}

//==============================================================================
TEST (LaneSettings, CategoryMenuCodesAndGenerationSettingsPublishNothing)
{
    Processor processor;
    // Lane 8 has a category set by default, 9, so it does not answer with its own index as lane 3
    // does.
    EXPECT_EQ (processor.getChannelCategory (8), 9);
    EXPECT_EQ (processor.getChannelCategory (3), 3) << "an unset category is the lane's own index";

    const auto* before = currentSnapshot (processor);
    struct Case
    {
        int code, category, menuCode;
    };
    // Codes 10 to 15 are alternative menu entries that share a category with a plain one: 13 and 5
    // both mean category 5. The menu code keeps the exact entry chosen, while the category answers
    // with the shared group.
    const Case cases[] = {
        { 6, 6, 6 },   { 10, 1, 10 }, { 11, 2, 11 }, { 12, 3, 12 },
        { 13, 5, 13 }, { 14, 6, 14 }, { 15, 8, 15 }, { 0, 0, 0 },
    };
    for (const auto& c : cases)
    {
        processor.setChannelCategory (2, c.code);
        EXPECT_EQ (processor.getChannelCategory (2), c.category) << "code " << c.code;
        EXPECT_EQ (processor.getChannelMenuCode (2), c.menuCode) << "code " << c.code;
    }
    // The table ends on code 0, so a distinctive code is set again before checking that unknown
    // ones leave it alone.
    processor.setChannelCategory (2, 13);
    for (int ignored : { 16, -1, 99 })
    {
        processor.setChannelCategory (2, ignored);
        EXPECT_EQ (processor.getChannelMenuCode (2), 13) << "code " << ignored;
    }

    processor.setChannelLocked (5, true);
    EXPECT_TRUE (processor.isChannelLocked (5));

    processor.setChannelDensity (5, 1.5f);
    EXPECT_FLOAT_EQ (processor.getChannelDensity (5), 1.0f);
    processor.setChannelDensity (5, -0.2f);
    EXPECT_FLOAT_EQ (processor.getChannelDensity (5), 0.0f);
    // The value in between makes the NaN check meaningful: after it the density must still be 0.7,
    // neither 0 nor 1.
    processor.setChannelDensity (5, 0.7f);
    processor.setChannelDensity (5, notANumber);
    EXPECT_FLOAT_EQ (processor.getChannelDensity (5), 0.7f);

    processor.setChannelSearchLoop (5, false);
    EXPECT_TRUE (processor.isChannelSearchLoop (5)) << "every pick is a loop";
    {
        const juce::ScopedLock lock (processor.getLaneLock());
        EXPECT_FALSE (processor.lanes[5].searchLoop) << "the flag is still kept for the state";
    }

    // The pointer was taken before the first setter, so this covers categories, lock, density and
    // loop search together: none of them reaches playback by itself.
    EXPECT_EQ (currentSnapshot (processor), before);
}
