// Offline blocks wait for loop renders. In real time a change of tempo or swing
// reaches the loops once the worker's debounce has seen it settle (about 0.7 s of
// wall time) and the render is done; meanwhile the loops play their old render.
// A host that renders faster than real time covers many seconds of the song in
// that time, so a bounce would play loops not yet rendered for it. While the host
// renders offline, a block whose loops may be due therefore asks the worker for a
// pass at once and waits for it.
//
// Threads: awaitLoopRenders runs on the audio thread, only while isNonRealtime().
// It takes `generationMutex` for the store of the ask only and then waits on
// `renderWaitMutex` alone, so the worker's pass (which takes `laneLock` and
// `generationMutex`) never waits for it. The wait is bounded by
// `offlineRenderWaitLimitMs` and ended at once by endRenderWait. Nothing here or in
// the worker's pass needs the message thread.

#include "processor/PluginProcessor.h"

#include "library/RenderDebounce.h"

#include <chrono>
#include <cmath>

namespace
{
// The worker's debounce bands: a smaller move asks for no render in real time
// either (the pass itself decides which loops are due).
using QuorvelRenderDebounce::steadyBpm;
using QuorvelRenderDebounce::steadySwing;
} // namespace

void QuorvelAudioProcessor::awaitLoopRenders()
{
    const bool known = hostTempoKnown.load();
    const double bpm = hostBpm.load();
    const float swingNow = swing.load();
    auto& sync = offlineSync;

    // A tempo that moves on this block and the one before is a ramp: real-time
    // playback renders nothing until it holds, and a render per block would make
    // the bounce crawl. The loops follow it once it holds again. The first tempo
    // a host tells is no move.
    const bool movedThisBlock = known && sync.lastBlockKnown && ! (std::abs (bpm - sync.lastBlockBpm) < steadyBpm);
    const bool ramp = movedThisBlock && sync.lastBlockMoved;
    sync.lastBlockMoved = movedThisBlock;
    sync.lastBlockKnown = known;
    sync.lastBlockBpm = bpm;
    if (ramp)
        return;

    // Until the host tells a tempo, `hostBpm` is only a default.
    const bool tempoMoved = known != sync.tempoKnown || (known && ! (std::abs (bpm - sync.bpm) < steadyBpm));
    const bool swingMoved = ! (std::abs (swingNow - sync.swing) < steadySwing);
    // A pass asked for elsewhere (a key or tune setter, a restore) may be pending
    // or already running: either is waited for.
    if (! tempoMoved && ! swingMoved && ! loopRenderPending.load() && ! loopRenderRunning.load())
        return;
    // A worker that has not answered an ask that ran out of time is still busy
    // (a render far beyond the limit): the blocks play on without waiting until
    // it answers, instead of each waiting the whole limit again.
    if (loopRenderAnswered.load() < sync.overdueAsk)
        return;
    sync.tempoKnown = known;
    sync.bpm = bpm;
    sync.swing = swingNow;

    const uint32_t ends = renderWaitEnds.load();
    const uint64_t ask = loopRenderAsked.fetch_add (1) + 1;
    {
        const std::lock_guard<std::mutex> lock (generationMutex);
        if (generationStop.load())
            return;
        loopRenderPending.store (true);
        // A running prefetch ends early: the bounce must not wait on picks for a
        // generate that may never come. The next request's prefetch starts again.
        generateRequested.store (true);
    }
    generationWake.notify_one();

    const auto started = std::chrono::steady_clock::now();
    const auto limit = std::chrono::milliseconds (std::max (0, offlineRenderWaitLimitMs.load()));
    bool answered = false, ended = false;
    {
        std::unique_lock<std::mutex> lock (renderWaitMutex);
        renderWaitWake.wait_until (lock, started + limit, [&]
        {
            ended = closing.load() || renderWaitEnds.load() != ends;
            // Pending again (a render overtaken, a tune moved meanwhile): the pass
            // that follows is waited for too.
            answered = loopRenderAnswered.load() >= ask && ! loopRenderPending.load() && ! loopRenderRunning.load();
            return ended || answered;
        });
    }

    if (! answered && ! ended)
    {
        sync.overdueAsk = ask;
        appendLog ("OFFLINE loops not rendered within " + juce::String (limit.count() / 1000.0, 1)
                   + " s: the bounce plays what the lanes hold until the worker is done");
    }
}

void QuorvelAudioProcessor::answerRenderWait (uint64_t asked)
{
    {
        const std::lock_guard<std::mutex> lock (renderWaitMutex);
        loopRenderAnswered.store (asked);
        loopRenderRunning.store (false);
    }
    renderWaitWake.notify_all();
}

void QuorvelAudioProcessor::endRenderWait()
{
    {
        const std::lock_guard<std::mutex> lock (renderWaitMutex);
        renderWaitEnds.fetch_add (1);
    }
    renderWaitWake.notify_all();
}

void QuorvelAudioProcessor::reset()
{
    // A host stopping its processing may do so while a block waits.
    endRenderWait();
}
