#pragma once

// Onset detection over a mono float array: the short-frame RMS rise envelope,
// its peaks, and the attack start of a one-shot.
//
// Threads: every function here is pure and keeps no state, so any thread may
// call it (the generation worker, the parallel preparation threads, the
// library's analysis threads, the message thread). No lock is involved. Never
// call from the audio thread: the envelope allocates.

#include <utility>
#include <vector>

namespace QuorvelTempo
{
/** One onset: (time in seconds from the start of the array, strength as the
    RMS rise at the envelope peak). */
using Onset = std::pair<double, double>;

/** Onsets in time order. Empty means nothing was found or the input was
    refused (fewer than 16384 frames, or a rate below 8000 Hz). */
using OnsetList = std::vector<Onset>;

/** Envelope peaks reported at the peak frame's time; 60 ms apart at least and
    at least 0.3 x the largest rise. Used by the tempo refinement. */
OnsetList onsetList (const float* mono, int frames, double sampleRate);

/** Envelope peaks reported at their attack start; 40 ms apart at least and at
    least 0.1 x the largest rise. The input is read as a loop (its tail before
    its start), so a hit on its first sample is found too. Each hit is listed
    once, at a start time from one 1.5 ms frame before 0 to that much before the
    loop's end: a hit on the first sample comes first, just before 0. Used by
    the grid warp and the loop render. */
OnsetList onsetStarts (const float* mono, int frames, double sampleRate);

/** The largest strength in the list, never below 1e-9 (also for an empty
    list), so that thresholds taken as a share of it stay positive. */
double strongestOnset (const OnsetList& onsets);

namespace detail
{
/** One accepted peak of the rise envelope, both times in seconds. */
struct OnsetPeak
{
    double peakTime = 0.0;
    double startTime = 0.0;
    double strength = 0.0;
};

/** The shared envelope: 1.5 ms RMS frames with a quarter-frame hop, a 6 ms
    rise, peaks at least thresholdFactor x the largest rise and at least
    gapSeconds apart. Empty for refused input. */
std::vector<OnsetPeak> onsetPeaks (const float* mono, int frames, double sampleRate,
                                   double thresholdFactor, double gapSeconds);
} // namespace detail
} // namespace QuorvelTempo

namespace QuorvelOnset
{
/** The sample index where a one-shot's attack begins, with 0.4 ms of pre-roll:
    the first sample within windowSeconds where any channel reaches 2 % of the
    peak of the first 1.5 s (at least 0.0015). 0 for silence, null input or
    fewer than 2 frames. channels needs channelCount entries. */
int attackStart (const float* const* channels, int channelCount, int frames,
                 double sampleRate, double windowSeconds);
} // namespace QuorvelOnset
