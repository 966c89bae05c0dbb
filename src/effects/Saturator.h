#pragma once

// The lane saturator: a waveshaper run at twice the rate (a 23-tap windowed-sinc
// FIR both up and down), then a tone tilt around 1200 Hz, a DC block at 8 Hz,
// drive compensation and a dry/wet mix whose dry path is delayed by the
// oversampling's 11 samples, so the two paths stay aligned.
//
// Audio thread only (or the offline renderer's thread for its own instances);
// prepare runs while the stage is not processing.

#include "effects/EffectRecords.h"

namespace QuorvelFx
{
struct SaturatorState
{
    static constexpr int taps = 23;
    static constexpr int latency = 11;  // samples at the lane rate, of both paths
    static constexpr int dryRingSize = 64;

    /** Stores the rate, designs the FIR and clears every history. */
    void prepare (double rate) noexcept;

    /** Clears the histories and the tone and DC states. */
    void reset() noexcept;

    /** In place on a stereo block, with the saturator table's record
        (TYPE, DRIVE dB, TONE %, MIX %, OUTPUT dB). A TYPE outside 0..2 is FOLD. */
    void process (float* left, float* right, int n, const Params& params) noexcept;

    /** The shaping curve `shape` (0 TUBE, 1 TAPE, 2 DIODE, anything else FOLD) at x. */
    static double curve (int shape, double x) noexcept;

    float fir[taps] = {};
    double sampleRate = 44100.0;

    // Both channels run side by side through the FIR as (left, right) pairs, so
    // each tap is loaded once for both and the pair runs as one vector. The
    // doubled-rate input is 2x, 0, 2x', 0, ...: the upsampling ring keeps only the
    // non-zero values (the last 12 inputs) and meets the even taps for the first
    // doubled-rate sample, the odd taps for the second; the downsampling ring keeps
    // the last 23 shaped samples (rounded to float, as stored). Both rings are
    // stored twice over, so the newest values always sit side by side.
    static constexpr int upTaps = 12;
    double evenTaps[upTaps] = {}, oddTaps[upTaps - 1] = {}, allTaps[taps] = {};
    double up[2 * upTaps][2] = {};
    int upPos = 0;
    double down[2 * taps][2] = {};
    int downPos = 0;

    struct Channel
    {
        float dry[dryRingSize] = {};
        double toneLowPass = 0.0;
        double dcLowPass = 0.0;
    };
    Channel channels[2];
    int dryPos = 0;
};
} // namespace QuorvelFx
