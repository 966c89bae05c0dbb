#pragma once

// The mono mix the analysis reads a multichannel buffer through: the per-frame
// mean of its channels.
//
// Threads: a pure function over a buffer the caller keeps alive and unchanged;
// any thread but the audio thread (it allocates). No lock is taken.

#include <juce_audio_basics/juce_audio_basics.h>

#include <climits>
#include <vector>

namespace QuorvelAudio
{
/** The mean of the first `channelLimit` channels (all of them by default) over the
    first `frames` frames: one value per frame, `frames` values in all (none when
    `frames` is not positive). Frames past the buffer's end and a buffer without
    channels give zeros. */
std::vector<float> monoMix (const juce::AudioBuffer<float>& buffer, int frames, int channelLimit = INT_MAX);
} // namespace QuorvelAudio
