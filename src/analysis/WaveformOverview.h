#pragma once

// The peak overview the editor draws a lane's waveform from: 512 columns, each
// holding the smallest and the largest sample of its span over all channels.
//
// Threads: a pure function over an immutable buffer; any thread but the audio
// thread (the preparation threads, the waveform edit commands under the lane
// lock). No lock is taken.

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>

namespace QuorvelWaveform
{
constexpr int overviewColumns = 512;
using Overview = std::array<float, overviewColumns>;

/** Column i covers the frames floor(n i / 512) .. max(start + 1, floor(n (i + 1) / 512)),
    end exclusive and at most n, so every column covers at least one frame. Its
    minimum is min(0, the smallest sample) and its maximum max(0, the largest):
    silence gives 0 and 0. An empty buffer gives all zeros. */
void buildWaveformCache (const juce::AudioBuffer<float>& buffer, Overview& mins, Overview& maxs);
} // namespace QuorvelWaveform
