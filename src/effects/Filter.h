#pragma once

// The lane filter: a resonant state-variable filter (trapezoidal integration) in
// six forms, with an optional soft input drive and a 4 ms cutoff glide. LP 24 and
// HP 24 add a second stage at Q 0.707.
//
// Audio thread only (or the offline renderer's thread for its own instances).

#include "effects/EffectRecords.h"

namespace QuorvelFx
{
struct FilterState
{
    /** Stores the rate and clears the memories. */
    void prepare (double rate) noexcept;

    /** Clears the memories; the next block starts its cutoff at the target. */
    void reset() noexcept;

    /** In place on a stereo block, with the filter table's record
        (TYPE, CUTOFF Hz, RESO %, DRIVE dB, MIX %). */
    void process (float* left, float* right, int n, const Params& params) noexcept;

    // Integrator memories: {ic1, ic2} of stage one left, stage one right, stage
    // two left, stage two right.
    double memory[8] = {};
    double sampleRate = 44100.0;
    double smoothedCutoff = 0.0;   // Hz
    bool smoothingStarted = false;

private:
    double tanCutoff = 0.0;        // tan (pi x cutoff / rate) of smoothedCutoff, cached
    double tanFor = -1.0;          // the cutoff tanCutoff was computed for
};
} // namespace QuorvelFx
