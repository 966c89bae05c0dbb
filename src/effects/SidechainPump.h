#pragma once

// The sidechain pump: every trigger of its source restarts an envelope that pulls
// the lane's gain down by the depth and lets it back over `release` beats along
// one of eight curves. The triggers come from a lane's steps, the attacks found in
// a loop lane's audio (`Onset`), the host's whole beats (`hostBeatTriggers`) or
// the automatic kick; the caller turns them into a phase curve (beats since the
// last trigger, one value per sample) that `LaneState::process` reads.
//
// Threads: the states belong to one thread (the audio thread for the processor's,
// the offline renderer for its own); nothing here allocates or locks. The free
// functions are pure.

#include "effects/EffectRecords.h"

namespace QuorvelPump
{
constexpr int shapeCount = 8;

/** "PUMP", "LINEAR", "SMOOTH", "SWELL", "HOLD", "DOUBLE", "GATE", "TIGHT"; the index
    is clamped to 0..7. */
const char* shapeName (int shape) noexcept;

/** The curve h(d) of `shape` at envelope position d (0..1): 1 at a trigger, 0 when
    the envelope has run out. */
float shapeCurve (int shape, float d) noexcept;

/** The whole beats B with beatStart <= B < beatStart + n x beatsPerSample, as
    sample offsets rounded to the nearest sample; a beat in the block's last
    half-sample is kept at offset n - 1 rather than lost between two blocks.
    Writes at most maxCount ascending offsets and returns their number. */
int hostBeatTriggers (double beatStart, double beatsPerSample, int n, int* offsets, int maxCount) noexcept;

/** Attack detector of a loop lane's dry audio, with a 0.12 s hold-off so one hit
    counts once. */
struct Onset
{
    float fast = 0.0f, slow = 0.0f;
    int holdOff = 0;

    /** Writes the block offsets of the attacks found (at most maxCount) and
        returns their number; right may be null for a mono signal. */
    int detect (const float* left, const float* right, int n, double sampleRate, int* offsets, int maxCount) noexcept;

    void clear() noexcept { *this = {}; }
};

/** The gain of one lane's pump. */
struct LaneState
{
    float gain = 1.0f;

    /** Shapes the block in place from the source's phase curve (beats since its
        last trigger, n values). Reads neither the record's switch nor its source:
        the caller decides whether the pump runs. right may be null. */
    void process (float* left, float* right, const float* phase, int n, const Params& params,
                  double sampleRate) noexcept;

    void reset() noexcept { gain = 1.0f; }
};
} // namespace QuorvelPump
