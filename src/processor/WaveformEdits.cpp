// The editor's waveform commands on one lane: splits, copy, cut, paste,
// duplicate, delete, reverse, normalise, revert, slip drags and nudges, region
// moves, region gain steps, and audio dragged from one lane onto another.
//
// Every edit that changes the audio pushes an undo snapshot, logs its op (so it
// survives a loop re-render and a state restore), installs the new audio with its
// overview and publishes. The audio is made by the logged op itself wherever the
// command and the op agree, so the replay gives the very same samples.
//
// Threads: the message thread. Each operation holds `laneLock` for its whole
// work, audio arithmetic included; the loop re-render takes the same lock, so an
// edit and a re-render never interleave on a lane. copyChannelSample wakes the
// generation worker only after releasing the lock.

#include "processor/EditLog.h"
#include "processor/LaneAccess.h"
#include "processor/PluginProcessor.h"

#include <algorithm>
#include <cmath>

using QuorvelLaneAccess::isLane;
using QuorvelLaneAccess::readLane;

namespace
{
using Lane = QuorvelAudioProcessor::SampleChannel;
using Op = Lane::EditOp;

constexpr int shortestMovable = 4;  // frames a region move needs
constexpr int shortestMixPiece = 8; // samples of a piece worth mixing onto another lane

bool editable (const Lane& lane) noexcept
{
    return lane.current != nullptr && lane.current->getNumSamples() >= 2 && lane.current->getNumChannels() >= 1;
}

bool finite (std::initializer_list<float> values) noexcept
{
    return std::all_of (values.begin(), values.end(), [] (float v) { return std::isfinite (v); });
}

Op opOf (int32_t type, double a, double b, double c)
{
    Op op;
    op.t = type;
    op.a = a;
    op.b = b;
    op.c = c;
    return op;
}

/** The log ends with a gesture's op still in force: exactly `active` ops, the last of this type. */
bool gestureOpLast (const Lane& lane, int32_t type) noexcept
{
    return lane.active > 0 && (int) lane.editLog.size() == lane.active && lane.editLog.back().t == type;
}

/** `in` with `piece` written over it from `dest` on, as far as it fits; channel i
    takes the piece's channel i, or its last one. */
QuorvelAudioProcessor::BufferPtr pasted (const juce::AudioBuffer<float>& in, const juce::AudioBuffer<float>& piece,
                                         int dest, int count)
{
    auto out = std::make_shared<juce::AudioBuffer<float>> (in);
    for (int ch = 0; ch < out->getNumChannels(); ++ch)
        out->copyFrom (ch, dest, piece, std::min (ch, piece.getNumChannels() - 1), 0, count);
    return out;
}
} // namespace

bool QuorvelAudioProcessor::editWaveform (int lane, int type, float a, float b, float c)
{
    if (! isLane (lane))
        return false;
    if (! finite ({ a, b, c }))
    {
        appendLog ("waveform edit on lane " + juce::String (lane) + " refused: a position that is not a number");
        return false;
    }

    const juce::ScopedLock lock (laneLock);
    auto& l = lanes[(size_t) lane];
    if (! editable (l) || type < WaveEditType::split || type > WaveEditType::normalize)
        return false;

    const auto& in = *l.current;
    const int frames = in.getNumSamples();
    const double lo = std::min (std::clamp (a, 0.0f, 1.0f), std::clamp (b, 0.0f, 1.0f));
    const double hi = std::max (std::clamp (a, 0.0f, 1.0f), std::clamp (b, 0.0f, 1.0f));
    int start = 0, end = 0;
    editRange (lo, hi, frames, start, end);

    // Every refusal is found before the snapshot (the new audio is made first), so a
    // refused command leaves the histories and their redo steps as they were.
    Op op;
    int dest = 0, count = 0;
    switch (type)
    {
        case WaveEditType::cut:
        case WaveEditType::remove:
            op = opOf (EditOpType::clearRange, lo, hi, 0.0);
            break;
        case WaveEditType::reverse:
            op = opOf (EditOpType::reverse, lo, hi, 0.0);
            break;
        case WaveEditType::normalize:
            op = opOf (EditOpType::normalize, lo, hi, 0.0); // refused below when the region is silent
            break;
        case WaveEditType::revert:
            if (l.unedited == nullptr || l.unedited->getNumSamples() < 1)
                return false;
            op = opOf (EditOpType::revert, 0.0, 0.0, 0.0);
            break;
        case WaveEditType::paste:
            if (l.clipboard.getNumSamples() < 1 || l.clipboard.getNumChannels() < 1)
                return false;
            dest = std::clamp ((int) std::trunc ((double) std::clamp (c, 0.0f, 1.0f) * frames), 0, frames - 1);
            count = std::min (frames - dest, l.clipboard.getNumSamples());
            break;
        case WaveEditType::duplicate:
            dest = end; // the copy lands right after the selection
            count = std::min (frames - dest, end - start);
            if (count < 1)
                return false; // no room after the selection
            break;
        default:
            break;
    }

    if (type == WaveEditType::copy || type == WaveEditType::cut || type == WaveEditType::duplicate)
    {
        l.clipboard = copyRange (in, start, end);
        l.clipCount = l.active;
        l.clipA = lo;
        l.clipB = hi;
        if (type == WaveEditType::copy)
            return true;
    }

    BufferPtr result;
    if (type == WaveEditType::paste || type == WaveEditType::duplicate)
    {
        result = pasted (in, l.clipboard, dest, count);
        op = opOf (EditOpType::paste, l.clipA, l.clipB, type == WaveEditType::paste ? std::clamp (c, 0.0f, 1.0f) : hi);
        op.src = l.clipCount;
        op.clip = std::make_shared<const juce::AudioBuffer<float>> (l.clipboard);
    }
    else if (type != WaveEditType::split)
    {
        result = applyLoggedOp (op, l.current, l.unedited, nullptr, l.bars);
        if (result == l.current && type == WaveEditType::normalize)
            return false; // a silent region: nothing to bring up
    }

    pushEditSnapshotUnderLock (lane);

    if (type == WaveEditType::split)
    {
        // Cut positions do not change playback: the editor draws them and the state keeps them.
        l.cuts.push_back (std::clamp (a, 0.0f, 1.0f));
        std::sort (l.cuts.begin(), l.cuts.end());
        l.cuts.erase (std::unique (l.cuts.begin(), l.cuts.end()), l.cuts.end());
        return true;
    }

    if (type == WaveEditType::revert)
    {
        l.cuts.clear();
        l.slip = 0.0f;
    }
    logEdit (l, std::move (op));
    installEditUnderLock (lane, std::move (result), true);
    return true;
}

//==============================================================================
bool QuorvelAudioProcessor::slipBegin (int lane)
{
    if (! isLane (lane))
        return false;
    const juce::ScopedLock lock (laneLock);
    auto& l = lanes[(size_t) lane];
    if (! editable (l))
        return false;

    l.slipNoWrap = true;
    // Consecutive slips and nudges with nothing in between are one op and one undo step.
    const bool continues = gestureOpLast (l, EditOpType::slip) && ! l.undoSnapshots.empty()
                        && l.undoSnapshots.back().buffer != nullptr && l.undoSnapshots.back().active + 1 == l.active;
    if (continues)
    {
        const auto& top = l.undoSnapshots.back();
        clearGestureBases (l);
        l.gestureBase = top.buffer;
        l.gestureSlip = top.slip;
        l.gestureOffset = (float) l.editLog.back().c;
        l.redoSnapshots.clear();
        return true;
    }

    pushEditSnapshotUnderLock (lane);
    l.gestureBase = l.current;
    l.gestureSlip = l.slip;
    l.gestureOffset = 0.0f;
    logEdit (l, opOf (EditOpType::slip, 0.0, 0.0, 0.0));
    return true;
}

bool QuorvelAudioProcessor::slipSet (int lane, float offset)
{
    if (! isLane (lane) || ! std::isfinite (offset))
        return false;
    const juce::ScopedLock lock (laneLock);
    auto& l = lanes[(size_t) lane];
    if (l.gestureBase == nullptr)
        return false;

    // Always from the gesture's base, so the drag gives what its op gives on replay.
    const float x = std::clamp (std::clamp (offset, -1.0f, 1.0f) + l.gestureOffset, -1.0f, 1.0f);
    const auto& base = *l.gestureBase;
    auto result = slipBuffer (base, (int) std::lround ((double) base.getNumSamples() * (double) x), false);
    l.slip = x + l.gestureSlip;
    if (gestureOpLast (l, EditOpType::slip))
        l.editLog.back().c = x;
    installEditUnderLock (lane, std::move (result), false); // the voice plays on while the user drags
    return l.current != nullptr;
}

bool QuorvelAudioProcessor::regionMoveBegin (int lane)
{
    if (! isLane (lane))
        return false;
    const juce::ScopedLock lock (laneLock);
    auto& l = lanes[(size_t) lane];
    if (! editable (l) || l.current->getNumSamples() < shortestMovable)
        return false;

    pushEditSnapshotUnderLock (lane);
    l.moveBase = l.current;
    logEdit (l, opOf (EditOpType::regionMove, 0.0, 0.0, 0.0));
    return true;
}

bool QuorvelAudioProcessor::regionMoveSet (int lane, float start, float end, float offset)
{
    if (! isLane (lane) || ! finite ({ start, end, offset }))
        return false;
    const juce::ScopedLock lock (laneLock);
    auto& l = lanes[(size_t) lane];
    if (l.moveBase == nullptr || l.moveBase->getNumSamples() < shortestMovable)
        return false;

    const double lo = std::min (std::clamp (start, 0.0f, 1.0f), std::clamp (end, 0.0f, 1.0f));
    const double hi = std::max (std::clamp (start, 0.0f, 1.0f), std::clamp (end, 0.0f, 1.0f));
    const auto op = opOf (EditOpType::regionMove, lo, hi, offset);
    auto result = applyLoggedOp (op, l.moveBase, l.unedited, nullptr, l.bars);
    if (gestureOpLast (l, EditOpType::regionMove))
        l.editLog.back() = op;
    installEditUnderLock (lane, std::move (result), false);
    return l.current != nullptr;
}

float QuorvelAudioProcessor::getChannelSlip (int lane) const
{
    return readLane (*this, lane, 0.0f, [] (const SampleChannel& l) { return l.slip; });
}

//==============================================================================
bool QuorvelAudioProcessor::editRegionGain (int lane, float a, float b, float gainDb)
{
    if (! isLane (lane))
        return false;
    if (! finite ({ a, b, gainDb }))
    {
        appendLog ("region gain on lane " + juce::String (lane) + " refused: a value that is not a number");
        return false;
    }

    const juce::ScopedLock lock (laneLock);
    auto& l = lanes[(size_t) lane];
    if (! editable (l))
        return false;

    const double lo = std::min (a, b), hi = std::max (a, b);
    int start = 0, end = 0;
    editRange (lo, hi, l.current->getNumSamples(), start, end);

    // Steps on one unchanged region, with nothing pushed since, share one undo step.
    const bool continues = ! l.undoSnapshots.empty() && l.gainRegionStart == start && l.gainRegionEnd == end
                        && l.gainRegionStamp == l.undoSnapshots.back().seq;
    if (continues)
        l.redoSnapshots.clear();
    else
        pushEditSnapshotUnderLock (lane);

    // Every step is its own op with the gain as asked; the op clamps it.
    auto op = opOf (EditOpType::regionGain, lo, hi, gainDb);
    auto result = applyLoggedOp (op, l.current, l.unedited, nullptr, l.bars);
    logEdit (l, std::move (op));
    l.gainRegionStart = start;
    l.gainRegionEnd = end;
    l.gainRegionStamp = l.undoSnapshots.back().seq;
    installEditUnderLock (lane, std::move (result), true);
    return true;
}

bool QuorvelAudioProcessor::mixChannelPiece (int source, int destination, float a, float b)
{
    if (! isLane (source) || ! isLane (destination) || source == destination)
        return false;
    if (! finite ({ a, b }))
    {
        appendLog ("mix onto lane " + juce::String (destination) + " refused: a position that is not a number");
        return false;
    }

    const juce::ScopedLock lock (laneLock);
    const auto& from = lanes[(size_t) source];
    auto& to = lanes[(size_t) destination];
    if (! editable (from) || ! editable (to))
        return false;

    const double lo = std::min (std::clamp (a, 0.0f, 1.0f), std::clamp (b, 0.0f, 1.0f));
    const double hi = std::max (std::clamp (a, 0.0f, 1.0f), std::clamp (b, 0.0f, 1.0f));
    int start = 0, end = 0;
    editRange (lo, hi, from.current->getNumSamples(), start, end);
    if (end - start < shortestMixPiece)
        return false;

    // The piece lands on the same fractions of the destination, stretched to fit.
    auto op = opOf (EditOpType::mixPiece, lo, hi, 0.0);
    op.clip = std::make_shared<const juce::AudioBuffer<float>> (copyRange (*from.current, start, end));
    auto result = applyLoggedOp (op, to.current, to.unedited, nullptr, to.bars);
    if (result == to.current)
        return false;

    pushEditSnapshotUnderLock (destination);
    logEdit (to, std::move (op));
    to.flipSource = nullptr;
    to.flipResult = nullptr;
    installEditUnderLock (destination, std::move (result), true);
    return true;
}

bool QuorvelAudioProcessor::copyChannelSample (int source, int destination)
{
    if (! isLane (source) || ! isLane (destination) || source == destination)
        return false;
    {
        const juce::ScopedLock lock (laneLock);
        const auto& from = lanes[(size_t) source];
        auto& to = lanes[(size_t) destination];
        if (from.current == nullptr || from.current->getNumSamples() <= 1)
            return false;

        // The destination's own sample comes back with its UNDO, as after any other replacement.
        if (to.current != nullptr && to.current->getNumSamples() > 1)
            pushSampleUndoUnderLock (destination);

        to.current = from.current;
        to.unedited = from.unedited != nullptr ? from.unedited : from.current;
        to.loopSource = from.loopSource;
        to.loopRenderedPitch = from.loopRenderedPitch;
        to.loopRenderedBpm = from.loopRenderedBpm;
        to.loopRenderedSwing = from.loopRenderedSwing;
        ++to.loopRenderSerial; // a render still running for the destination is for its old sample
        to.keyValid = from.keyValid;
        to.keyCentsValid = from.keyCentsValid;
        to.keyMinor = from.keyMinor;
        to.keyRoot = from.keyRoot;
        to.keyCents = from.keyCents;
        to.clipboard = from.clipboard;
        to.cuts = from.cuts;
        to.editLog = from.editLog;
        to.active = from.active;
        to.clipCount = from.clipCount;
        to.clipA = from.clipA;
        to.clipB = from.clipB;
        to.slip = from.slip;
        to.waveMin = from.waveMin;
        to.waveMax = from.waveMax;
        to.rate = from.rate;
        to.isLoop = from.isLoop;
        to.bars = from.bars;
        to.fileBpm = from.fileBpm;
        to.fitBpm = from.fitBpm;
        to.fadeIn = from.fadeIn;
        to.fadeOut = from.fadeOut;
        to.trimStart = from.trimStart;
        to.trimEnd = from.trimEnd;
        to.name = from.name;
        to.samplePath = from.samplePath;

        // The copied sample starts a new edit history on the destination.
        to.undoSnapshots.clear();
        to.redoSnapshots.clear();
        to.flipSource = nullptr;
        to.flipResult = nullptr;
        to.flipSrc = -1;
        clearGestureBases (to);
        ++to.trimCounter;

        // The destination keeps its own target key and tune.
        recomputeKeyShiftUnderLock (destination);
        armVoiceUnderLock (destination, to.playbackEnabled); // enters at the next sync point
        trimHistoriesUnderLock (destination);
        publishRender();
    }

    // After the lane lock is gone: the worker renders the copy for the destination's key.
    wakeTuneWorker();
    return true;
}

float QuorvelAudioProcessor::getEditClipboardFraction (int lane) const
{
    return readLane (*this, lane, 0.0f, [] (const SampleChannel& l)
    {
        if (l.current == nullptr || l.current->getNumSamples() < 1)
            return 0.0f;
        return (float) l.clipboard.getNumSamples() / (float) l.current->getNumSamples();
    });
}

std::vector<float> QuorvelAudioProcessor::getWaveformCuts (int lane) const
{
    return readLane (*this, lane, std::vector<float>(), [] (const SampleChannel& l) { return l.cuts; });
}
