// The whole-sample history of a lane: captureState takes everything that belongs
// to a lane's sample so that a later undo can bring it back.
//
// Threads: any thread that holds `laneLock` (the message thread, the host's state
// thread, the generation worker's commits). Never the audio thread.

#include "processor/PluginProcessor.h"

namespace
{
constexpr size_t capturedEditSteps = 6; // waveform undo and redo steps kept with a captured sample

template <typename Entry>
void keepNewest (std::vector<Entry>& list, size_t count)
{
    if (list.size() > count)
        list.erase (list.begin(), list.begin() + (std::ptrdiff_t) (list.size() - count));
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
    state.undoSnapshots = lane.undoSnapshots;
    state.redoSnapshots = lane.redoSnapshots;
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

    // The oldest undo step goes first; for redo, the first entry is the step farthest away.
    keepNewest (state.undoSnapshots, capturedEditSteps);
    keepNewest (state.redoSnapshots, capturedEditSteps);
    return state;
}
