// Offline blocks wait for loop renders. In real time a change of tempo or swing
// reaches the loops once the worker's debounce has seen it settle (about 0.7 s of
// wall time) and the render is done; meanwhile the loops play their old render.
// A host that renders faster than real time covers many seconds of the song in
// that time, so a bounce would play loops not yet rendered for it. While the host
// renders offline, a block whose loops are due therefore asks the worker for a
// pass at once and waits for it.
//
// Threads: awaitLoopRenders runs on the audio thread, only while isNonRealtime().
// It takes `laneLock` to read which lanes are due, `generationMutex` for the store
// of the ask only, and then waits on
// `renderWaitMutex` alone, so the worker's pass (which takes `laneLock` and
// `generationMutex`) never waits for it. The wait is bounded by
// `offlineRenderWaitLimitMs` and ended at once by endRenderWait. Nothing here or in
// the worker's pass needs the message thread.

#include "processor/PluginProcessor.h"

#include "library/RenderDebounce.h"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace
{
// The worker's debounce, in real time, looks at the tempo every `lookIntervalMs`
// and sees it move when it changed by at least `steadyBpm` since its last look. An
// offline block judges a move by the same rate over the audio it covers, so a ramp
// is one whatever the host's block size: a block that moves by less than this rate
// is holding, and a ramp is one that moves faster on this block and the one before.
constexpr double rampBpmPerSecond
    = QuorvelRenderDebounce::steadyBpm * 1000.0 / QuorvelRenderDebounce::lookIntervalMs;
} // namespace

void QuorvelAudioProcessor::awaitLoopRenders (int blockSamples)
{
    const bool known = hostTempoKnown.load();
    const double bpm = hostBpm.load();
    const float swingNow = swing.load();
    auto& sync = offlineSync;

    // While the tempo keeps moving, real-time playback renders nothing: a render
    // per block would make the bounce crawl. The loops follow it once it holds
    // again. The first move may be a step and is followed at once; the first tempo
    // a host tells is no move.
    const double seconds = std::max (0, blockSamples) / std::max (currentSampleRate, 1.0);
    const bool movedThisBlock = known && sync.lastBlockKnown
                                && ! (std::abs (bpm - sync.lastBlockBpm) < rampBpmPerSecond * seconds);
    const bool ramp = movedThisBlock && sync.lastBlockMoved;
    sync.lastBlockMoved = movedThisBlock;
    sync.lastBlockKnown = known;
    sync.lastBlockBpm = bpm;
    if (ramp)
        return;

    // Whether a lane's render is due is asked of the lanes themselves, not of what
    // the last offline block saw: real-time playback, a new state or a switch
    // between real time and offline may have left them rendered for anything. The
    // host renders offline, so waiting for the lane lock here is allowed.
    bool due = false;
    {
        const juce::ScopedLock lock (laneLock);
        due = anyLoopRenderDueUnderLock();
    }
    // A lane whose render cannot be made stays due: once a pass has tried it for
    // this tempo and swing and nothing was installed since, asking again would only
    // repeat the failure on every block.
    const uint32_t installs = (uint32_t) generationCounter.load();
    const bool triedAlready = sync.tried && sync.triedInstalls == installs && sync.triedKnown == known
                              && sync.triedBpm == bpm && sync.triedSwing == swingNow;
    // A pass asked for elsewhere (a key or tune setter, a restore) may be pending
    // or already running: either is waited for.
    if ((! due || triedAlready) && ! loopRenderPending.load() && ! loopRenderRunning.load())
        return;
    // A worker that has not answered an ask that ran out of time is still busy
    // (a render far beyond the limit): the blocks play on without waiting until
    // it answers, instead of each waiting the whole limit again.
    if (loopRenderAnswered.load() < sync.overdueAsk)
        return;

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

    if (answered)
    {
        sync.tried = true;
        sync.triedInstalls = (uint32_t) generationCounter.load();
        sync.triedKnown = known;
        sync.triedBpm = bpm;
        sync.triedSwing = swingNow;
    }
    else if (! ended)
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
