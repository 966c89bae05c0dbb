// Waveform-similarity overlap-add (WSOLA) stretch along an anchor time map,
// and its similarity search (see Stretch.h for threads).

#include "analysis/AbortFlag.h"
#include "analysis/Stretch.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <utility>

namespace QuorvelStretch
{
namespace
{
constexpr int hop = 1024;          // output samples between frame centres
constexpr int windowLength = 2048; // samples per frame; two Hann windows at this hop sum to 1
constexpr int padding = 8192;      // samples of circular extension on each side of the input
constexpr int searchReach = 512;   // samples the search may leave the map by
constexpr int abortEvery = 8;      // frames between two abort tests (8192 output samples)
constexpr int laneWidth = 8;       // partial sums kept apart so the dot products vectorise

using TimeMap = std::vector<std::pair<double, double>>; // (output sample, source sample)

// Nearest integer, halves away from zero, kept finite and in range for a
// time map built from garbage anchors or a garbage rate.
long long roundedSample (double x)
{
    if (! (x == x))
        return 0;
    return std::llround (std::clamp (x, -1.0e15, 1.0e15));
}

TimeMap buildTimeMap (const std::vector<QuorvelTempo::WarpAnchor>& anchors, int inFrames, int outFrames, double sampleRate)
{
    const double in = inFrames, out = outFrames;
    TimeMap map;
    if (anchors.size() < 2)
    {
        map = { { -out, -in }, { 0.0, 0.0 }, { out, in }, { 2.0 * out, 2.0 * in } };
        return map;
    }

    // Three cycles of the loop so that frames reaching past either end of the
    // output follow the neighbouring cycle's anchors.
    map.reserve (anchors.size() * 9 + 1);
    for (int cycle = -1; cycle <= 1; ++cycle)
    {
        for (size_t i = 0; i < anchors.size(); ++i)
        {
            const bool last = i + 1 == anchors.size();
            const auto& here = anchors[i];
            const auto& next = last ? anchors.front() : anchors[i + 1];
            const double wrap = last ? 1.0 : 0.0;
            const double p = (here.dst + cycle) * out, q = (here.src + cycle) * in;
            const double pn = (next.dst + wrap + cycle) * out, qn = (next.src + wrap + cycle) * in;

            // Slope 1 for up to 40 ms after an attack and 24 ms before the next
            // one: attacks keep their own speed and the stretch happens between.
            const double gap = std::min (pn - p, qn - q);
            const double after = std::min (0.4 * gap, 0.04 * sampleRate);
            const double before = std::min (0.3 * gap, 0.024 * sampleRate);
            map.emplace_back (p, q);
            map.emplace_back (p + after, q + after);
            map.emplace_back (pn - before, qn - before);
        }
    }
    map.emplace_back ((anchors.front().dst + 2.0) * out, (anchors.front().src + 2.0) * in);
    return map;
}

// Source position (samples) for the output position t (samples).
double sourcePosition (const TimeMap& map, double t)
{
    size_t lo = 0, hi = 1;
    if (t >= map.back().first)
    {
        lo = map.size() - 2;
        hi = map.size() - 1;
    }
    else if (t >= map.front().first)
    {
        lo = 0;
        hi = map.size() - 1;
        while (hi - lo > 1)
        {
            const size_t middle = (lo + hi) / 2;
            (map[middle].first <= t ? lo : hi) = middle;
        }
    }
    const double span = map[hi].first - map[lo].first;
    const double f = span > 0.0 ? (t - map[lo].first) / span : 0.0;
    return map[lo].second + f * (map[hi].second - map[lo].second);
}

// Correlation and energy of the strided samples gathered into `x` against `y`.
void dotAndEnergy (const float* x, const float* y, int n, double& correlation, double& energy)
{
    float c[laneWidth] = {}, e[laneWidth] = {};
    int i = 0;
    for (; i + laneWidth <= n; i += laneWidth)
    {
        for (int lane = 0; lane < laneWidth; ++lane)
        {
            c[lane] += x[i + lane] * y[i + lane];
            e[lane] += x[i + lane] * x[i + lane];
        }
    }
    correlation = 0.0;
    energy = 0.0;
    for (int lane = 0; lane < laneWidth; ++lane)
    {
        correlation += c[lane];
        energy += e[lane];
    }
    for (; i < n; ++i)
    {
        correlation += (double) x[i] * y[i];
        energy += (double) x[i] * x[i];
    }
}

// Every `stride`-th sample from `from`, `count` of them.
void gather (const float* from, int stride, int count, std::vector<float>& into)
{
    into.resize ((size_t) std::max (count, 0));
    for (int i = 0; i < count; ++i)
        into[(size_t) i] = from[(size_t) i * (size_t) stride];
}

double referenceEnergy (const std::vector<float>& reference)
{
    double sum = 1.0e-9;
    for (float v : reference)
        sum += (double) v * v;
    return sum;
}

double score (double correlation, double energy, double referenceEnergyValue, int start, int expected)
{
    const double away = (start - expected) / 32.0;
    return correlation / std::sqrt ((std::max (energy, 0.0) + 1.0e-9) * referenceEnergyValue) - 0.2 * away * away;
}

// Scores every start in first..last on every second sample; the best beats
// `best` only when strictly greater, so earlier starts win ties.
void scoreFine (const float* signal, int first, int last, const std::vector<float>& reference, double energyOfReference,
                int expected, double& best, int& bestStart)
{
    const int count = (int) reference.size();
    thread_local std::vector<float> phases[2];
    for (int phase = 0; phase < 2 && first + phase <= last; ++phase)
        gather (signal + first + phase, 2, count + (last - first - phase) / 2, phases[phase]);

    for (int s = first; s <= last; ++s)
    {
        double correlation, energy;
        const int phase = (s - first) & 1;
        dotAndEnergy (phases[phase].data() + (s - first) / 2, reference.data(), count, correlation, energy);
        const double value = score (correlation, energy, energyOfReference, s, expected);
        if (value > best)
        {
            best = value;
            bestStart = s;
        }
    }
}
} // namespace

int wsolaBestStart (const float* signal, int lo, int hi, int reference, int expected, int length)
{
    if (signal == nullptr || lo > hi)
        return expected;

    thread_local std::vector<float> fineReference, coarseReference, decimated, correlations;
    const int fineCount = std::max (0, (length + 1) / 2); // offsets 0, 2, 4, ... below length
    gather (signal + reference, 2, fineCount, fineReference);
    const double fineReferenceEnergy = referenceEnergy (fineReference);

    double best = -std::numeric_limits<double>::infinity();
    if (hi - lo < 24)
    {
        int bestStart = expected;
        scoreFine (signal, lo, hi, fineReference, fineReferenceEnergy, expected, best, bestStart);
        return bestStart;
    }

    // Coarse pass: every fourth start on every fourth sample, as sliding sums
    // over the signal decimated from lo.
    const int coarseCount = std::max (0, (length + 3) / 4);
    const int candidates = (hi - lo) / 4 + 1;
    gather (signal + reference, 4, coarseCount, coarseReference);
    const double coarseReferenceEnergy = referenceEnergy (coarseReference);
    gather (signal + lo, 4, candidates + coarseCount - 1, decimated);

    correlations.assign ((size_t) candidates, 0.0f);
    float* sums = correlations.data();
    const float* x = decimated.data();
    int i = 0;
    for (; i + 4 <= coarseCount; i += 4)
    {
        const float r0 = coarseReference[(size_t) i], r1 = coarseReference[(size_t) i + 1];
        const float r2 = coarseReference[(size_t) i + 2], r3 = coarseReference[(size_t) i + 3];
        const float* xi = x + i;
        for (int m = 0; m < candidates; ++m)
            sums[m] += (r0 * xi[m] + r1 * xi[m + 1]) + (r2 * xi[m + 2] + r3 * xi[m + 3]);
    }
    for (; i < coarseCount; ++i)
    {
        const float r = coarseReference[(size_t) i];
        for (int m = 0; m < candidates; ++m)
            sums[m] += r * x[m + i];
    }

    struct Entry
    {
        double score;
        int start;
    };
    Entry kept[3] = { { -1.0e30, expected }, { -1.0e30, expected }, { -1.0e30, expected } };
    double energy = 0.0;
    for (int k = 0; k < coarseCount; ++k)
        energy += (double) x[k] * x[k];
    for (int m = 0; m < candidates; ++m)
    {
        if (m > 0)
        {
            const double leaving = x[m - 1], entering = x[m + coarseCount - 1];
            energy += entering * entering - leaving * leaving;
        }
        const int s = lo + 4 * m;
        const Entry entry { score (sums[m], energy, coarseReferenceEnergy, s, expected), s };
        if (entry.score > kept[0].score)
        {
            kept[2] = kept[1];
            kept[1] = kept[0];
            kept[0] = entry;
        }
        else if (entry.score > kept[1].score)
        {
            kept[2] = kept[1];
            kept[1] = entry;
        }
        else if (entry.score > kept[2].score)
        {
            kept[2] = entry;
        }
    }

    // Fine pass: refine the three best within 3 starts on every second sample.
    int bestStart = kept[0].start;
    for (const auto& entry : kept)
        if (entry.score >= -1.0e29)
            scoreFine (signal, std::max (entry.start - 3, lo), std::min (entry.start + 3, hi),
                       fineReference, fineReferenceEnergy, expected, best, bestStart);
    return bestStart;
}

bool wsolaWarp (const float* const* channels, int channelCount, int inFrames,
                std::vector<std::vector<float>>& out, int outFrames,
                const std::vector<QuorvelTempo::WarpAnchor>& anchors, double sampleRate)
{
    try
    {
        out.clear();
        if (channels == nullptr || channelCount < 1 || inFrames < 8192 || outFrames < 8192)
            return false;
        // Length ratio 0.3..3, both ends accepted, compared exactly.
        const long long in = inFrames, length = outFrames;
        if (10 * length < 3 * in || length > 3 * in)
            return false;
        for (int ch = 0; ch < channelCount; ++ch)
            if (channels[ch] == nullptr)
                return false;

        // Circular extension: extended[p] = channel[(p - 8192) mod inFrames].
        const size_t extendedLength = (size_t) inFrames + 2 * padding;
        std::vector<std::vector<float>> extended ((size_t) channelCount);
        for (int ch = 0; ch < channelCount; ++ch)
        {
            auto& e = extended[(size_t) ch];
            e.resize (extendedLength);
            const float* source = channels[ch];
            std::memcpy (e.data(), source + inFrames - padding, sizeof (float) * padding);
            std::memcpy (e.data() + padding, source, sizeof (float) * (size_t) inFrames);
            std::memcpy (e.data() + padding + inFrames, source, sizeof (float) * padding);
        }

        // The search runs once, on the mean of the channels.
        std::vector<float> mixed;
        const float* search = extended.front().data();
        if (channelCount > 1)
        {
            mixed.assign (extendedLength, 0.0f);
            for (const auto& e : extended)
                for (size_t p = 0; p < extendedLength; ++p)
                    mixed[p] += e[p];
            const float scale = 1.0f / (float) channelCount;
            for (auto& v : mixed)
                v *= scale;
            search = mixed.data();
        }

        float window[windowLength];
        for (int i = 0; i < windowLength; ++i)
            window[i] = (float) (0.5 * (1.0 - std::cos (2.0 * M_PI * i / windowLength)));

        const TimeMap map = buildTimeMap (anchors, inFrames, outFrames, sampleRate);

        // Frame k is centred on output sample k * hop and lands in the
        // accumulators at k * hop, one hop ahead of the output.
        const int frameCount = (outFrames - 1) / hop + 1;
        const size_t accumulatorLength = (size_t) frameCount * hop + 4096;
        out.assign ((size_t) channelCount, std::vector<float> (accumulatorLength, 0.0f));

        const int maxStart = inFrames + 2 * padding - windowLength; // last start whose window fits
        int previous = 0;
        for (int k = 0; k <= frameCount; ++k)
        {
            if (k % abortEvery == 1 && QuorvelAbort::requested())
                break;

            const double mapped = sourcePosition (map, (double) k * hop);
            const long long exact = roundedSample (mapped - windowLength / 2) + padding;
            const int expected = (int) std::max (0LL, std::min (exact, (long long) maxStart));

            int start = expected;
            if (k > 0)
                start = wsolaBestStart (search,
                                        std::max (expected, searchReach) - searchReach,
                                        std::min (expected + searchReach, maxStart),
                                        std::min (previous + hop, maxStart),
                                        expected, windowLength);
            previous = start;

            for (int ch = 0; ch < channelCount; ++ch)
            {
                float* into = out[(size_t) ch].data() + (size_t) k * hop;
                const float* from = extended[(size_t) ch].data() + start;
                for (int i = 0; i < windowLength; ++i)
                    into[i] += window[i] * from[i];
            }
        }

        for (auto& channel : out)
        {
            channel.erase (channel.begin(), channel.begin() + hop);
            channel.resize ((size_t) outFrames);
        }
        return true;
    }
    catch (...)
    {
        // Out of memory for a huge loop: report nothing rendered.
        out.clear();
        return false;
    }
}
} // namespace QuorvelStretch
