/*
 * Checks how a lane's detected key, its target key and its tune turn into the pitch shift that
 * playback sees. Most tests plant a detected key straight into a lane under the lane lock, then
 * call a target setter, which recomputes the shift, and read the result through a getter or the
 * published snapshot. The order matters, because planting a key neither recomputes nor publishes
 * anything. The last tests cover lane numbers outside 0 to 8 and the wake-up that a setter sends
 * to the generation worker.
 */
#include "support/ProcessorHarness.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

using lumbrant::test::publishedSnapshot;
using Processor = QuorvelAudioProcessor;

namespace
{
// A lane that is melodic by default, so it carries a key shift without being recategorised first.
constexpr int synthLane = 6;

// Roots count semitones up from C, so 9 is A and 4 is E. The two cents fields come last with
// defaults, which lets a case without a cents reading leave them out.
struct DetectedKey
{
    bool valid;
    int root;
    bool minor;
    bool centsValid = false;
    double cents = 0.0;
};

/** Gives a lane a short buffer and a detected key, as installing a sample would. */
void setDetectedKey (Processor& p, int lane, const DetectedKey& key)
{
    // Lanes are shared with other threads, so they are written under the lane lock. The shift
    // stays stale until a target setter or recomputeKeyShiftUnderLock runs.
    const juce::ScopedLock lock (p.getLaneLock());
    auto& l = p.lanes[(size_t) lane];
    l.current = std::make_shared<juce::AudioBuffer<float>> (1, 64);
    l.keyValid = key.valid;
    l.keyRoot = key.root;
    l.keyMinor = key.minor;
    l.keyCentsValid = key.centsValid;
    l.keyCents = key.cents;
}
} // namespace

TEST (KeySettings, KeyShiftFollowsTheKeySignature)
{
    struct Case
    {
        const char* what;
        DetectedKey detected;
        int targetRoot;
        bool targetMinor;
        double shift;
    };
    // Major keys count as their relative minor, nine semitones up modulo 12. The difference from
    // detected to target is folded into -5 to 6, and the cents, limited to 50, are then taken off.
    // D minor to A minor is 9 - 2 = 7, which folds to -5. A major becomes F# minor (18 mod 12 =
    // 6), so aiming at A minor gives 3, and 20 cents sharp leaves 2.8.
    const Case cases[] = {
        { "A minor to A minor", { true, 9, true }, 9, true, 0.0 },
        { "C major to A minor", { true, 0, false }, 9, true, 0.0 },
        { "E minor to A minor", { true, 4, true }, 9, true, 5.0 },
        { "D minor to A minor folds down", { true, 2, true }, 9, true, -5.0 },
        { "C minor to F# minor stays up", { true, 0, true }, 6, true, 6.0 },
        { "pitched A, 20 cents sharp", { true, 9, false, true, 20.0 }, 9, true, 2.8 },
        { "cents beyond 50 count as 50", { true, 9, true, true, 80.0 }, 9, true, -0.5 },
        { "no target, no cents correction", { true, 4, true, true, 30.0 }, -1, false, 0.0 },
        { "key not detected", { false, 4, true }, 9, true, 0.0 },
        { "major target", { true, 9, true }, 0, false, 0.0 },
    };
    for (const auto& c : cases)
    {
        Processor processor;
        setDetectedKey (processor, synthLane, c.detected);
        processor.setChannelTargetKey (synthLane, c.targetRoot, c.targetMinor);
        EXPECT_NEAR (processor.getChannelKeyShift (synthLane), c.shift, 1.0e-9) << c.what;
    }
}

TEST (KeySettings, OnlyMelodicLanesCarryAKeyShift)
{
    Processor processor;
    setDetectedKey (processor, 0, { true, 4, true });
    processor.setChannelTargetKey (0, 9, true);
    EXPECT_EQ (processor.getChannelTargetRoot (0), 9) << "any lane stores its target";
    EXPECT_DOUBLE_EQ (processor.getChannelKeyShift (0), 0.0);

    // Recategorised to bass, the kick lane follows its target once recomputed.
    processor.setChannelCategory (0, 13);
    {
        // Changing the category neither recomputes the shift nor publishes, so the test does both
        // itself, in that order and under one hold of the lock; publishing first would hand out
        // the old shift.
        const juce::ScopedLock lock (processor.getLaneLock());
        processor.recomputeKeyShiftUnderLock (0);
        processor.publishRender();
    }
    EXPECT_DOUBLE_EQ (processor.getChannelKeyShift (0), 5.0);
    EXPECT_DOUBLE_EQ (publishedSnapshot (processor).channels[0].pitch, 5.0) << "a one-shot plays its key shift";
}

TEST (KeySettings, TuneAndTargetRootAreClamped)
{
    struct Case
    {
        int tune, storedTune, root, storedRoot;
    };
    // Tune is held within -12 to 12 and the root within -1 to 11, where -1 stands for no target.
    // Values are clamped and not wrapped: root 14 becomes 11, not 2.
    const Case cases[] = { { 15, 12, 14, 11 }, { -20, -12, -3, -1 }, { 5, 5, 4, 4 } };
    for (const auto& c : cases)
    {
        Processor processor;
        processor.setChannelTune (synthLane, c.tune);
        processor.setChannelTargetKey (synthLane, c.root, false);
        EXPECT_EQ (processor.getChannelTune (synthLane), c.storedTune);
        EXPECT_EQ (publishedSnapshot (processor).channels[synthLane].semitones, c.storedTune);
        EXPECT_EQ (processor.getChannelTargetRoot (synthLane), c.storedRoot);
        EXPECT_FALSE (processor.getChannelTargetMinor (synthLane));
    }
}

TEST (KeySettings, GlobalTargetKeyTouchesMelodicLanesOnly)
{
    Processor processor;
    // Swapping the roles of lanes 2 and 6 shows that a lane counts as melodic by its category, not
    // its index. Afterwards lanes 2, 5 and 7 are the melodic ones.
    processor.setChannelCategory (2, 5);  // the hat lane now holds bass
    processor.setChannelCategory (6, 0);  // the synth lane now holds a kick
    setDetectedKey (processor, 5, { true, 4, true });

    processor.setGlobalTargetKey (14, false);

    for (int lane = 0; lane < 9; ++lane)
    {
        const bool melodic = lane == 2 || lane == 5 || lane == 7;
        // Lane 6 holds root 9 without any call here setting it, so an untouched lane 6 must still
        // answer 9 while the other skipped lanes answer -1.
        const int unchangedRoot = lane == 6 ? 9 : -1;
        EXPECT_EQ (processor.getChannelTargetRoot (lane), melodic ? 11 : unchangedRoot) << "lane " << lane;
    }
    // E minor aimed at B major (relative minor G#): d = 4.
    EXPECT_DOUBLE_EQ (processor.getChannelKeyShift (5), 4.0);
    EXPECT_DOUBLE_EQ (publishedSnapshot (processor).channels[5].pitch, 4.0);
}

TEST (KeySettings, DetectedKeyText)
{
    struct Case
    {
        const char* what;
        int lane;
        bool loaded;
        DetectedKey key;
        const char* text;
    };
    // Root 14 reads as B because it is clamped to 11; wrapping it would give D. The key in the
    // first case is never installed, since that lane stays unloaded.
    const Case cases[] = {
        { "empty melodic lane", 5, false, { true, 9, true }, "" },
        { "undetected key", 5, true, { false, 0, false }, "?" },
        { "pitched one-shot", 7, true, { true, 9, false }, "A maj" },
        { "minor key", 6, true, { true, 1, true }, "C# min" },
        { "root beyond B", 6, true, { true, 14, true }, "B min" },
        { "drum lane", 0, true, { true, 9, true }, "" },
    };
    for (const auto& c : cases)
    {
        Processor processor;
        if (c.loaded)
            setDetectedKey (processor, c.lane, c.key);
        EXPECT_EQ (processor.getChannelDetectedKeyText (c.lane), juce::String (c.text)) << c.what;
    }
    Processor processor;
    EXPECT_TRUE (processor.getChannelDetectedKeyText (9).isEmpty());
}

TEST (KeySettings, TuneLockStaysOnAndBadLanesAnswerDefaults)
{
    Processor processor;
    // Publishing swaps in another state object, so an unchanged pointer after the calls shows that
    // nothing was published.
    const auto* before = processor.publishedRender.load();
    for (int lane : { -1, 9 })
    {
        processor.setChannelTune (lane, 3);
        processor.setChannelTargetKey (lane, 2, true);
        processor.setChannelTuneLocked (lane, true);
        EXPECT_FALSE (processor.isChannelTuneLocked (lane));
        EXPECT_EQ (processor.getChannelTune (lane), 0);
        EXPECT_EQ (processor.getChannelTargetRoot (lane), -1);
        EXPECT_FALSE (processor.getChannelTargetMinor (lane));
        EXPECT_DOUBLE_EQ (processor.getChannelKeyShift (lane), 0.0);
    }
    EXPECT_EQ (processor.publishedRender.load(), before);
    EXPECT_FALSE (processor.loopRenderPending.load()) << "an ignored call wakes nobody";

    // The unlock request is accepted but has no effect: both the getter and the stored flag still
    // say locked.
    processor.setChannelTuneLocked (3, false);
    EXPECT_TRUE (processor.isChannelTuneLocked (3));
    const juce::ScopedLock lock (processor.getLaneLock());
    EXPECT_TRUE (processor.lanes[3].locked);
}

TEST (KeySettings, SettersWakeTheGenerationWorker)
{
    // A stand-in worker that sleeps until the re-render flag rises; only a
    // notification wakes it well before its own 5 s limit.
    auto woken = std::make_shared<std::atomic<bool>> (false);
    Processor::WorkerHooks hooks;
    // The flag is captured by value as a shared pointer, so it lives as long as the worker's copy
    // of this body. Both waits test their condition under generationMutex, which makes spurious
    // wake-ups harmless.
    hooks.generationBody = [woken] (Processor& p)
    {
        std::unique_lock<std::mutex> lock (p.generationMutex);
        p.generationWake.wait_for (lock, std::chrono::seconds (5),
                                   [&p] { return p.loopRenderPending.load() || p.generationStop.load(); });
        // After a missed notification this would still store true once the 5 s ran out, but the
        // test waits only 2 s for it and would already have failed.
        woken->store (p.loopRenderPending.load());
        p.generationWake.wait_for (lock, std::chrono::seconds (10), [&p] { return p.generationStop.load(); });
    };
    // The hooks apply to the next worker, so they have to be set before the processor is
    // constructed.
    Processor::setNextWorkerHooks (hooks);

    Processor processor;
    EXPECT_FALSE (processor.loopRenderPending.load());
    processor.setChannelTune (5, 2);
    EXPECT_TRUE (processor.loopRenderPending.load());
    EXPECT_TRUE (lumbrant::test::waitFor ([&] { return woken->load(); }, 2000));
}
