#pragma once

// FLIP, the re-chop: a loop cut into equal slices per bar is rearranged by a
// random selection of slice operations (shuffle, stutter, reversed runs, mutes,
// retriggers, re-sequencing, rotation, reversed order, copied halves, permuted
// bars, jitter) and rendered back into a loop of the same length; a one-shot
// lane's step pattern is varied instead.
//
// Both functions are pure: every random choice comes from a juce::Random built
// from the seed, drawn in one fixed order (draws whose result changes nothing
// included), so the same source, bar count and seed always give the same
// result. That is what lets a logged re-chop replay exactly after a tempo
// change or a state restore: never reorder, add or drop a draw here.
//
// Threads: any thread but the audio thread (they allocate); no lock is taken.

#include "library/StepPatterns.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <cstdint>

namespace QuorvelFlip
{
/** Fewest samples a slice may hold: a loop shorter than 64 x slices is refused. */
constexpr int shortestSlice = 64;
} // namespace QuorvelFlip

/** The re-chopped loop with the source's channels and frames, or an empty buffer
    (no channels, no frames) when the source has no channels or too few frames
    for the drawn grid. `units` is the loop's bar count (at least 1 is used). */
juce::AudioBuffer<float> flipRender (const juce::AudioBuffer<float>& source, int units, int64_t seed);

/** Varies a one-shot lane's pattern: the length becomes stepCount; among the
    first clamp (stepCount, 8, 32) steps (step 0 never changes) some notes are
    dropped (while more than two remain) and some added, at velocities 62..105
    with no delay. */
void patternFlip (QuorvelPattern::Pattern& pattern, int stepCount, int64_t seed);
