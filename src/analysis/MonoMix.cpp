/*
 * Adds the chosen channels into a zeroed vector one channel at a time, then scales the sums once
 * by the channel count.
 */
#include "analysis/MonoMix.h"

#include <algorithm>

namespace QuorvelAudio
{
std::vector<float> monoMix (const juce::AudioBuffer<float>& buffer, int frames, int channelLimit)
{
    std::vector<float> mono ((size_t) std::max (frames, 0), 0.0f);
    const int channels = std::min (buffer.getNumChannels(), channelLimit);
    // A channelLimit of zero or less also ends here with zeros, so the division below never sees
    // zero channels.
    if (channels <= 0)
        return mono;

    // Negative frames make this negative too, so the summing loop does not run.
    const int readable = std::min (frames, buffer.getNumSamples());
    for (int c = 0; c < channels; ++c)
    {
        const float* samples = buffer.getReadPointer (c);
        for (int i = 0; i < readable; ++i)
            mono[(size_t) i] += samples[i];
    }
    const float scale = 1.0f / (float) channels;
    for (auto& value : mono)
        value *= scale;
    return mono;
}
} // namespace QuorvelAudio
