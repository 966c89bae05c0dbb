#pragma once

// The four-band transient shaper, first stage of every lane's chain: each band's
// attack (fast envelope above the slow one) or sustain (below it) is raised or
// lowered by a gain from the envelopes' difference; a dry/wet mix, an output gain
// and an optional soft clipper follow.
//
// Threads: a `LaneState` belongs to one thread (the audio thread for the
// processor's nine, the offline renderer for its own); `update`, `process` and
// `clear` never allocate or lock. `isNeutral` is pure.

#include "effects/EffectRecords.h"

#include <cstdint>

namespace QuorvelTransient
{
/** A record that would change nothing except through its mix: every amount
    within +-0.001, output within +-0.01 dB and the clipper off. Such a shaper is
    not run at all. */
bool isNeutral (const Params& params) noexcept;

struct LaneState
{
    struct Section
    {
        double b0 = 1.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0;
    };
    struct Memory
    {
        double z1 = 0.0, z2 = 0.0;
    };

    Section lowPass[3] {};         // Butterworth low-passes at the three crossovers
    Memory memory[2][3][2] {};     // channel, crossover, cascaded section
    double fast[4] {}, slow[4] {}; // band envelopes
    double gainDb[4] {};           // smoothed band gains
    double fastAttack[4] {}, fastRelease[4] {}, slowAttack[4] {}, slowRelease[4] {};
    double away = 0.0, back = 0.0; // gain smoothing: moving away from 0 dB, moving back
    double clipMeter = 0.0;        // dB of clipping reduction, decaying
    Params params;                 // the clamped record of the current design
    int64_t seenCounter = -1;      // -1: nothing designed
    double seenRate = 0.0;
    bool inUse = false;            // processed audio since the last clear

    /** Re-derives the crossovers and coefficients when the counter or the rate
        differs from the design's; memories, envelopes and gains stay. */
    void update (const Params& record, uint32_t counter, double sampleRate) noexcept;

    /** In place; right may be null for a mono lane (the right input is then the
        left and only the left is written). Returns the clip meter. */
    float process (float* left, float* right, int n) noexcept;

    /** Memories, envelopes, gains and meter to 0, nothing designed, not in use. */
    void clear() noexcept;
};
} // namespace QuorvelTransient
