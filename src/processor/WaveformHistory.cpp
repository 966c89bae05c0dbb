// The lane row's UNDO and REDO: the edit history of the present sample (one
// snapshot per waveform edit) and, behind it, the history of earlier samples.
// One pair of buttons walks back through the edits and then through the samples.
//
// Threads: the message thread. Every operation takes `laneLock`;
// pushEditSnapshotUnderLock and installEditUnderLock expect it held. A sample
// step wakes the generation worker only after releasing the lock.

#include "processor/EditLog.h"
#include "processor/LaneAccess.h"
#include "processor/PluginProcessor.h"

#include <algorithm>
#include <utility>

using QuorvelLaneAccess::isLane;
using QuorvelLaneAccess::readLane;

void QuorvelAudioProcessor::pushEditSnapshotUnderLock (int lane)
{
    auto& l = lanes[(size_t) lane];
    if (l.undoSnapshots.size() >= editUndoLimit)
        l.undoSnapshots.erase (l.undoSnapshots.begin(), l.undoSnapshots.end() - (std::ptrdiff_t) editUndoLimit + 1);
    l.undoSnapshots.push_back ({ l.current, l.cuts, l.slip, editSequence.fetch_add (1) + 1, l.active });
    l.redoSnapshots.clear();
    // A new edit ends a drag: a later Set must not rebuild from audio before this edit.
    clearGestureBases (l);
}

void QuorvelAudioProcessor::installEditUnderLock (int lane, BufferPtr audio, bool restart)
{
    auto& l = lanes[(size_t) lane];
    l.current = std::move (audio);
    if (l.current != nullptr)
        buildWaveformCache (*l.current, l.waveMin, l.waveMax);
    if (restart)
        ++l.restartCounter;
    trimHistoriesUnderLock (lane); // the audio just replaced is now held by the history alone
    publishRender();
}

bool QuorvelAudioProcessor::undoWaveform (int lane, bool redo)
{
    if (! isLane (lane))
        return false;

    {
        const juce::ScopedLock lock (laneLock);
        auto& l = lanes[(size_t) lane];
        auto& from = redo ? l.redoSnapshots : l.undoSnapshots;
        auto& to = redo ? l.undoSnapshots : l.redoSnapshots;

        if (! from.empty())
        {
            to.push_back ({ l.current, l.cuts, l.slip, editSequence.fetch_add (1) + 1, l.active });
            const auto entry = std::move (from.back());
            from.pop_back();

            // The log stays: the ops beyond `active` come back with a redo, and the
            // next new edit drops them.
            l.current = entry.buffer;
            l.cuts = entry.cuts;
            l.slip = entry.slip;
            l.active = std::clamp (entry.active, 0, (int32_t) l.editLog.size());
            clearGestureBases (l); // a drag must not go on from audio the lane no longer plays
            ++l.restartCounter;
            if (l.current != nullptr)
                buildWaveformCache (*l.current, l.waveMin, l.waveMax);
            trimHistoriesUnderLock (lane);
            publishRender();
            return true;
        }

        auto& sampleFrom = redo ? l.redoStates : l.undoStates;
        auto& sampleTo = redo ? l.undoStates : l.redoStates;
        if (sampleFrom.empty())
            return false;

        if (sampleTo.size() >= sampleUndoLimit)
            sampleTo.erase (sampleTo.begin());
        sampleTo.push_back (captureState (l));
        const auto state = std::move (sampleFrom.back());
        sampleFrom.pop_back();
        restoreState (lane, state);
        l.sampleSwapped = true;
        trimHistoriesUnderLock (lane);
        publishRender();
    }

    // After the lane lock is gone: the restored loop is rendered for the present
    // tempo and key by the worker, whose mutex never meets the lane lock.
    wakeTuneWorker();
    return true;
}

bool QuorvelAudioProcessor::consumeSampleSwap (int lane)
{
    if (! isLane (lane))
        return false;
    const juce::ScopedLock lock (laneLock);
    return std::exchange (lanes[(size_t) lane].sampleSwapped, false);
}

int64_t QuorvelAudioProcessor::getEditSeq (int lane, bool redo) const
{
    return readLane (*this, lane, (int64_t) 0, [redo] (const SampleChannel& l) -> int64_t
    {
        const auto& snapshots = redo ? l.redoSnapshots : l.undoSnapshots;
        if (! snapshots.empty())
            return snapshots.back().seq;
        // A sample step counts as older than every numbered edit or trim.
        return (redo ? l.redoStates : l.undoStates).empty() ? 0 : 1;
    });
}

void QuorvelAudioProcessor::clearWaveformRedo (int lane)
{
    if (! isLane (lane))
        return;
    const juce::ScopedLock lock (laneLock);
    lanes[(size_t) lane].redoSnapshots.clear();
}
