// The generation worker: the one background thread that runs every generate,
// generate undo and redo, the loop re-render pass and the prefetch.
//
// Threads: generationWorkerLoop is the body of `generationThread` only. It holds
// `generationMutex` while it waits, during the tempo debounce and while it takes
// the request; everything else runs without it and takes `laneLock` where the
// operation needs it. The debounce values are this thread's alone. An offline
// block's ask for a pass (OfflineRenderWait.cpp) stands in for the debounce, and
// every pass ends by answering it.

#include "processor/PluginProcessor.h"

#include "library/RenderDebounce.h"
#include "processor/LaneAccess.h"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace
{
constexpr auto passLength = std::chrono::milliseconds (QuorvelRenderDebounce::lookIntervalMs); // longest wait of one pass
constexpr int stablePassesLimit = 1000;
using QuorvelRenderDebounce::steadyBpm;
using QuorvelRenderDebounce::steadySwing;
constexpr double rerenderBpm = 0.01;    // beats per minute from the last render asked for
constexpr float rerenderSwing = 0.01f;
} // namespace

void QuorvelAudioProcessor::generationWorkerLoop()
{
    // Every long analysis or stretch loop this thread runs outside a prefetch
    // stops when the plug-in closes.
    const QuorvelAbort::ScopedJob job (&closing, gParallelCap);

    if (hooks.generationBody)
    {
        hooks.generationBody (*this);
        return;
    }

    for (;;)
    {
        GenerateRequest code = requestNone;
        uint32_t requestNumber = 0;
        uint64_t asked = 0; // the offline blocks' asks this pass covers
        {
            std::unique_lock<std::mutex> lock (generationMutex);
            generationWake.wait_until (lock, std::chrono::steady_clock::now() + passLength, [this]
            {
                return generationStop.load() || pendingRequest.load() != requestNone || loopRenderPending.load();
            });

            if (generationStop.load())
                return; // a request still in the slot is not run

            // From here until the pass below has ended, an offline block that asked
            // for it keeps waiting.
            loopRenderRunning.store (true);
            asked = loopRenderAsked.load();
            if (asked != loopRenderAnswered.load())
            {
                // An offline block asked for a pass: the host renders faster than
                // real time, so the tempo and swing it plays at are taken as
                // settled now. The debounce then sees them as rendered.
                seenHostBpm = renderedHostBpm = hostBpm.load();
                seenSwing = renderedSwing = swing.load();
                stableTempoPasses = std::max (stableTempoPasses, 1);
            }
            else if (pendingRequest.load() == requestNone && ! loopRenderPending.load() && hostTempoKnown.load())
            {
                // Ask for a loop re-render once tempo and swing have settled: on the
                // second steady check after the one that saw them move.
                const double h = hostBpm.load();
                const float s = swing.load();
                if (std::abs (h - seenHostBpm) < steadyBpm && std::abs (s - seenSwing) < steadySwing)
                {
                    bool firstSteady = false;
                    if (stableTempoPasses < stablePassesLimit)
                        firstSteady = stableTempoPasses++ == 0;
                    if (! firstSteady
                        && (std::abs (h - renderedHostBpm) > rerenderBpm || std::abs (s - renderedSwing) > rerenderSwing))
                    {
                        renderedHostBpm = h;
                        renderedSwing = s;
                        loopRenderPending.store (true);
                    }
                }
                else
                {
                    seenHostBpm = h;
                    seenSwing = s;
                    stableTempoPasses = 0;
                }
            }

            code = pendingRequest.exchange (requestNone);
            requestNumber = generateRequestCounter.load();
        }

        // Sample buffers the audio thread let go of are freed here between
        // publishes, so an old sample never lingers long after its lane moved on.
        releaseRetiredBuffers();
        // What the audio thread could not log itself (it never takes the log's lock).
        reportAudioThreadFaults();

        generationWorkerStage.store ("re-rendering loops");
        if (loopRenderPending.exchange (false))
        {
            try
            {
                maintainLoopRender();
            }
            catch (...)
            {
                appendLog ("loop re-render failed");
            }
        }
        answerRenderWait (asked);

        if (code == requestNone)
            continue;

        generationWorkerStage.store ("generating");
        try
        {
            if (code == requestAll)
                performGenerateAll();
            else if (code == requestUndo)
                performUndoRedo (true);
            else if (code == requestRedo)
                performUndoRedo (false);
            else if (QuorvelLaneAccess::isLane (code))
                generateChannelInternal (code, false);
        }
        catch (const std::exception& e)
        {
            appendLog ("queueGeneration(" + juce::String (code) + ") failed: " + e.what());
        }
        catch (...)
        {
            appendLog ("queueGeneration(" + juce::String (code) + ") failed");
        }

        generationCounter.fetch_add (1);
        // Release: whoever sees the served number also sees the committed lanes.
        generateServedCounter.store (requestNumber, std::memory_order_release);

        generationWorkerStage.store ("pre-loading next picks");
        try
        {
            prefetchNext (code < 0 ? -1 : code);
        }
        catch (...)
        {
            appendLog ("prefetch failed");
        }
        generationWorkerStage.store ("idle");
    }
}
