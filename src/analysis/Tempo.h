#pragma once

// Tempo analysis of loops: tempos written in file names, the fit of a loop's
// duration to whole bars, the refinement of a tempo from the loop's onsets and
// the offset of a loop's attacks from the sixteenth grid.
//
// Threads: every function here is pure and keeps no state, so any thread may
// call it (the generation worker, the parallel preparation threads, the
// library's analysis threads, the message thread). No lock is involved. Never
// call from the audio thread: the onset envelope allocates.
//
// Tempos are beats per minute with 4 beats to the bar, so b bars at tempo T
// last b x 240 / T seconds.

#include "analysis/Onset.h"

#include <string>
#include <vector>

namespace QuorvelTempo
{
/** The result of fitLoop. */
struct LoopFit
{
    int bars = 1;               // one of 1, 2, 3, 4, 6, 8, 12, 16
    double bpm = 120.0;         // the fitted tempo
    bool named = false;         // the fit came from a tempo in the name
    double deviation = 1.0;     // (duration - named bar length) / named bar length
    double targetSeconds = 0.0; // exact length to cut or pad to; 0 keeps the length
};

/** The tempo written next to "bpm" in a (lower-cased) name text, 60..200, or 0. */
double bpmFromName (const std::string& text);

/** Candidate tempos of a name text: the explicit tempo first, then every run of
    two or three digits whose value lies in 70..180, without repeats. */
std::vector<double> bpmHints (const std::string& text);

/** Fits a loop's duration in seconds to a whole number of bars, preferring the
    hinted tempos and otherwise the tempo nearest hostBpm (120 when hostBpm is
    not above 0). */
LoopFit fitLoop (double durationSeconds, double hostBpm, const std::vector<double>& hints);

/** How well the onsets line up with the beat of bpm: 0..1, strength-weighted
    phase coherence. 0 for no onsets or a tempo not above 0. */
double beatGridScore (const OnsetList& onsets, double bpm);

/** A tempo within about -1.25 % .. +1.85 % of bpm that fits the loop's onsets
    clearly better, or 0 for no change. Tempos at or very near a whole number
    are never refined. */
double refineBpmFromOnsets (const float* mono, int frames, double sampleRate, double bpm);

/** The strength-weighted mean offset in seconds of the loop's attacks from the
    sixteenth grid at bpm (odd sixteenths moved later by 0.48 x swing of a
    sixteenth when swing > 0). Positive means the attacks come late. 0 unless
    the attacks agree closely and |offset| lies within minOffset..maxOffset. */
double attackGridOffset (const float* mono, int frames, double sampleRate, double bpm,
                         double minOffset, double maxOffset, double swing);

/** The tempo a loop of fileBpm is rendered at: the host's, when the host
    reported one within a factor of two of the loop's; else 0 (its own tempo). */
double loopRenderBpm (double fileBpm, double hostBpm, bool hostTempoKnown) noexcept;
} // namespace QuorvelTempo
