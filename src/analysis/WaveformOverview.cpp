#include "analysis/WaveformOverview.h"

#include <algorithm>
#include <cstdint>

namespace QuorvelWaveform
{
void buildWaveformCache (const juce::AudioBuffer<float>& buffer, Overview& mins, Overview& maxs)
{
    mins.fill (0.0f);
    maxs.fill (0.0f);

    const int channels = buffer.getNumChannels();
    const int frames = buffer.getNumSamples();
    if (channels <= 0 || frames <= 0)
        return;

    // 64-bit products: frames x column overflows 32 bits for long files.
    const uint64_t n = (uint64_t) frames;
    for (int column = 0; column < overviewColumns; ++column)
    {
        const uint64_t start = n * (uint64_t) column / (uint64_t) overviewColumns;
        const uint64_t end = std::min (n, std::max (start + 1, n * (uint64_t) (column + 1) / (uint64_t) overviewColumns));

        float low = 0.0f, high = 0.0f;
        for (int c = 0; c < channels; ++c)
        {
            const float* samples = buffer.getReadPointer (c);
            for (uint64_t i = start; i < end; ++i)
            {
                low = std::min (low, samples[i]);
                high = std::max (high, samples[i]);
            }
        }
        mins[(size_t) column] = low;
        maxs[(size_t) column] = high;
    }
}
} // namespace QuorvelWaveform
