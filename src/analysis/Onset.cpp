#include "analysis/Onset.h"

#include "analysis/AnalysisMath.h"

#include <algorithm>
#include <cmath>

using QuorvelAnalysisMath::truncToInt;

namespace QuorvelTempo
{
namespace detail
{
std::vector<OnsetPeak> onsetPeaks (const float* mono, int frames, double rate,
                                   double thresholdFactor, double gapSeconds)
{
    std::vector<OnsetPeak> peaks;
    if (mono == nullptr || frames < 16384 || ! (rate >= 8000.0) || ! std::isfinite (rate))
        return peaks;

    // Frames of 1.5 ms in samples, hopped by a quarter frame.
    const int frameLength = std::max (16, truncToInt (0.0015 * rate));
    const int hop = frameLength / 4;
    const int frameCount = (frames - frameLength) / hop;
    if (frameCount < 64)
        return peaks;

    std::vector<float> rms ((size_t) frameCount);
    for (int i = 0; i < frameCount; ++i)
    {
        const float* x = mono + (size_t) i * (size_t) hop;
        // Four partial sums keep the double accumulation pipelined.
        double s0 = 0.0, s1 = 0.0, s2 = 0.0, s3 = 0.0;
        int j = 0;
        for (; j + 3 < frameLength; j += 4)
        {
            s0 += (double) x[j] * (double) x[j];
            s1 += (double) x[j + 1] * (double) x[j + 1];
            s2 += (double) x[j + 2] * (double) x[j + 2];
            s3 += (double) x[j + 3] * (double) x[j + 3];
        }
        for (; j < frameLength; ++j)
            s0 += (double) x[j] * (double) x[j];
        rms[(size_t) i] = (float) std::sqrt (((s0 + s1) + (s2 + s3)) / frameLength);
    }

    // Rise over about 6 ms, in frames.
    const int lag = std::max (2, truncToInt (0.006 * rate) / hop);
    std::vector<float> rise ((size_t) frameCount, 0.0f);
    double largest = 1e-9;
    for (int i = lag; i < frameCount; ++i)
    {
        const float r = std::max (0.0f, rms[(size_t) i] - rms[(size_t) (i - lag)]);
        rise[(size_t) i] = r;
        largest = std::max (largest, (double) r);
    }
    const double threshold = thresholdFactor * largest;
    const int gap = std::max (1, truncToInt (gapSeconds * rate) / hop);

    const auto frameTime = [&] (int k) { return ((double) k * hop + frameLength / 4.0) / rate; };

    int lastPeak = -1;
    for (int i = lag + 1; i <= frameCount - 2; ++i)
    {
        const float r = rise[(size_t) i];
        if ((double) r < threshold || r < rise[(size_t) (i - 1)] || r < rise[(size_t) (i + 1)])
            continue;
        if (lastPeak >= 0 && i - lastPeak < gap)
            continue;
        lastPeak = i;

        // The attack starts where the RMS first climbs past a quarter of the
        // way from the level before the rise to the peak level.
        const double peakLevel = rms[(size_t) i];
        const double base = rms[(size_t) std::max (i - lag, 0)];
        const double level = base + 0.25 * (peakLevel - base);
        const int limit = std::max (i - 2 * lag, 0);
        int start = limit;
        for (int j = i - 1; j >= limit; --j)
        {
            if ((double) rms[(size_t) j] <= level)
            {
                start = j + 1;
                break;
            }
        }

        peaks.push_back ({ frameTime (i), frameTime (start), (double) r });
    }
    return peaks;
}
} // namespace detail

OnsetList onsetList (const float* mono, int frames, double sampleRate)
{
    OnsetList list;
    for (const auto& p : detail::onsetPeaks (mono, frames, sampleRate, 0.3, 0.06))
        list.emplace_back (p.peakTime, p.strength);
    return list;
}

OnsetList onsetStarts (const float* mono, int frames, double sampleRate)
{
    OnsetList list;
    if (mono == nullptr || frames < 16384 || ! (sampleRate >= 8000.0) || ! std::isfinite (sampleRate))
        return list;
    const int frameLength = std::max (16, truncToInt (0.0015 * sampleRate));
    const int hop = frameLength / 4;
    if ((frames - frameLength) / hop < 64)
        return list;

    // The input is a loop: it is read with its tail before its start and its
    // head after its end, so a hit on its first samples rises from the tail
    // instead of going unseen (each frame is compared with one 6 ms earlier),
    // and a hit on its last samples gets the frames after it. The margin, about
    // 50 ms, is a whole number of hops, so every other hit keeps its time.
    const int margin = std::min (hop * (int) std::ceil (0.05 * sampleRate / hop), hop * (frames / hop));
    std::vector<float> looped ((size_t) frames + 2 * (size_t) margin);
    for (size_t i = 0; i < looped.size(); ++i)
        looped[i] = mono[((long long) i - margin + 2LL * frames) % frames];

    // Each hit once: the copies in the margins fall outside the window of one
    // loop length. The window opens a frame before the start, since an attack
    // start is read up to a frame early: a hit on the first sample is listed
    // there, just before 0, rather than at the loop's end.
    const double marginSeconds = margin / sampleRate;
    const double windowStart = -frameLength / sampleRate;
    const double windowEnd = windowStart + frames / sampleRate;
    for (const auto& p : detail::onsetPeaks (looped.data(), (int) looped.size(), sampleRate, 0.1, 0.04))
    {
        const double start = p.startTime - marginSeconds;
        if (start >= windowStart && start < windowEnd)
            list.emplace_back (start, p.strength);
    }
    return list;
}

double strongestOnset (const OnsetList& onsets)
{
    double strongest = 1e-9;
    for (const auto& onset : onsets)
        strongest = std::max (strongest, onset.second);
    return strongest;
}
} // namespace QuorvelTempo

namespace QuorvelOnset
{
int attackStart (const float* const* channels, int channelCount, int frames,
                 double rate, double windowSeconds)
{
    if (channels == nullptr || channelCount <= 0 || frames < 2 || ! std::isfinite (rate))
        return 0;
    for (int c = 0; c < channelCount; ++c)
        if (channels[c] == nullptr)
            return 0;

    // The peak is taken over the first 1.5 s only, so a loud tail cannot
    // raise the threshold past a soft attack.
    const int peakSpan = truncToInt (1.5 * rate);
    if (peakSpan <= 0)
        return 0;
    const int peakFrames = std::min (peakSpan, frames);

    float peak = 0.0f;
    for (int c = 0; c < channelCount; ++c)
        for (int i = 0; i < peakFrames; ++i)
            peak = std::max (peak, std::abs (channels[c][i]));
    if (peak < 1e-4f)
        return 0;

    const float threshold = std::max (0.02f * peak, 0.0015f);
    const double windowSamples = std::isfinite (windowSeconds) ? windowSeconds * rate : 0.0;
    const int searchEnd = (int) std::min ((double) frames, std::max (0.0, windowSamples));
    for (int j = 0; j < searchEnd; ++j)
        for (int c = 0; c < channelCount; ++c)
            if (std::abs (channels[c][j]) >= threshold)
                return std::max (0, j - truncToInt (0.0004 * rate));
    return 0;
}
} // namespace QuorvelOnset
