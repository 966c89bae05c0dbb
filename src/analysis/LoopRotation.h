#pragma once

// Circular rotation of a loop, and the rotation that puts its attacks on the
// sixteenth grid. Both the sample preparation and the loop render use them.
//
// Threads: pure functions over a buffer the caller owns; any thread but the
// audio thread (the grid alignment allocates). No lock is taken.

#include "analysis/AnalysisMath.h"
#include "analysis/MonoMix.h"
#include "analysis/Tempo.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <cmath>

namespace QuorvelLoopRotation
{
/** Rotates the first `frames` frames of every channel: output sample i reads
    input sample (i + shift) mod frames. Nothing happens when frames is not
    positive or exceeds the buffer. */
inline void rotateLoop (juce::AudioBuffer<float>& buffer, int frames, long long shift)
{
    if (frames <= 0 || frames > buffer.getNumSamples())
        return;
    const int s = QuorvelAnalysisMath::wrapMod (shift, frames);
    if (s == 0)
        return;
    for (int c = 0; c < buffer.getNumChannels(); ++c)
    {
        float* samples = buffer.getWritePointer (c);
        std::rotate (samples, samples + s, samples + frames);
    }
}

/** The rotation rotateOntoGrid applied. */
struct GridRotation
{
    double offsetSeconds = 0.0; // the attacks' offset from the grid (positive: late)
    long long shift = 0;        // samples at the loop's rate; 0 when nothing moved
};

/** Rotates the loop's first `frames` frames (at sampleRate) so that its
    attacks, taken together, sit on the sixteenths at bpm, the odd ones moved
    later by 0.48 x swing of a sixteenth. The attacks are read from the mean of
    the first channelLimit channels; every channel is rotated. */
inline GridRotation rotateOntoGrid (juce::AudioBuffer<float>& buffer, int frames, int channelLimit,
                                    double sampleRate, double bpm, double swing)
{
    GridRotation rotation;
    const auto mono = QuorvelAudio::monoMix (buffer, frames, channelLimit);
    rotation.offsetSeconds = QuorvelTempo::attackGridOffset (mono.data(), (int) mono.size(), sampleRate, bpm,
                                                             0.0015, 0.045, swing);
    rotation.shift = std::llround (sampleRate * rotation.offsetSeconds);
    rotateLoop (buffer, frames, rotation.shift);
    return rotation;
}
} // namespace QuorvelLoopRotation
