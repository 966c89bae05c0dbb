// Posting generate requests into the generation worker's single slot. A request
// the worker has not yet taken is replaced by a newer one, so a burst of clicks
// runs only the newest; its lanes fade out on the audio thread at once.
//
// An undo or redo fades out only the lanes its restore changes, and one with an
// empty stack posts nothing, so stepping through the generates never silences a
// lane that the step leaves as it is.
//
// Threads: any thread but the audio thread (in practice the message thread).
// The hold flags are read under `laneLock`, which is released before
// `generationMutex` is taken: the two are never held together.

#include "processor/PluginProcessor.h"

#include "processor/LaneAccess.h"

void QuorvelAudioProcessor::queueGeneration (int code)
{
    appendLog ("queueGeneration(" + juce::String (code) + ")");

    // -2 is the empty slot's own code: posting it would fade the unheld lanes out
    // for a request that no worker pass ever serves.
    if (code == requestNone)
        return;

    uint32_t mask = 0;
    {
        const juce::ScopedLock lock (laneLock);
        if (code == requestUndo || code == requestRedo)
        {
            // Nothing to step to posts nothing: no lane fades out for a request
            // that would change nothing. Only the lanes the restore changes fade;
            // the others play on undisturbed.
            if (! generateHistoryMaskUnderLock (code == requestUndo, mask))
                return;
        }
        else if (code < 0)
        {
            for (int l = 0; l < laneCount; ++l)
                if (! lanes[(size_t) l].hold)
                    mask |= 1u << l;
        }
        else if (code < laneCount)
        {
            mask = 1u << code;
        }
    }

    {
        const std::lock_guard<std::mutex> lock (generationMutex);
        if (generationStop.load())
            return;
        // The mask goes in before the counter moves: the audio thread takes the
        // mask when it sees the counter change.
        generateLaneMask.fetch_or (mask);
        generateRequestCounter.fetch_add (1, std::memory_order_acq_rel);
        pendingRequest.store (code);
        generateRequested.store (true);
    }
    generationWake.notify_one();
    // An offline block waiting for the old lanes' renders waits no longer.
    endRenderWait();
}

void QuorvelAudioProcessor::generateAll()
{
    queueGeneration (requestAll);
}

void QuorvelAudioProcessor::generateChannel (int lane)
{
    if (QuorvelLaneAccess::isLane (lane))
        queueGeneration (lane);
}
