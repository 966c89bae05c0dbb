// Offline blocks wait for loop renders: while the host renders faster than real
// time, a block whose loops are due for its tempo, key or swing plays them
// rendered, after a restore and after every change; in real time nothing waits.
// A worker that never answers ends the wait at its limit, and a host stopping, a
// new state or a generate end it at once.

#include "processor/PluginProcessor.h"
#include "support/EditFixtures.h"
#include "support/EffectSignals.h"
#include "support/LoopFixtures.h"
#include "support/PlaybackRig.h"
#include "support/SampleFiles.h"
#include "support/SignalMakers.h"
#include "support/StateFixtures.h"
#include "support/StretchSignals.h"
#include "support/TempHome.h"
#include "support/Watchdog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

using namespace lumbrant::test;

namespace
{
constexpr double rate = 44100.0;
constexpr int block = 2048;

using Processor = QuorvelAudioProcessor;

/** Two bars of a 440 Hz tone at 120 BPM (4 s), stereo. */
std::vector<std::vector<float>> toneChannels()
{
    return toStereo (stretch::makeSine (440.0, 176400, rate));
}

/** Frequency of a block's left channel past the entry crossfade at its start. */
double frequencyOf (const juce::AudioBuffer<float>& audio)
{
    const std::vector<float> left (audio.getReadPointer (0), audio.getReadPointer (0) + audio.getNumSamples());
    return stretch::measureFrequency (left, 256, (int) left.size(), rate);
}

/** A state holding the tone loop on the top-loop lane (no key to follow), saved
    before any host told a tempo: restored, it plays at its own 120 BPM until it
    is rendered for the host. */
juce::MemoryBlock toneLoopState()
{
    const auto file = writeWav (freshFolder ("offline-state").getChildFile ("Tone Loop 120bpm.wav"), toneChannels(), rate);
    auto first = quietProcessor();
    EXPECT_TRUE (first->loadSample (8, file));
    {
        const juce::ScopedLock lock (first->getLaneLock());
        EXPECT_TRUE (first->lanes[8].isLoop);
        EXPECT_EQ (first->lanes[8].fileBpm, 120.0);
    }
    return savedState (*first);
}

/** Renders the loop for the lane's present tempo and key and commits it, as a load does. */
void install (Processor& p, int lane, const Processor::PreparedSample& prepared)
{
    double semis = 0.0, bpm = 0.0;
    float used = 0.0f;
    auto render = p.renderLoopForGenerate (lane, prepared, semis, bpm, false, -1.0f, &used);
    const juce::ScopedLock lock (p.getLaneLock());
    p.commitPrepared (lane, prepared, std::move (render), semis, bpm, used);
    p.publishRender();
}

/** The two-bar tone loop of a 120 BPM file, rendered for the lane and committed. */
void installToneLoop (Processor& p, int lane, const char* name = "top loop.wav")
{
    install (p, lane, preparedLoop (toneChannels(), rate, 2, 120.0, name));
}

bool logHolds (const juce::String& text)
{
    return Processor::logFile().loadFileAsString().contains (text);
}
} // namespace

TEST (OfflineRenderWait, ARestoredLoopPlaysRenderedFromTheFirstBlockThatToldTheTempo)
{
    // Restored before the host told a tempo, the 120 BPM loop would play its own
    // render at 100 BPM: beat-locked, 440 x 100 / 120 = 367 Hz.
    const auto state = toneLoopState();
    struct Case
    {
        bool offline;
        double hz;
    };
    for (const auto& c : { Case { true, 440.0 }, Case { false, 440.0 * 100.0 / 120.0 } })
    {
        SCOPED_TRACE (c.offline ? "offline" : "real time");
        // The blocks come from the message thread, as some hosts' bounces do:
        // nothing the wait needs runs there.
        ASSERT_TRUE (juce::MessageManager::getInstance()->isThisTheMessageThread());
        auto p = quietProcessor();
        p->setNonRealtime (c.offline);
        restoreState (*p, state);
        HostRun host (*p, rate, 100.0, 2, block);
        const auto first = host.process (block);
        EXPECT_NEAR (frequencyOf (first), c.hz, 0.005 * c.hz);
        // In real time the block asked for nothing: the worker's debounce takes it.
        EXPECT_EQ (p->loopRenderAsked.load() > 0, c.offline);
        p->setPlayHead (nullptr);
    }
}

TEST (OfflineRenderWait, TempoAndKeyChangesPlayTheReRenderedLoopFromTheBlockAfterThem)
{
    struct Case
    {
        const char* what;
        std::function<void (Processor&, HostRun&)> change;
        double hz;
    };
    const Case cases[] = {
        // The old render at the new tempo would play 440 x 140 / 110 = 560 Hz.
        { "tempo 110 to 140", [] (Processor&, HostRun& host) { host.setTempo (140.0); }, 440.0 },
        // Three semitones up; the old render would stay at 440 Hz.
        { "key A minor to C minor", [] (Processor& p, HostRun&) { p.setGlobalTargetKey (0, true); }, 523.25 },
        { "swing 0 to 0.6", [] (Processor& p, HostRun&) { p.setSwing (0.6f); }, 440.0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto p = quietProcessor();
        p->setNonRealtime (true);
        HostRun host (*p, rate, 110.0, 2, block);
        host.process (block); // the host's tempo reaches the processor

        auto prepared = preparedLoop (toneChannels(), rate, 2, 120.0, "bass loop.wav");
        prepared.keyValid = true;
        prepared.keyRoot = 9; // A minor, the bass lane's default target
        prepared.keyMinor = true;
        install (*p, 5, prepared);
        for (int i = 0; i < 8; ++i)
            host.process (block);

        const auto asked = p->loopRenderAsked.load();
        c.change (*p, host);
        const auto after = host.process (block);
        EXPECT_GT (p->loopRenderAsked.load(), asked);
        EXPECT_NEAR (frequencyOf (after), c.hz, 0.005 * c.hz);
        {
            const juce::ScopedLock lock (p->getLaneLock());
            EXPECT_FALSE (p->loopRenderDueUnderLock (5));
        }
        // Once rendered, the blocks that follow ask for nothing more.
        const auto settled = p->loopRenderAsked.load();
        for (int i = 0; i < 4; ++i)
            EXPECT_NEAR (frequencyOf (host.process (block)), c.hz, 0.005 * c.hz);
        EXPECT_EQ (p->loopRenderAsked.load(), settled);
        p->setPlayHead (nullptr);
    }
}

TEST (OfflineRenderWait, ATempoRampIsFollowedOnceItHolds)
{
    // Real-time playback renders nothing while the tempo moves; a render per block
    // would make the bounce crawl. The first move waits (it may be a step), the
    // blocks of the ramp do not, and the first block at the held tempo does.
    auto p = quietProcessor();
    p->setNonRealtime (true);
    HostRun host (*p, rate, 110.0, 2, block);
    host.process (block);
    installToneLoop (*p, 8);
    host.process (block);

    const auto before = p->loopRenderAsked.load();
    for (int i = 1; i <= 20; ++i)
    {
        host.setTempo (110.0 + i);
        host.process (block);
    }
    EXPECT_EQ (p->loopRenderAsked.load(), before + 1);
    EXPECT_NEAR (frequencyOf (host.process (block)), 440.0, 0.005 * 440.0);
    EXPECT_EQ (p->loopRenderAsked.load(), before + 2);
    const juce::ScopedLock lock (p->getLaneLock());
    EXPECT_DOUBLE_EQ (p->lanes[8].loopRenderedBpm, 130.0);
    p->setPlayHead (nullptr);
}

TEST (OfflineRenderWait, ASecondBounceAfterRealTimePlaybackAtAnotherTempoPlaysItsOwnRender)
{
    // Bounce at 110, play at 140 in real time until the loop is rendered for it,
    // bounce at 110 again: the 140 render played at 110 would sound at
    // 440 x 110 / 140 = 346 Hz.
    auto p = quietProcessor();
    p->setNonRealtime (true);
    HostRun host (*p, rate, 110.0, 2, block);
    host.process (block);
    installToneLoop (*p, 8);
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR (frequencyOf (host.process (block)), 440.0, 0.005 * 440.0);

    p->setNonRealtime (false);
    host.setTempo (140.0);
    {
        const Watchdog watchdog (std::chrono::seconds (30), "a real-time re-render at 140 BPM");
        for (;;)
        {
            host.process (block);
            {
                const juce::ScopedLock lock (p->getLaneLock());
                if (p->lanes[8].loopRenderedBpm == 140.0)
                    break;
            }
            std::this_thread::sleep_for (std::chrono::milliseconds (5));
        }
    }

    p->setNonRealtime (true);
    host.setTempo (110.0);
    int stale = 0;
    for (int i = 0; i < 8; ++i)
        stale += std::abs (frequencyOf (host.process (block)) - 440.0) > 0.005 * 440.0 ? 1 : 0;
    EXPECT_EQ (stale, 0);
    p->setPlayHead (nullptr);
}

TEST (OfflineRenderWait, ARampCostsAFewPassesAtAnyBlockSizeAndIsFollowedOnceItHolds)
{
    struct Ramp
    {
        double from, to, seconds;
    };
    const Ramp ramps[] = { { 120.0, 121.0, 2.0 }, { 120.0, 130.0, 0.5 }, { 130.0, 126.0, 1.5 } };
    for (const auto& ramp : ramps)
        for (const int size : { 32, 256, 512, 4096 })
        {
            SCOPED_TRACE (juce::String (ramp.from) + " to " + juce::String (ramp.to) + " BPM over "
                          + juce::String (ramp.seconds) + " s in blocks of " + juce::String (size));
            auto p = quietProcessor();
            p->setNonRealtime (true);
            HostRun host (*p, rate, ramp.from, 2, size);
            host.process (size);
            for (const int lane : { 5, 8 })
                installToneLoop (*p, lane, "loop.wav");
            host.process (size);

            const auto before = p->loopRenderAsked.load();
            const long long start = host.samplesDone;
            const long long length = (long long) (ramp.seconds * rate);
            // The ramp, and its first block at the tempo it ends on.
            for (bool ended = false; ! ended;)
            {
                const double done = std::min (1.0, (double) (host.samplesDone - start) / (double) length);
                ended = done >= 1.0;
                host.setTempo (ramp.from + (ramp.to - ramp.from) * done);
                host.process (size);
            }
            // The tempo holds: this block plays the loops rendered for it.
            host.process (size);
            EXPECT_LE (p->loopRenderAsked.load() - before, 3u);
            const juce::ScopedLock lock (p->getLaneLock());
            for (const int lane : { 5, 8 })
            {
                EXPECT_DOUBLE_EQ (p->lanes[(size_t) lane].loopRenderedBpm, ramp.to) << "lane " << lane;
                EXPECT_FALSE (p->loopRenderDueUnderLock (lane)) << "lane " << lane;
            }
            p->setPlayHead (nullptr);
        }
}

TEST (OfflineRenderWait, ABounceStartingBetweenEntryPointsSoundsFromItsFirstBlock)
{
    // The restored loop is due in the first block: rendered there, it plays from
    // the start position at once, at every entry quantize. A jump while playing
    // still waits for its entry point: the old render, at the new tempo
    // 440 x 140 / 100 = 616 Hz, plays until the next bar.
    const auto state = toneLoopState();
    struct Case
    {
        double startBeat;
        int quantize; // sixteenth, beat, bar
        bool jump;
        double hz;
    };
    const Case cases[] = {
        { 1.0, 0, false, 440.0 }, { 1.0, 1, false, 440.0 }, { 1.0, 2, false, 440.0 },
        { 2.5, 0, false, 440.0 }, { 2.5, 1, false, 440.0 }, { 2.5, 2, false, 440.0 },
        { 8.5, 2, true, 616.0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE ("start at beat " + juce::String (c.startBeat) + ", quantize " + juce::String (c.quantize)
                      + (c.jump ? ", a jump while playing" : ""));
        auto p = quietProcessor();
        p->setNonRealtime (true);
        restoreState (*p, state);
        p->generateQuantize = c.quantize; // after the restore, which brings the saved one
        HostRun host (*p, rate, 100.0, 2, block);
        if (c.jump)
        {
            for (int i = 0; i < 4; ++i)
                host.process (block);
            host.setTempo (140.0);
        }
        host.moveBy (c.startBeat - host.startBeat - (double) host.samplesDone * host.beatsPerSample());
        const auto& first = host.process (block);
        EXPECT_GT (rmsDb (std::vector<float> (first.getReadPointer (0), first.getReadPointer (0) + block), 256, block),
                   -20.0);
        EXPECT_NEAR (frequencyOf (first), c.hz, 0.005 * c.hz);
        p->setPlayHead (nullptr);
    }
}

TEST (OfflineRenderWait, AWorkerThatNeverAnswersEndsTheWaitAtTheLimitOnce)
{
    const ScopedTempHome home;
    auto p = processorWithIdleWorker();
    p->setNonRealtime (true);
    p->offlineRenderWaitLimitMs = 300;
    installToneLoop (*p, 8); // due once a tempo is told
    HostRun host (*p, rate, 110.0, 2, block);
    {
        const Watchdog watchdog (std::chrono::seconds (20), "an offline block whose worker never answers");
        host.process (block);
        // Later blocks play on while the worker owes its answer: no block waits the
        // limit again.
        for (int i = 0; i < 20; ++i)
            host.process (block);
    }
    EXPECT_EQ (p->loopRenderAsked.load(), 1u);
    EXPECT_TRUE (logHolds ("OFFLINE loops not rendered within 0.3 s"));
    p->setPlayHead (nullptr);
}

TEST (OfflineRenderWait, AHostStoppingANewStateOrAGenerateEndAWaitAtOnce)
{
    const ScopedTempHome home;
    const auto state = toneLoopState();
    struct Case
    {
        const char* what;
        std::function<void (Processor&)> end;
    };
    const Case cases[] = {
        { "the host lets go of its resources", [] (Processor& p) { p.releaseResources(); } },
        { "the host stops processing", [] (Processor& p) { p.reset(); } },
        { "a new state", [&state] (Processor& p) { restoreState (p, state); } },
        { "a generate", [] (Processor& p) { p.generateAll(); } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto p = processorWithIdleWorker();
        p->setNonRealtime (true);
        p->offlineRenderWaitLimitMs = 600000;
        installToneLoop (*p, 8);
        HostRun host (*p, rate, 110.0, 2, block);
        {
            const Watchdog watchdog (std::chrono::seconds (20), c.what);
            std::thread audio ([&host] { host.process (block); });
            while (p->loopRenderAsked.load() == 0)
                std::this_thread::sleep_for (std::chrono::milliseconds (1));
            c.end (*p);
            audio.join();
        }
        EXPECT_FALSE (logHolds ("OFFLINE loops not rendered"));
        p->setPlayHead (nullptr);
    }
}

TEST (OfflineRenderWaitStress, ABounceThroughChangesAndInterruptionsNeverHangs)
{
    // The audio thread bounces with a tempo that steps every few blocks while
    // another thread moves the key and the swing and now and then stops the host
    // or restores a state: every block returns, no wait runs out of time.
    const ScopedTempHome home;
    const auto state = toneLoopState();
    auto p = quietProcessor();
    p->setNonRealtime (true);
    HostRun host (*p, rate, 110.0, 2, 512);
    host.process (512);
    installToneLoop (*p, 5, "bass loop.wav");
    installToneLoop (*p, 8);

    std::atomic<bool> done { false };
    {
        const Watchdog watchdog (std::chrono::seconds (300), "a bounce through changes");
        std::thread changes ([&]
        {
            for (int i = 0; i < 12; ++i)
            {
                p->setGlobalTargetKey (i % 2 == 0 ? 0 : 9, true);
                p->setSwing (i % 3 == 0 ? 0.4f : 0.0f);
                if (i % 3 == 1)
                    p->reset();
                if (i % 5 == 4)
                    restoreState (*p, state);
                std::this_thread::sleep_for (std::chrono::milliseconds (30));
            }
            done = true;
        });
        for (int b = 0; ! done.load() || b < 40; ++b)
        {
            if (b % 16 == 0)
                host.setTempo (b % 32 == 0 ? 110.0 : 126.0);
            host.process (512);
        }
        changes.join();
    }
    EXPECT_GT (p->loopRenderAsked.load(), 4u);
    EXPECT_FALSE (logHolds ("OFFLINE loops not rendered"));
    p->setPlayHead (nullptr);
}

