#pragma once

// The grid warp of a loop: a time map that moves the loop's strong onsets onto
// the sixteenth grid of its bars, and a measure of how far a render's timing
// drifts from its source.
//
// Threads: every function here is pure and keeps no state, so any thread that
// renders a loop may call them (the generation worker, the parallel
// preparation threads, the message thread). No lock is involved. Never call
// from the audio thread: they allocate.

#include "analysis/Onset.h"
#include "analysis/WarpAnchor.h"

#include <vector>

namespace QuorvelTempo
{
/** The anchors that snap the loop's onsets to sixteenth slots of its bars, in
    source order. swing (0..1) moves the odd sixteenths later by 0.48 x swing
    of a sixteenth. mode picks the detection constants: 1 is the normal warp,
    4 the percussive retry on a high-passed copy; 0, 2 and 3 are looser
    variants. An empty list means: do not warp. */
std::vector<WarpAnchor> buildGridWarp (const float* mono, int frames, double sampleRate,
                                       int bars, double swing, int mode);

/** The same warp from onsets already found: onsetStarts of the signal the mode
    listens to (the mono loop itself, or its highPassed copy for mode 4), over
    `frames` frames at sampleRate. Saves a second onset pass to a caller that
    needs the list anyway. */
std::vector<WarpAnchor> buildGridWarp (const OnsetList& onsets, int frames, double sampleRate,
                                       int bars, double swing, int mode);

/** The clicks of the hits: the signal minus a two-pole low-pass at 2500 Hz
    (frames values; sampleRate in Hz). */
std::vector<float> highPassed (const float* mono, int frames, double sampleRate);

/** Correlates 1 ms RMS envelopes of a source and its render (the source scaled
    to the render's length) over 1500-hop blocks, at lags up to maxLagMs hops
    (about 1 ms each). On success sets the median and worst block displacement
    in ms (positive: the render is late) and returns true. Both outputs are 0
    after a failure. */
bool displacementMs (const float* source, int sourceFrames, const float* render, int renderFrames,
                     double sampleRate, double& medianMs, double& worstMs, int maxLagMs);
} // namespace QuorvelTempo
