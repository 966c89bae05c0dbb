#pragma once

// The lane reverb: mono in, stereo out. A pre-delay, a low cut and four diffusing
// all-passes feed an eight-line feedback delay network (slowly modulated, damped
// lines mixed by a Hadamard matrix) whose decay is set in seconds to -60 dB. The
// wet signal is added on top of the unchanged dry signal.
//
// Audio thread only (or the offline renderer's thread for its own instances);
// prepare sizes the buffers (it allocates) while the stage is not processing.

#include "effects/EffectRecords.h"

#include <vector>

namespace QuorvelFx
{
struct ReverbState
{
    static constexpr int lineCount = 8;
    static constexpr int diffuserCount = 4;

    /** Stores the rate, sizes every buffer (all zero) and resets. */
    void prepare (double rate);

    /** Clears the lines, pre-delay, diffusers, indexes and filter states, sets the
        modulation phases to their starting values; the next block starts the line
        lengths at their targets. */
    void reset() noexcept;

    /** In place on a stereo block, with the reverb table's record (SIZE %, DECAY s,
        PRE-DLY ms, DAMP Hz, LOW CUT Hz, WIDTH %, MIX %). Nothing before prepare. */
    void process (float* left, float* right, int n, const Params& params) noexcept;

    struct Buffer
    {
        std::vector<float> data;
        int index = 0;
    };

    // The eight lines have one size and move their write indexes together, so one
    // index serves them all. They clear by forgetting: a sample written before
    // the last clear reads as 0, so nine lanes clearing in one block do not write
    // their lines over.
    std::vector<float> lines[lineCount];
    int lineSize = 0;          // samples; 0 before prepare
    int lineWrite = 0;
    int lineWritten = 0;       // samples written since the last clear, up to lineSize
    double smoothedLength[lineCount] = {}; // samples
    double damping[lineCount] = {};        // one-pole low-pass state per line
    double phase[lineCount] = {};          // modulation phase, radians
    Buffer preDelay;
    Buffer diffusers[diffuserCount];
    double lowCut = 0.0;                   // one-pole low-pass state
    double sampleRate = 44100.0;
    bool started = false;
};
} // namespace QuorvelFx
