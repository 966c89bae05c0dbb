#pragma once

// Stereo test signals and level measures for the effect stages: sines, noise and
// impulses on two channels, records built from a table's defaults, a runner that
// feeds a stage block by block, and RMS and peak levels in dB.
//
// Threads: plain functions and values; any test thread.

#include "effects/EffectRecords.h"

#include <cstddef>
#include <initializer_list>
#include <utility>
#include <vector>

namespace lumbrant::test
{
struct StereoSignal
{
    std::vector<float> left, right;

    explicit StereoSignal (int frames = 0) : left ((std::size_t) frames, 0.0f), right ((std::size_t) frames, 0.0f) {}
    int frames() const noexcept { return (int) left.size(); }
};

/** The same sine on both channels (right scaled by `rightGain`), phase 0 at frame 0. */
StereoSignal stereoSine (double hz, double amplitude, int frames, double sampleRate, double rightGain = 1.0);

/** Seeded white noise in -amplitude..amplitude, independent on each channel. */
StereoSignal stereoNoise (double amplitude, int frames, unsigned seed = 1);

/** A unit impulse at frame `at` on both channels. */
StereoSignal stereoImpulse (int frames, int at = 0);

/** The effect's table defaults, switched on, with the given rows changed. */
QuorvelFx::Params effectRecord (int effect, std::initializer_list<std::pair<int, float>> rows = {});

/** Runs `process (left, right, n)` over the signal in blocks of `block` frames. */
template <typename Process>
void inBlocks (StereoSignal& signal, int block, Process&& process)
{
    for (int start = 0; start < signal.frames(); start += block)
    {
        const int n = signal.frames() - start < block ? signal.frames() - start : block;
        process (signal.left.data() + start, signal.right.data() + start, n);
    }
}

/** RMS of frames from..to - 1 in dB (-300 for silence). */
double rmsDb (const std::vector<float>& x, int from, int to);

/** Largest magnitude of frames from..to - 1 in dB (-300 for silence). */
double peakDb (const std::vector<float>& x, int from, int to);

double gainToDb (double gain);
} // namespace lumbrant::test
