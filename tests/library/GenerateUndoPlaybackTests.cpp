// Generate undo and redo heard through the audio callback: a lane the restore
// leaves as it is plays on without a break while the worker restores the others,
// and an undo or redo with nothing to step to posts nothing at all.

#include "support/GenerationFixtures.h"
#include "support/PlaybackRig.h"
#include "support/ProcessorHarness.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <thread>

using namespace lumbrant::test;

namespace
{
using Processor = QuorvelAudioProcessor;

constexpr double rate = 44100.0, bpm = 124.0;
constexpr int block = 512;
constexpr int beforeServe = 8192; // played while the worker cannot serve the request yet
constexpr int afterServe = 2 * 85400; // two bars at 124 bpm: every entry point has passed
constexpr int timeoutMs = 60000;

/** Lane `lane` plays a constant loop on its own: every other lane is muted. The
    lane keeps its file path, so a restore finds its file unchanged, and it has no
    unstretched source, so no loop re-render replaces the constant. */
void playAlone (Processor& p, int lane)
{
    const auto loop = constantSample ((int) rate, 0.5f);
    const juce::ScopedLock lock (p.getLaneLock());
    for (int l = 0; l < Processor::laneCount; ++l)
    {
        auto& x = p.lanes[(size_t) l];
        x.mute = l != lane;
        x.solo = false;
        x.pump.on = false;
    }
    auto& l = p.lanes[(size_t) lane];
    l.current = loop;
    l.unedited = loop;
    l.loopSource = nullptr;
    l.editLog.clear();
    l.active = 0;
    l.rate = rate;
    l.isLoop = true;
    l.bars = 1;
    l.sequencerEnabled = false;
    l.repeatEnabled = false;
    l.playbackEnabled = true;
    l.volume = 1.0f;
    l.pan = 0.0f;
    l.trimStart = 0.0f;
    l.trimEnd = 1.0f;
    l.fadeIn = l.fadeOut = 0.0f;
    l.eqOn = false;
    l.fx = {};
    ++l.restartCounter;
    p.publishRender();
}

/** Watches the output for a break: no sample falls silent, and none moves by
    more than the entry fade's step of the steady level. */
struct ContinuityWatch
{
    float steady = 0.0f;
    float previous = 0.0f;
    int silent = 0;     // samples at zero
    int jumps = 0;      // steps larger than the entry fade allows
    int firstBreak = -1;
    int seen = 0;

    void add (const juce::AudioBuffer<float>& out)
    {
        for (int i = 0; i < out.getNumSamples(); ++i, ++seen)
        {
            const float now = out.getSample (0, i);
            const bool quiet = now == 0.0f;
            const bool jump = std::abs (now - previous) > steady / 128.0f + 1.0e-6f;
            silent += quiet ? 1 : 0;
            jumps += jump ? 1 : 0;
            if ((quiet || jump) && firstBreak < 0)
                firstBreak = seen;
            previous = now;
        }
    }
};

/** Posts `code` while the lane lock is held, so the worker cannot serve it yet,
    plays on through the restore and two bars after it, and watches the output. */
ContinuityWatch playThrough (Processor& p, HostRun& run, int code)
{
    ContinuityWatch watch;
    watch.steady = run.process (block).getSample (0, block - 1);
    watch.previous = watch.steady;

    const uint32_t before = p.generateRequestCounter.load();
    {
        const juce::ScopedLock hold (p.getLaneLock());
        p.queueGeneration (code);
        for (int done = 0; done < beforeServe; done += block)
            watch.add (run.process (block));
    }
    const uint32_t request = p.generateRequestCounter.load();
    const bool posted = request != before;
    const auto deadline = juce::Time::getMillisecondCounterHiRes() + timeoutMs;
    while (posted && ! p.generateServed (request) && juce::Time::getMillisecondCounterHiRes() < deadline)
    {
        watch.add (run.process (block));
        std::this_thread::sleep_for (std::chrono::milliseconds (1)); // leave the cores to the restore
    }
    EXPECT_TRUE (! posted || p.generateServed (request)) << "request " << code << " served";
    for (int done = 0; done < afterServe; done += block)
        watch.add (run.process (block));
    return watch;
}

void expectContinuous (const ContinuityWatch& watch, const char* what)
{
    EXPECT_GT (watch.steady, 0.1f) << what;
    EXPECT_EQ (watch.silent, 0) << what << ": silent samples, the first break at " << watch.firstBreak;
    EXPECT_EQ (watch.jumps, 0) << what << ": jumps, the first break at " << watch.firstBreak;
}
} // namespace

TEST (GenerateUndoPlayback, ALaneTheRestoreLeavesAlonePlaysOnThroughUndoAndRedo)
{
    GrooveRig rig;
    ASSERT_TRUE (rig.indexed);
    auto& p = rig.processor;
    ASSERT_TRUE (rig.settle (Processor::requestAll));

    // The top loop lane is on hold while the second generate stores its entry,
    // then let go: the undo of that generate does not restore it.
    constexpr int lane = 8;
    p.setChannelLocked (lane, true);
    ASSERT_TRUE (rig.settle (Processor::requestAll));
    p.setChannelLocked (lane, false);
    playAlone (p, lane);

    HostRun run (p, rate, bpm);
    run.render (afterServe, block); // every lane's last generate has entered

    const auto undo = playThrough (p, run, Processor::requestUndo);
    expectContinuous (undo, "undo");
    EXPECT_EQ (p.getGenerateRedoCount(), 1);

    // The redo's entry holds the lane as it is now: it changes nothing there either.
    const auto redo = playThrough (p, run, Processor::requestRedo);
    expectContinuous (redo, "redo");
    EXPECT_EQ (p.getGenerateRedoCount(), 0);

    // Nothing left to redo: nothing is posted and the groove plays on.
    const auto requests = p.generateRequestCounter.load();
    const auto emptyRedo = playThrough (p, run, Processor::requestRedo);
    expectContinuous (emptyRedo, "redo with an empty stack");
    EXPECT_EQ (p.generateRequestCounter.load(), requests);
}

TEST (GenerateUndoPlayback, AnEmptyStackPostsNothingAndEveryLanePlaysOn)
{
    auto p = quietProcessor();
    playAlone (*p, 5);
    HostRun run (*p, rate, bpm);
    run.render (4096, block);

    for (const int code : { Processor::requestUndo, Processor::requestRedo })
    {
        SCOPED_TRACE (code);
        expectContinuous (playThrough (*p, run, code), "empty stack");
        EXPECT_EQ (p->generateRequestCounter.load(), 0u);
        EXPECT_EQ (p->generateLaneMask.load(), 0u);
    }
}
