// Stand-ins for the parts of generation that are not built yet, so that the
// worker and generate-all run end to end: the prefetch of the next picks and the
// generate undo and redo. Each is replaced whole by its own feature.
//
// Threads: the generation worker only; captureSnapshotUnderLock with
// `laneLock` held by the caller.

#include "processor/PluginProcessor.h"

#include "processor/LaneAccess.h"

// Replaced by the prefetch: until it lands no pick is ever prepared ahead, so
// every generate picks afresh.
bool QuorvelAudioProcessor::takePrefetch (int lane, const juce::StringArray&, Prefetched&)
{
    if (QuorvelLaneAccess::isLane (lane))
        prefetched[(size_t) lane].valid = false; // a slot is consumed by every take
    return false;
}

// Replaced by the prefetch.
void QuorvelAudioProcessor::prefetchNext (int) {}

// Replaced by the generate undo, which restores what this takes.
QuorvelAudioProcessor::GenSnapshot QuorvelAudioProcessor::captureSnapshotUnderLock() const
{
    GenSnapshot snapshot;
    for (int i = 0; i < laneCount; ++i)
    {
        const auto& l = lanes[(size_t) i];
        auto& g = snapshot.lanes[(size_t) i];
        g.samplePath = l.samplePath;
        g.steps = l.steps;
        g.stepVel = l.stepVel;
        g.stepDelay = l.stepDelay;
        g.patternLength = l.patternLength;
        g.semitones = l.semitones;
        g.targetRoot = l.targetRoot;
        g.searchLoop = l.searchLoop;
        g.regenerated = ! l.hold;
    }
    snapshot.style = grooveStyle.load();
    snapshot.stepCount = stepCount.load();
    snapshot.swing = swing.load();
    snapshot.fills = fillsFlag.load();
    return snapshot;
}

// Replaced by the generate undo: until it lands undo and redo change nothing.
void QuorvelAudioProcessor::performUndoRedo (bool) {}
