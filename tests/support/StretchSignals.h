#pragma once

// Synthesised loops of known timing and pitch for the stretch tests and the
// stretch benchmark, and the measures that check a stretched loop against
// them. Plain functions over float vectors; any thread.

#include "analysis/WarpAnchor.h"

#include <vector>

namespace lumbrant::test::stretch
{
/** A loop of short hits, one on each of its sixteenths, each played a little
    early or late. Every hit starts at full level on its attack sample and
    decays to exact silence well before the next sixteenth. */
struct HitLoop
{
    std::vector<std::vector<float>> channels; // one or two, `frames` samples each
    std::vector<double> attacks;              // attack of each hit, samples into the loop
    std::vector<int> slots;                   // sixteenth of each hit, 0 .. sixteenths - 1
    int frames = 0;
    int sixteenths = 0;
    double sampleRate = 44100.0;

    std::vector<const float*> pointers() const;
};

enum class HitSound
{
    click, // a 3 kHz ping, the same on every sixteenth
    kit    // kick, snare, hats and a plucked bass, panned apart in stereo
};

/** `bars` bars at `bpm` (4 beats a bar). Each hit lands up to `looseMs` ms off
    its sixteenth (the first one only late), in a fixed pattern. */
HitLoop makeHitLoop (double bpm, int bars, double sampleRate, int channelCount, double looseMs, HitSound sound);

/** The time map that puts every hit's attack on its sixteenth: src at the
    attack, dst at the sixteenth, both fractions of the loop, in source order. */
std::vector<QuorvelTempo::WarpAnchor> anchorsOnGrid (const HitLoop& loop);

/** Per-sample mean of the channels (as long as the first one). */
std::vector<float> mixDown (const std::vector<std::vector<float>>& channels);

/** Attacks of `signal`: samples whose level reaches `threshold` after at
    least `quietFrames` samples below it. */
std::vector<int> findAttacks (const std::vector<float>& signal, float threshold, int quietFrames);

/** Worst distance (ms) between a sixteenth of `loop` that holds a hit, scaled
    to the length of `render` (a mono mix of a stretched `loop`), and the
    nearest attack in `render`. Large when a hit is missing. */
double worstGridErrorMs (const HitLoop& loop, const std::vector<float>& render);

/** `frames` samples of a unit sine at `hz`. */
std::vector<float> makeSine (double hz, int frames, double sampleRate);

/** The sustained-chord loop that shows a stretch turning a tempo change into
    a pitch change: two bars at `bpm` (one chord a bar, A minor then F major,
    fundamentals from 110 Hz up, each tone with three partials, a soft attack
    and a slow decay) over a plucked 110 Hz bass note on every beat. The bass
    starts with a short 5 kHz click, so its attacks can be found in a
    high-passed copy whatever the chords do. Mono. */
HitLoop makeChordBassLoop (double bpm, double sampleRate);

/** Frequencies (Hz) of the `count` strongest peaks of the power spectrum of
    `signal` averaged over Hann-windowed frames of 16384 samples (a quarter
    frame apart), strongest first, each refined between bins. Peaks within
    three bins of a stronger one are its side lobes and skipped. */
std::vector<double> strongestPeaksHz (const std::vector<float>& signal, double sampleRate, int count);

/** The largest relative distance of any of `peaks` from the nearest of
    `wanted`. */
double worstPeakMismatch (const std::vector<double>& peaks, const std::vector<double>& wanted);

/** Attacks of the clicks of `signal` (a loop): findAttacks on a copy
    high-passed at 3 kHz (24 dB an octave), at 15 % of its peak after 5 ms
    below it. */
std::vector<int> clickAttacks (const std::vector<float>& signal, double sampleRate);

/** Frequency (Hz) of a steady tone from its rising zero crossings in
    begin..end, interpolated between samples. 0 with fewer than 2 crossings. */
double measureFrequency (const std::vector<float>& signal, int begin, int end, double sampleRate);
} // namespace lumbrant::test::stretch
