#pragma once

// The lane delay: stereo lines of up to 2 s, free in milliseconds or synced to the
// host tempo, with high- and low-cut filtered, soft-limited feedback and an
// optional ping-pong. The wet signal is added on top of the unchanged dry signal.
//
// Audio thread only (or the offline renderer's thread for its own instances);
// prepare sizes the lines (it allocates) while the stage is not processing.

#include "effects/EffectRecords.h"

#include <vector>

namespace QuorvelFx
{
struct DelayState
{
    /** Quarter notes of each SYNC index: FREE, 1/16, 1/8, 1/8 DOT, 1/4, 1/4 DOT, 1/2. */
    static constexpr double beats[7] = { 0.0, 0.25, 0.5, 0.75, 1.0, 1.5, 2.0 };

    /** The slowest tempo a synced delay follows; a host tempo below it, 0 or not a
        number counts as this. */
    static constexpr double tempoFloor = 30.0;

    /** Stores the rate and sizes both lines to int (2.05 x rate) + 16 zero samples. */
    void prepare (double rate);

    /** Clears both lines, the write index, the filter memories and the smoothed
        delay; the next block starts at its target delay. The lines are cleared
        by forgetting what they hold (a sample written before the clear reads as
        0), so a clear costs the same short time whatever the rate: nine lanes
        clearing in one block must not cost megabytes of writes. */
    void reset() noexcept;

    /** In place on a stereo block, with the delay table's record (SYNC, TIME ms,
        FEEDBACK %, PING-PONG, LOW CUT Hz, HIGH CUT Hz, MIX %) and the host tempo in
        bpm. Nothing before prepare. */
    void process (float* left, float* right, int n, const Params& params, double hostBpm) noexcept;

    /** The delay time in seconds the record asks for at this tempo: TIME, or the
        synced division at max (bpm, 30), halved while above 2 s. */
    static double delaySeconds (const Params& params, double hostBpm) noexcept;

    std::vector<float> lineLeft, lineRight;
    int lineLength = 0;         // samples; 0 before prepare
    int writeIndex = 0;
    int written = 0;            // samples written since the last clear, up to lineLength
    double sampleRate = 44100.0;
    double smoothedDelay = 0.0; // samples
    double filters[6] = {};     // per line: two high-cut one-poles, one low-cut one-pole
    bool started = false;
};
} // namespace QuorvelFx
