#include "analysis/WaveformOverview.h"

#include <algorithm>
#include <cstdint>

#if defined(__SSE2__) || defined(_M_X64)
 #include <emmintrin.h>
 #define LUMBRANT_OVERVIEW_SSE 1
#endif

namespace QuorvelWaveform
{
namespace
{
/** `low` = min(low, each sample) and `high` = max(high, each sample), exactly as
    std::min and std::max fold them one by one: a NaN sample never replaces the
    value held, and a -0 never replaces a +0. */
void widenRange (const float* samples, uint64_t count, float& low, float& high) noexcept
{
    uint64_t i = 0;
#if LUMBRANT_OVERVIEW_SSE
    if (count >= 16)
    {
        // minps (v, m) gives v < m ? v : m and maxps (v, m) gives v > m ? v : m: the
        // scalar fold's choice, NaN and equal zeros included. Starting every lane
        // from the value held, each lane stays a member of the same set, so folding
        // the lanes together at the end gives the scalar fold's very bits.
        __m128 lo0 = _mm_set1_ps (low), lo1 = lo0, hi0 = _mm_set1_ps (high), hi1 = hi0;
        for (; i + 8 <= count; i += 8)
        {
            const __m128 a = _mm_loadu_ps (samples + i);
            const __m128 b = _mm_loadu_ps (samples + i + 4);
            lo0 = _mm_min_ps (a, lo0);
            lo1 = _mm_min_ps (b, lo1);
            hi0 = _mm_max_ps (a, hi0);
            hi1 = _mm_max_ps (b, hi1);
        }
        alignas (16) float lows[8], highs[8];
        _mm_store_ps (lows, lo0);
        _mm_store_ps (lows + 4, lo1);
        _mm_store_ps (highs, hi0);
        _mm_store_ps (highs + 4, hi1);
        for (int k = 0; k < 8; ++k)
        {
            low = std::min (low, lows[k]);
            high = std::max (high, highs[k]);
        }
    }
#endif
    for (; i < count; ++i)
    {
        low = std::min (low, samples[i]);
        high = std::max (high, samples[i]);
    }
}
} // namespace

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
            widenRange (buffer.getReadPointer (c) + start, end - start, low, high);
        mins[(size_t) column] = low;
        maxs[(size_t) column] = high;
    }
}
} // namespace QuorvelWaveform
