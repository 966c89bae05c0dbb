#pragma once

// Time-stretch and resampling of whole loops: changes a loop's length and its
// pitch. Offline only: call from worker threads (the generation and library
// workers, runParallelFor's threads) or the message thread, never from the
// audio thread, which these functions would block for milliseconds and
// allocate on.
//
// No state is kept between calls and no lock is taken: any number of threads
// may run these at once. The only shared read is the calling thread's abort
// flag (qvelAbortFlag, written by another thread, read without a lock); when
// it is raised the long loops stop, leave the rest of their output silent and
// still report success, so the caller decides what to do with the partial
// result.
//
// Every function treats its input as a loop: the audio before its start is its
// end and the audio after its end is its start, so the result loops without a
// seam. Lengths are in frames (samples per channel) at the loop's own rate.

#include "analysis/WarpAnchor.h"

#include <vector>

namespace QuorvelStretch
{
/** Stretches `inFrames` frames of `channelCount` channels to `outFrames` frames
    and shifts them by `semitones`. `anchors` (fractions of the loop, in source
    order) steer where the source's attacks land; null, or fewer than 4
    anchors, means a uniform stretch. On true, `out` holds channelCount vectors
    of outFrames samples. Returns false (and leaves `out` empty) for no
    channels, fewer than 4096 input or output frames, a length-only change of
    under 0.005 % (nothing worth rendering) and whenever the stretch refuses. */
bool renderTempoPitch (const float* const* channels, int channelCount, int inFrames, int outFrames,
                       double semitones, std::vector<std::vector<float>>& out,
                       const std::vector<QuorvelTempo::WarpAnchor>* anchors, double sampleRate);

/** Waveform-similarity overlap-add stretch of the loop to `outFrames`, along the
    time map that `anchors` give (a linear map with fewer than 2): the audio
    around each anchor plays at its own speed and lands where the anchor says,
    and the stretch happens between anchors. The source's sharp attacks land
    exactly on the map too (on the line between the anchors around them);
    between attacks the frames follow the waveform, within 2048 samples of the
    map, so that the tones keep their pitch. Returns false (and leaves `out`
    empty) for no channels, fewer than 8192 input or output frames, or a length
    ratio outside 0.3..3; otherwise `out` holds channelCount vectors of
    outFrames samples. */
bool wsolaWarp (const float* const* channels, int channelCount, int inFrames,
                std::vector<std::vector<float>>& out, int outFrames,
                const std::vector<QuorvelTempo::WarpAnchor>& anchors, double sampleRate);

/** The similarity search of wsolaWarp: the window start in lo..hi (samples
    into `signal`) whose `length` samples best continue the window at
    `reference`. Only starts in phase with the reference (where the similarity
    peaks) are candidates; among them the best match wins, a slight pull
    towards `expected` (2048 samples away cost 0.05 of a normalised
    correlation) deciding between near equals only. Returns expected when
    lo > hi. `signal` must hold every sample that max(hi, reference) + length
    reaches. */
int wsolaBestStart (const float* signal, int lo, int hi, int reference, int expected, int length);

/** Windowed-sinc resampling of the loop `in` (its first inFrames samples) to
    outFrames samples: plays it inFrames / outFrames times faster, band-limited
    when shrinking. Taps past either end wrap round the loop. `out` always ends
    with max(outFrames, 0) samples; degenerate sizes give silence. */
void resampleSinc (const std::vector<float>& in, int inFrames, std::vector<float>& out, int outFrames);
} // namespace QuorvelStretch
