#pragma once

// The lane's edit log: the ten logged waveform operations, the region rule they
// share with the waveform commands, the slip shift, appending to the log, and the
// replay that rebuilds a lane's edited audio on a new base (a loop re-rendered to
// a new tempo or key, a reloaded sample).
//
// Buffers are immutable once shared: every operation returns a new buffer or the
// very pointer it was given, and none writes into its inputs.
//
// Threads: editRange, moveRange, editRampFactor, scaleRegion, copyRange,
// applyLoggedOp and slipBuffer are pure and take no lock; any thread but the
// audio thread. logEdit, replayEdits and clearGestureBases change a lane: their
// callers hold `laneLock` (the message thread for editor commands and groove
// loads, the host's thread for a state restore, the generation worker for the
// loop re-render). The audio thread sees their results only through the next
// render snapshot the caller publishes.

#include "processor/PluginProcessor.h"

/** Op codes of SampleChannel::EditOp::t. */
namespace EditOpType
{
enum : int32_t
{
    clearRange = 1, // region set to silence
    paste = 2,      // a piece written over the destination
    reverse = 3,    // region reversed in time
    normalize = 4,  // region scaled to a peak of 0.891
    regionGain = 5, // region scaled by c dB
    slip = 6,       // whole buffer shifted by c of its length, no wrap
    regionMove = 7, // region cut out and written c of the length away
    flip = 8,       // the re-chop of stage `src` with `seed`
    revert = 9,     // the base buffer
    mixPiece = 10   // a piece stretched to the region and added
};
} // namespace EditOpType

using EditBuffer = juce::AudioBuffer<float>;
using EditBufferPtr = QuorvelAudioProcessor::BufferPtr;
using EditLane = QuorvelAudioProcessor::SampleChannel;

/** The sample range [start, end) of two fractions of `frames`: each clamped to
    0..1 (a NaN counts 0), start = trunc(lo x frames) within 0..frames - 1,
    end = min(frames, trunc(hi x frames)), or start + 1 when that is not past
    start. Never empty for frames > 0; 0, 0 for frames <= 0. In double precision,
    so a command and the replay of its op find the same samples. */
void editRange (double a, double b, int frames, int& start, int& end) noexcept;

/** editRange with rounding to the nearest sample in place of truncation: the
    region of a move. */
void moveRange (double a, double b, int frames, int& start, int& end) noexcept;

/** Ramp factor of sample j of a region of len samples with ramps of `ramp`
    samples: min(1, min(j, len - 1 - j) / ramp). 0 at both ends of the region. */
float editRampFactor (int j, int len, int ramp) noexcept;

/** out := in with [start, end) multiplied by 1 + (gain - 1) x editRampFactor;
    the rest copied. `in` and `out` have the same shape; they may be one buffer. */
void scaleRegion (const EditBuffer& in, EditBuffer& out, int start, int end, float gain, int ramp);

/** The factor of a region gain of `db` decibels: clamped to -60..18 dB, and 0
    (silence) at -60 dB or below; 1 for a value that is not a number. */
float regionGainFactor (double db) noexcept;

/** The gain that brings the peak of [start, end) over all channels to 0.891
    (about -1 dBFS), at most 16; 0 when that peak is below 1e-4. */
float normalizeGain (const EditBuffer& buffer, int start, int end) noexcept;

/** A new buffer holding [start, end) of every channel of `buffer`. */
EditBuffer copyRange (const EditBuffer& buffer, int start, int end);

/** One logged op applied to `current` (the previous stage). `unedited` is the
    replay's base, `stage` the buffer the op's `src` names (or null), `bars` the
    lane's bar count. Returns `current` itself when the op cannot be carried out
    (too short an input, an unknown code, a parameter that is not finite, nothing
    to paste or mix, a silent region to normalise). */
EditBufferPtr applyLoggedOp (const EditLane::EditOp& op, const EditBufferPtr& current, const EditBufferPtr& unedited,
                             const EditBufferPtr& stage, int bars);

/** The loudest sample (in magnitude) that any stage of `log` can hold when its
    base holds none louder than `base`: a bound that follows the ops' own limits
    (a gain step adds at most 18 dB, a normalise reaches 0.891 and no more, a
    paste copies what a stage or its clip holds, a mix adds its clip's peak, a
    revert returns to the base). Unknown codes change nothing. Clips are taken as
    they are (their magnitude is measured; a caller checks they are finite).
    Repeated gain steps multiply, so the bound grows with the log: it tells
    audio that the log can explain from audio it cannot. */
double loudestStage (const std::vector<EditLane::EditOp>& log, double base);

/** A new buffer of the input's shape shifted `n` frames later (earlier when
    negative). With wrap a rotation; without, what leaves the buffer is lost, the
    gap is silent and the first 48 moved samples fade in. */
EditBufferPtr slipBuffer (const EditBuffer& buffer, int n, bool wrap);

/** Appends `op` to the lane's log, first dropping the ops beyond `active` (and
    forgetting a clipboard stage that went with them); `active` := log size. */
void logEdit (EditLane& lane, EditLane::EditOp op);

/** Rebuilds the lane's edited audio from `base`: replays the log, then points
    `current`, the undo and redo snapshots, the clipboard, the re-chop source
    and the gesture bases at the new stages. Only the stages something refers
    to afterwards are kept while it runs. `peakStages`, when given, receives the
    most stage buffers alive at once. Leaves `unedited`, the overview, the
    counters and the render snapshot to the caller. A null base changes nothing. */
void replayEdits (EditLane& lane, const EditBufferPtr& base, int* peakStages = nullptr);

/** Forgets the slip and region-move gestures: their base buffers belong to audio
    the lane no longer holds (a new sample, an undo). */
void clearGestureBases (EditLane& lane) noexcept;
