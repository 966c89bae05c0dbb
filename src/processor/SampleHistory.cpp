// The whole-sample history of a lane: captureState takes everything that belongs
// to a lane's sample so that a later undo can bring it back; a new or emptied
// sample pushes that entry and starts with no waveform edit state.
//
// Threads: any thread that holds `laneLock` (the message thread, the host's state
// thread, the generation worker's commits). Never the audio thread.

#include "processor/PluginProcessor.h"

#include <algorithm>

namespace
{
constexpr size_t capturedEditSteps = 6; // waveform undo and redo steps kept with a captured sample
constexpr size_t sampleUndoLimit = 8;   // whole-sample undo entries per lane
constexpr size_t editUndoLimit = 16;    // waveform edit undo entries per lane

/** to := the newest `count` entries of from (its last ones), oldest first. */
template <typename Entry>
void copyNewest (const std::vector<Entry>& from, std::vector<Entry>& to, size_t count)
{
    to.assign (from.end() - (std::ptrdiff_t) std::min (from.size(), count), from.end());
}
} // namespace

QuorvelAudioProcessor::SampleChannel::SampleState QuorvelAudioProcessor::captureState (const SampleChannel& lane)
{
    SampleChannel::SampleState state;
    state.current = lane.current;
    state.unedited = lane.unedited;
    state.loopSource = lane.loopSource != nullptr ? lane.loopSource->buffer : nullptr;
    state.flipSource = lane.flipSource;
    state.flipResult = lane.flipResult;
    state.clipboard = lane.clipboard;
    // The oldest undo step goes first; for redo, the first entry is the step farthest away.
    copyNewest (lane.undoSnapshots, state.undoSnapshots, capturedEditSteps);
    copyNewest (lane.redoSnapshots, state.redoSnapshots, capturedEditSteps);
    state.editLog = lane.editLog;
    state.active = lane.active;
    state.clipCount = lane.clipCount;
    state.flipSrc = lane.flipSrc;
    state.clipA = lane.clipA;
    state.clipB = lane.clipB;
    state.cuts = lane.cuts;
    state.slip = lane.slip;
    state.rate = lane.rate;
    state.fadeIn = lane.fadeIn;
    state.fadeOut = lane.fadeOut;
    state.trimStart = lane.trimStart;
    state.trimEnd = lane.trimEnd;
    state.waveMin = lane.waveMin;
    state.waveMax = lane.waveMax;
    state.isLoop = lane.isLoop;
    state.keyValid = lane.keyValid;
    state.keyCentsValid = lane.keyCentsValid;
    state.keyMinor = lane.keyMinor;
    state.bars = lane.bars;
    state.keyRoot = lane.keyRoot;
    state.fileBpm = lane.fileBpm;
    state.keyCents = lane.keyCents;
    state.loopRenderedPitch = lane.loopRenderedPitch;
    state.loopRenderedBpm = lane.loopRenderedBpm;
    state.loopRenderedSwing = lane.loopRenderedSwing;
    state.name = lane.name;
    state.samplePath = lane.samplePath;
    return state;
}

void QuorvelAudioProcessor::pushSampleUndoUnderLock (SampleChannel& lane)
{
    if (lane.undoStates.size() >= sampleUndoLimit)
        lane.undoStates.erase (lane.undoStates.begin());
    lane.undoStates.push_back (captureState (lane));
    lane.redoStates.clear();
}

void QuorvelAudioProcessor::resetEditStateUnderLock (SampleChannel& lane)
{
    // Its history went into the sample undo entry with the sample it belonged to.
    if (lane.clipboard.getNumChannels() > 0 || lane.clipboard.getNumSamples() > 0)
        lane.clipboard = juce::AudioBuffer<float>();
    lane.editLog.clear();
    lane.active = 0;
    lane.clipCount = -1;
    lane.cuts.clear();
    lane.undoSnapshots.clear();
    lane.redoSnapshots.clear();
    lane.flipSrc = -1;
    lane.flipSource = nullptr;
    lane.flipResult = nullptr;
    lane.gestureBase = nullptr;
    lane.gestureSlip = 0.0f;
    lane.gestureOffset = 0.0f;
    lane.slipNoWrap = false;
}

void QuorvelAudioProcessor::pushEditSnapshotUnderLock (SampleChannel& lane)
{
    if (lane.undoSnapshots.size() >= editUndoLimit)
        lane.undoSnapshots.erase (lane.undoSnapshots.begin());
    SampleChannel::EditSnapshot snapshot;
    snapshot.buffer = lane.current;
    snapshot.cuts = lane.cuts;
    snapshot.slip = lane.slip;
    snapshot.seq = editSequence.fetch_add (1) + 1;
    snapshot.active = lane.active;
    lane.undoSnapshots.push_back (std::move (snapshot));
    lane.redoSnapshots.clear();
}
