// The whole-sample history of a lane: captureState takes everything that belongs
// to a lane's sample so that a later undo can bring it back, restoreState puts it
// back; a new or emptied sample pushes that entry and starts with no waveform edit
// state. Both histories of a lane share one byte budget.
//
// Threads: any thread that holds `laneLock` (the message thread, the host's state
// thread, the generation worker's commits). Never the audio thread.

#include "processor/EditLog.h"
#include "processor/LaneAccess.h"
#include "processor/PluginProcessor.h"

#include <algorithm>
#include <unordered_set>

namespace
{
constexpr size_t capturedEditSteps = 6; // waveform undo and redo steps kept with a captured sample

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
    state.loopSource = lane.loopSource;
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
    state.fitBpm = lane.fitBpm;
    state.keyCents = lane.keyCents;
    state.loopRenderedPitch = lane.loopRenderedPitch;
    state.loopRenderedBpm = lane.loopRenderedBpm;
    state.loopRenderedSwing = lane.loopRenderedSwing;
    state.name = lane.name;
    state.samplePath = lane.samplePath;
    return state;
}

void QuorvelAudioProcessor::pushSampleUndoUnderLock (int lane)
{
    auto& l = lanes[(size_t) lane];
    if (l.undoStates.size() >= sampleUndoLimit)
        l.undoStates.erase (l.undoStates.begin());
    l.undoStates.push_back (captureState (l));
    l.redoStates.clear();
}

void QuorvelAudioProcessor::restoreState (int lane, const SampleChannel::SampleState& state)
{
    if (! QuorvelLaneAccess::isLane (lane))
        return;
    auto& l = lanes[(size_t) lane];

    ++l.restartCounter;
    l.current = state.current;
    l.unedited = state.unedited;
    l.loopSource = state.loopSource;
    l.flipSource = state.flipSource;
    l.flipResult = state.flipResult;

    l.clipboard = state.clipboard;
    l.undoSnapshots = state.undoSnapshots;
    l.redoSnapshots = state.redoSnapshots;
    l.editLog = state.editLog;
    l.active = state.active;
    l.clipCount = state.clipCount;
    l.flipSrc = state.flipSrc;
    l.clipA = state.clipA;
    l.clipB = state.clipB;
    l.cuts = state.cuts;
    l.slip = state.slip;
    clearGestureBases (l); // they started from the audio that leaves

    l.rate = state.rate;
    l.fadeIn = state.fadeIn;
    l.fadeOut = state.fadeOut;
    l.trimStart = state.trimStart;
    l.trimEnd = state.trimEnd;
    ++l.trimCounter;

    l.waveMin = state.waveMin;
    l.waveMax = state.waveMax;
    l.isLoop = state.isLoop;
    l.keyValid = state.keyValid;
    l.keyCentsValid = state.keyCentsValid;
    l.keyMinor = state.keyMinor;
    l.bars = state.bars;
    l.keyRoot = state.keyRoot;
    l.fileBpm = state.fileBpm;
    l.fitBpm = state.fitBpm;
    l.keyCents = state.keyCents;
    l.loopRenderedPitch = state.loopRenderedPitch;
    l.loopRenderedBpm = state.loopRenderedBpm;
    l.loopRenderedSwing = state.loopRenderedSwing;
    ++l.loopRenderSerial; // a render still running for the lane is for the audio that left
    l.name = state.name;
    l.samplePath = state.samplePath;

    // The lane keeps its own target key and tune; the restored sample brings its key.
    recomputeKeyShiftUnderLock (lane);
    if (l.isLoop && loopRenderDueUnderLock (lane))
        loopRenderPending.exchange (true);

    armVoiceUnderLock (lane, l.playbackEnabled);
}

namespace
{
using Lane = QuorvelAudioProcessor::SampleChannel;

size_t bytesOf (const juce::AudioBuffer<float>& buffer) noexcept
{
    return (size_t) buffer.getNumChannels() * (size_t) buffer.getNumSamples() * sizeof (float);
}

/** Bytes of audio that the lane's histories hold and the lane itself does not:
    every buffer counted once however many entries share it. */
size_t historyBytes (const Lane& lane)
{
    std::unordered_set<const void*> seen;
    size_t total = 0;
    const auto add = [&] (const juce::AudioBuffer<float>* buffer)
    {
        if (buffer != nullptr && seen.insert (buffer).second)
            total += bytesOf (*buffer);
    };
    const auto addLog = [&] (const std::vector<Lane::EditOp>& log)
    {
        for (const auto& op : log)
            add (op.clip.get());
    };

    // What the lane plays and edits with is held anyway.
    for (const auto* held : { lane.current.get(), lane.unedited.get(), lane.flipSource.get(), lane.flipResult.get(),
                              lane.gestureBase.get(), lane.moveBase.get() })
        seen.insert (held);
    if (lane.loopSource != nullptr)
        seen.insert (lane.loopSource->buffer.get());
    for (const auto& op : lane.editLog)
        seen.insert (op.clip.get());

    for (const auto* snapshots : { &lane.undoSnapshots, &lane.redoSnapshots })
        for (const auto& entry : *snapshots)
            add (entry.buffer.get());
    for (const auto* states : { &lane.undoStates, &lane.redoStates })
        for (const auto& state : *states)
        {
            total += bytesOf (state.clipboard);
            for (const auto* buffer : { state.current.get(), state.unedited.get(), state.flipSource.get(),
                                        state.flipResult.get() })
                add (buffer);
            if (state.loopSource != nullptr)
                add (state.loopSource->buffer.get());
            for (const auto* snapshots : { &state.undoSnapshots, &state.redoSnapshots })
                for (const auto& entry : *snapshots)
                    add (entry.buffer.get());
            addLog (state.editLog);
        }
    return total;
}
} // namespace

void QuorvelAudioProcessor::trimHistoriesUnderLock (int lane)
{
    if (! QuorvelLaneAccess::isLane (lane))
        return;
    auto& l = lanes[(size_t) lane];
    int dropped = 0;
    // Oldest first: earlier samples, then samples beyond the redo, then the
    // present sample's oldest edits, and its farthest redo steps last.
    while (historyBytes (l) > historyByteBudget)
    {
        if (! l.undoStates.empty())
            l.undoStates.erase (l.undoStates.begin());
        else if (! l.redoStates.empty())
            l.redoStates.erase (l.redoStates.begin());
        else if (! l.undoSnapshots.empty())
            l.undoSnapshots.erase (l.undoSnapshots.begin());
        else if (! l.redoSnapshots.empty())
            l.redoSnapshots.erase (l.redoSnapshots.begin());
        else
            break;
        ++dropped;
    }
    if (dropped > 0)
        appendLog ("lane " + juce::String (lane) + ": undo history over its "
                   + juce::File::descriptionOfSizeInBytes ((juce::int64) historyByteBudget) + " budget, "
                   + juce::String (dropped) + " oldest step(s) dropped");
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
    clearGestureBases (lane); // their buffers belong to the outgoing audio
    lane.gestureSlip = 0.0f;
    lane.gestureOffset = 0.0f;
    lane.slipNoWrap = false;
}
