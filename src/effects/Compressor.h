#pragma once

// The lane compressor: feed-forward, with a one-pole high-passed detector over the
// louder channel, a soft knee, attack and release applied to the gain in dB, and a
// dry/wet mix. Both channels take the same gain. The two meters are read after
// each block.
//
// Audio thread only (or the offline renderer's thread for its own instances).

#include "effects/EffectRecords.h"

namespace QuorvelFx
{
struct CompressorState
{
    /** Stores the rate and clears the detector, the envelope and the meters. */
    void prepare (double rate) noexcept;

    /** Clears the envelope and the detector; gain reduction 0 dB, level -100 dB. */
    void reset() noexcept;

    /** In place on a stereo block, with the compressor table's record (THRESH dB,
        RATIO, ATTACK ms, RELEASE ms, KNEE dB, MAKEUP dB, MIX %, SC HPF Hz). */
    void process (float* left, float* right, int n, const Params& params) noexcept;

    /** The static curve's gain change in dB (0 or negative) for a detector level
        L dB, threshold t dB, ratio r (at least 1) and knee width k dB. */
    static double targetGain (double level, double threshold, double ratio, double knee) noexcept;

    /** Meters of the last block, for the panels. */
    float gainReductionDb() const noexcept { return gainReduction; }
    float levelDb() const noexcept { return level; }

    double sampleRate = 44100.0;
    double envelope = 0.0;           // dB, 0 or negative
    double detector[2] = {};         // the detector's low-passes, left and right
    float gainReduction = 0.0f;      // dB: the most negative envelope of the last block
    float level = -100.0f;           // dB: the detector's peak in the last block
};
} // namespace QuorvelFx
