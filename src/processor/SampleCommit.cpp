// Installing prepared samples on lanes: commitPrepared (lane lock held by the
// caller) and loadSample, the whole road for a file the user chose or a restored
// state names.
//
// Threads: loadSample runs on the message thread and the host's state thread;
// commitPrepared also inside the generation worker's commits. Neither runs on
// the audio thread, which sees the new sample through the render snapshot
// published under the same hold of `laneLock`. The generation worker is woken
// only after `laneLock` is released: its mutex is never held together with it.

#include "processor/LaneAccess.h"
#include "processor/PluginProcessor.h"


void QuorvelAudioProcessor::commitPrepared (int lane, const PreparedSample& prepared, BufferPtr render,
                                            double semis, double bpm, float renderedSwing)
{
    if (! QuorvelLaneAccess::isLane (lane))
        return;

    const juce::ScopedLock lock (laneLock); // recursive: the caller already holds it
    auto& l = lanes[(size_t) lane];

    const bool rendered = render != nullptr;
    BufferPtr incoming = rendered ? std::move (render) : prepared.buffer;

    if (l.current != nullptr && l.current->getNumSamples() > 1 && l.current != incoming)
        pushSampleUndoUnderLock (lane);

    ++l.restartCounter;
    l.current = incoming;
    l.unedited = incoming;
    l.loopSource = prepared.isLoop ? std::make_shared<const PreparedSample> (prepared) : nullptr;

    l.loopRenderedPitch = rendered ? semis : 0.0;
    l.loopRenderedBpm = rendered ? bpm : 0.0;
    l.loopRenderedSwing = renderedSwing >= 0.0f ? renderedSwing : swing.load();
    ++l.loopRenderSerial;

    l.keyValid = prepared.keyValid;
    l.keyCentsValid = prepared.keyCentsValid;
    l.keyMinor = prepared.keyMinor;
    l.keyRoot = prepared.keyRoot;
    l.keyCents = prepared.keyCents;

    // The edit state belonged to the old sample; the new one also starts unshifted.
    resetEditStateUnderLock (l);
    l.slip = 0.0f;

    l.waveMin = prepared.waveMin;
    l.waveMax = prepared.waveMax;

    if (! l.levelTouched)
        l.volume = std::pow (10.0f, defaultChannelGain (lane) / 20.0f);

    l.rate = prepared.sampleRate;
    l.isLoop = prepared.isLoop;
    l.bars = prepared.bars;
    l.fileBpm = prepared.fileBpm;
    l.fitBpm = prepared.fitBpm;
    l.trimStart = 0.0f;
    l.trimEnd = 1.0f;

    l.name = prepared.name;
    l.samplePath = prepared.path;

    recomputeKeyShiftUnderLock (lane);
    trimHistoriesUnderLock (lane); // the outgoing sample now counts against the budget

    // A render made for other settings than the lane's (a tempo or key that moved
    // while it was prepared) is replaced by the loop re-render pass.
    if (loopRenderDueUnderLock (lane))
        loopRenderPending.exchange (true);
}

bool QuorvelAudioProcessor::loadSample (int lane, const juce::File& file, double fitBpm)
{
    if (! QuorvelLaneAccess::isLane (lane))
        return false;

    try
    {
        const auto prepared = prepareSample (lane, file, fitBpm);
        if (prepared == nullptr)
            return false;

        double semis = 0.0, bpm = 0.0; // what the render was made for
        float renderSwing = swing.load();
        auto render = renderLoopForGenerate (lane, *prepared, semis, bpm, false, -1.0f, &renderSwing);

        // A job asked to stop leaves the lane as it was: its render may be cut short.
        if (QuorvelAbort::requested())
            return false;

        bool renderPending = false;
        {
            const juce::ScopedLock lock (laneLock);
            commitPrepared (lane, *prepared, std::move (render), semis, bpm, renderSwing);
            publishRender();
            renderPending = loopRenderPending.load();
        }

        // After the lane lock is gone: the worker's mutex never meets it.
        if (renderPending)
            wakeTuneWorker();
        return true;
    }
    catch (const std::exception& e)
    {
        appendLog ("LOAD FAIL (" + juce::String (e.what()) + "): " + file.getFullPathName());
    }
    catch (...)
    {
        appendLog ("LOAD FAIL (unexpected error): " + file.getFullPathName());
    }
    return false;
}
