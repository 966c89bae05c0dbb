// Waveform-similarity overlap-add (WSOLA) stretch along an anchor time map,
// and its similarity search (see Stretch.h for threads).

#include "analysis/AbortFlag.h"
#include "analysis/AnalysisMath.h"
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
using QuorvelAnalysisMath::laneWidth;
using QuorvelAnalysisMath::pi;

constexpr int hop = 1024;          // output samples between frame centres
constexpr int windowLength = 2048; // samples per frame; two Hann windows at this hop sum to 1
constexpr int padding = 8192;      // samples of circular extension on each side of the input
// Samples the search may leave the map by: about 46 ms, room for a start that
// keeps the two tones of a third in phase at once (their common period),
// not only the loudest one.
constexpr int searchReach = 2048;
constexpr double referenceDrift = 0.3; // seconds the reference may trail or lead the map by
constexpr int abortEvery = 8;      // frames between two abort tests (8192 output samples)

// The similarity search's sums run on eight floats at a time. Its two hot
// loops are compiled twice, for machines with AVX2 and for any x86-64, and the
// loader picks one; AVX2 alone brings no fused multiply-add, so both versions
// add exactly the same products in the same order and choose the same starts.
// (GCC's predictive commoning would carry loads from one group of taps over to
// a later one and run out of registers doing so.)
// Not under the thread sanitizer: the loader runs a clone's resolver before
// the sanitizer's runtime is up, and the instrumented resolver crashes there.
#if defined(__SANITIZE_THREAD__)
 #define QUORVEL_STRETCH_CLONES
#elif defined(__x86_64__) && defined(__clang__)
 #define QUORVEL_STRETCH_CLONES __attribute__ ((target_clones ("avx2", "default")))
#elif defined(__x86_64__) && defined(__GNUC__)
 #define QUORVEL_STRETCH_CLONES __attribute__ ((target_clones ("avx2", "default"), optimize ("no-predictive-commoning")))
#else
 #define QUORVEL_STRETCH_CLONES
#endif
using Floats = float __attribute__ ((vector_size (laneWidth * sizeof (float))));

using TimeMap = std::vector<std::pair<double, double>>; // (output sample, source sample)
using Attacks = std::vector<std::pair<double, double>>; // (output sample, source sample), ascending

// Nearest integer, halves away from zero, kept finite and in range for a
// time map built from garbage anchors or a garbage rate.
long long roundedSample (double x)
{
    if (! (x == x))
        return 0;
    return std::llround (std::clamp (x, -1.0e15, 1.0e15));
}

// The time map, the straight lines through its anchors alone (where a point
// between two anchors belongs when nothing else is known of it), and the
// positions (output and source samples) of the anchors that stand far enough
// from their neighbours for the map to run at slope 1 over both frames that
// carry them (ascending).
TimeMap buildTimeMap (const std::vector<QuorvelTempo::WarpAnchor>& anchors, int inFrames, int outFrames,
                      double sampleRate, TimeMap& anchorLines, Attacks& isolatedAnchors)
{
    const double in = inFrames, out = outFrames;
    TimeMap map;
    isolatedAnchors.clear();
    if (anchors.size() < 2)
    {
        map = { { -out, -in }, { 0.0, 0.0 }, { out, in }, { 2.0 * out, 2.0 * in } };
        anchorLines = map;
        return map;
    }
    anchorLines.clear();

    // Gap (samples) from each anchor to the next, the last one wrapping to the
    // first one a loop later; the same in every cycle.
    const size_t count = anchors.size();
    std::vector<double> gaps (count);
    for (size_t i = 0; i < count; ++i)
    {
        const bool last = i + 1 == count;
        const auto& next = last ? anchors.front() : anchors[i + 1];
        const double wrap = last ? 1.0 : 0.0;
        gaps[i] = std::min ((next.dst + wrap - anchors[i].dst) * out, (next.src + wrap - anchors[i].src) * in);
    }

    // Slope 1 for up to 40 ms after an attack and 24 ms before the next one:
    // attacks keep their own speed and the stretch happens between. Three
    // cycles of the loop, so that frames reaching past either end of the
    // output follow the neighbouring cycle's anchors.
    const auto after = [&] (size_t i) { return std::min (0.4 * gaps[i], 0.04 * sampleRate); };
    const auto before = [&] (size_t i) { return std::min (0.3 * gaps[i], 0.024 * sampleRate); };
    map.reserve (count * 9 + 1);
    for (int cycle = -1; cycle <= 1; ++cycle)
    {
        for (size_t i = 0; i < count; ++i)
        {
            const bool last = i + 1 == count;
            const auto& next = last ? anchors.front() : anchors[i + 1];
            const double wrap = last ? 1.0 : 0.0;
            const double p = (anchors[i].dst + cycle) * out, q = (anchors[i].src + cycle) * in;
            const double pn = (next.dst + wrap + cycle) * out, qn = (next.src + wrap + cycle) * in;
            map.emplace_back (p, q);
            anchorLines.emplace_back (p, q);
            map.emplace_back (p + after (i), q + after (i));
            map.emplace_back (pn - before (i), qn - before (i));

            const double ownSpeedBefore = before (i == 0 ? count - 1 : i - 1);
            if (ownSpeedBefore >= hop && after (i) >= hop)
                isolatedAnchors.emplace_back (p, q);
        }
    }
    map.emplace_back ((anchors.front().dst + 2.0) * out, (anchors.front().src + 2.0) * in);
    anchorLines.push_back (map.back());
    std::sort (isolatedAnchors.begin(), isolatedAnchors.end());
    return map;
}

// The map read at x, from the output side (the source position of output
// sample x) or, backwards, from the source side; the map rises in both.
double readMap (const TimeMap& map, double x, bool fromSource)
{
    const auto key = [fromSource] (const std::pair<double, double>& point) { return fromSource ? point.second : point.first; };
    const auto value = [fromSource] (const std::pair<double, double>& point) { return fromSource ? point.first : point.second; };
    size_t lo = 0, hi = 1;
    if (x >= key (map.back()))
    {
        lo = map.size() - 2;
        hi = map.size() - 1;
    }
    else if (x >= key (map.front()))
    {
        lo = 0;
        hi = map.size() - 1;
        while (hi - lo > 1)
        {
            const size_t middle = (lo + hi) / 2;
            (key (map[middle]) <= x ? lo : hi) = middle;
        }
    }
    const double span = key (map[hi]) - key (map[lo]);
    const double f = span > 0.0 ? (x - key (map[lo])) / span : 0.0;
    return value (map[lo]) + f * (value (map[hi]) - value (map[lo]));
}

// Source position (samples) for the output position t (samples).
double sourcePosition (const TimeMap& map, double t) { return readMap (map, t, false); }

// Output position (samples) of the source position q (samples).
double outputPosition (const TimeMap& map, double q) { return readMap (map, q, true); }

// Source positions (samples, 0..inFrames) of the loop's sharp attacks, at
// most one every 30 ms. A block of 256 samples holds one when, against the
// mean of the four blocks before it (23 ms), the energy of its steps (the
// first difference, which hears the click of a hit over a sustained low tone)
// rises eightfold, or its level rises sixteenfold (a low note out of near
// silence); either to at least a fiftieth of the loop's loudest block by that
// measure. The attack starts at the first sample of that block or the one
// before that reaches a quarter of the block's largest value by the measure
// that found it.
std::vector<double> sharpAttacks (const std::vector<float>& extended, int inFrames, double sampleRate)
{
    constexpr int block = 256, history = 4;
    struct Measure
    {
        double rise;
        double (*value) (const float* x, int i);
        std::vector<double> energy;
        double loudest = 0.0;
    };
    Measure measures[] = {
        { 8.0, [] (const float* x, int i) { return (double) x[i] - (double) x[i - 1]; }, {} },
        { 16.0, [] (const float* x, int i) { return (double) x[i]; }, {} },
    };

    // Block j stands for block j - history of the loop; the extension supplies
    // the ones before 0 and the sample before each block.
    const int blocks = inFrames / block;
    const auto blockStart = [&] (int j) { return extended.data() + padding + (j - history) * block; };
    for (auto& m : measures)
    {
        m.energy.assign ((size_t) (blocks + history), 0.0);
        for (int j = 0; j < blocks + history; ++j)
        {
            const float* x = blockStart (j);
            double sum = 0.0;
            for (int i = 0; i < block; ++i)
                sum += m.value (x, i) * m.value (x, i);
            m.energy[(size_t) j] = sum;
        }
        m.loudest = *std::max_element (m.energy.begin(), m.energy.end());
    }

    std::vector<double> found;
    const double leastGap = 0.03 * sampleRate;
    for (int j = history; j < blocks + history; ++j)
    {
        for (const auto& m : measures)
        {
            double before = 0.0;
            for (int h = 1; h <= history; ++h)
                before += m.energy[(size_t) (j - h)];
            before /= history;
            const double e = m.energy[(size_t) j];
            if (! (e >= m.rise * before && e >= 0.02 * m.loudest && e > 0.0))
                continue;

            const float* x = blockStart (j);
            double largest = 0.0;
            for (int i = 0; i < block; ++i)
                largest = std::max (largest, std::abs (m.value (x, i)));
            int first = -block;
            while (first < block - 1 && std::abs (m.value (x, first)) < 0.25 * largest)
                ++first;
            const double position = (double) ((j - history) * block + first);
            if (found.empty() || position - found.back() >= leastGap)
                found.push_back (position);
            break;
        }
    }
    return found;
}

// The attack nearest the centre of a frame whose window holds one, or null.
const std::pair<double, double>* heldAttack (const Attacks& attacks, double centre)
{
    const std::pair<double, double>* held = nullptr;
    auto it = std::upper_bound (attacks.begin(), attacks.end(), centre - windowLength / 2,
                                [] (double t, const auto& attack) { return t < attack.first; });
    for (; it != attacks.end() && it->first < centre + windowLength / 2; ++it)
        if (held == nullptr || std::abs (it->first - centre) < std::abs (held->first - centre))
            held = &*it;
    return held;
}

// Narrows lo..hi (window starts, samples into the extended input) so that the
// frame centred on output sample `centre` reads none of the attacks that the
// frames around them place: the window ends before the source position of the
// next one and starts after that of the last one, as far as the range allows.
// A frame that wandered onto an attack would sound it a second time, early or
// late.
void keepClearOfAttacks (const Attacks& attacks, double centre, int& lo, int& hi)
{
    const auto next = std::upper_bound (attacks.begin(), attacks.end(), centre,
                                        [] (double t, const auto& attack) { return t < attack.first; });
    if (next != attacks.end())
    {
        const long long lastStart = roundedSample (next->second) + padding - windowLength;
        if (lastStart >= lo)
            hi = (int) std::min<long long> (hi, lastStart);
    }
    if (next != attacks.begin())
    {
        const long long firstStart = roundedSample (std::prev (next)->second) + padding;
        if (firstStart <= hi)
            lo = (int) std::max<long long> (lo, firstStart);
    }
}

// Correlation and energy of the strided samples gathered into `x` against `y`:
// lane j of the partial sums takes every sample i with i % 8 == j.
QUORVEL_STRETCH_CLONES
void dotAndEnergy (const float* x, const float* y, int n, double& correlation, double& energy)
{
    Floats c {}, e {};
    int i = 0;
    for (; i + laneWidth <= n; i += laneWidth)
    {
        Floats xs, ys;
        std::memcpy (&xs, x + i, sizeof (xs));
        std::memcpy (&ys, y + i, sizeof (ys));
        c += xs * ys;
        e += xs * xs;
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

// Adds one group of four products, (r0 x0 + r1 x1) + (r2 x2 + r3 x3), to the
// sums of the eight candidates whose samples start at `xs`.
inline __attribute__ ((always_inline)) void addGroup (Floats& sum, const float* xs, const float* r) noexcept
{
    Floats x0, x1, x2, x3;
    std::memcpy (&x0, xs, sizeof (x0));
    std::memcpy (&x1, xs + 1, sizeof (x1));
    std::memcpy (&x2, xs + 2, sizeof (x2));
    std::memcpy (&x3, xs + 3, sizeof (x3));
    sum += (r[0] * x0 + r[1] * x1) + (r[2] * x2 + r[3] * x3);
}

// Adds the products of the reference's last few samples (after the groups of
// four), one by one.
inline __attribute__ ((always_inline)) void addRest (Floats& sum, const float* xs, const float* reference, int from,
                                                     int count) noexcept
{
    for (int i = from; i < count; ++i)
    {
        Floats xi;
        std::memcpy (&xi, xs + i, sizeof (xi));
        sum += reference[i] * xi;
    }
}

// sums[m] = the sum over i < count of reference[i] * x[m + i], for every m
// below `candidates`; the products are added four at a time, as
// (r0 x0 + r1 x1) + (r2 x2 + r3 x3), group after group, then the last few one
// by one. Thirty-two neighbouring candidates share each pass over the
// reference, in four independent sums.
QUORVEL_STRETCH_CLONES
void coarseSums (const float* reference, int count, const float* x, int candidates, float* sums)
{
    const int grouped = count / 4 * 4;
    int m = 0;
    for (; m + 4 * laneWidth <= candidates; m += 4 * laneWidth)
    {
        Floats s0 {}, s1 {}, s2 {}, s3 {};
        const float* xm = x + m;
        for (int i = 0; i < grouped; i += 4)
        {
            addGroup (s0, xm + i, reference + i);
            addGroup (s1, xm + laneWidth + i, reference + i);
            addGroup (s2, xm + 2 * laneWidth + i, reference + i);
            addGroup (s3, xm + 3 * laneWidth + i, reference + i);
        }
        addRest (s0, xm, reference, grouped, count);
        addRest (s1, xm + laneWidth, reference, grouped, count);
        addRest (s2, xm + 2 * laneWidth, reference, grouped, count);
        addRest (s3, xm + 3 * laneWidth, reference, grouped, count);
        std::memcpy (sums + m, &s0, sizeof (s0));
        std::memcpy (sums + m + laneWidth, &s1, sizeof (s1));
        std::memcpy (sums + m + 2 * laneWidth, &s2, sizeof (s2));
        std::memcpy (sums + m + 3 * laneWidth, &s3, sizeof (s3));
    }
    for (; m + laneWidth <= candidates; m += laneWidth)
    {
        Floats sum {};
        for (int i = 0; i < grouped; i += 4)
            addGroup (sum, x + m + i, reference + i);
        addRest (sum, x + m, reference, grouped, count);
        std::memcpy (sums + m, &sum, sizeof (sum));
    }
    for (; m < candidates; ++m)
    {
        const float* xm = x + m;
        float sum = 0.0f;
        for (int i = 0; i < grouped; i += 4)
            sum += (reference[i] * xm[i] + reference[i + 1] * xm[i + 1]) + (reference[i + 2] * xm[i + 2] + reference[i + 3] * xm[i + 3]);
        for (int i = grouped; i < count; ++i)
            sum += reference[i] * xm[i];
        sums[m] = sum;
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

double similarity (double correlation, double energy, double referenceEnergyValue)
{
    return correlation / std::sqrt ((std::max (energy, 0.0) + 1.0e-9) * referenceEnergyValue);
}

// The pull towards the time map: 2048 samples away cost 0.05, 512 samples
// 0.003. Only a tie-breaker: a stronger pull picks starts out of phase with
// the reference whenever the map runs away from it, and overlap-add without
// alignment turns a change of tempo into a change of pitch.
double pull (int start, int expected)
{
    const double away = (double) (start - expected) / searchReach;
    return 0.05 * away * away;
}

// A start whose similarity no neighbour (in the same pass) beats. Only these
// are in phase with the reference; a start between two of them would splice
// a tone out of phase and shift its pitch.
bool isPeak (const std::vector<double>& values, size_t i)
{
    return (i == 0 || values[i] >= values[i - 1]) && (i + 1 == values.size() || values[i] >= values[i + 1]);
}

// Similarity of every start in first..last to the reference, on every second
// sample.
void fineSimilarities (const float* signal, int first, int last, const std::vector<float>& reference,
                       double energyOfReference, std::vector<double>& into)
{
    const int count = (int) reference.size();
    thread_local std::vector<float> phases[2];
    for (int phase = 0; phase < 2 && first + phase <= last; ++phase)
        gather (signal + first + phase, 2, count + (last - first - phase) / 2, phases[phase]);

    into.clear();
    for (int s = first; s <= last; ++s)
    {
        double correlation, energy;
        const int phase = (s - first) & 1;
        dotAndEnergy (phases[phase].data() + (s - first) / 2, reference.data(), count, correlation, energy);
        into.push_back (similarity (correlation, energy, energyOfReference));
    }
}

struct Candidate
{
    double score;
    int start;
};
} // namespace

int wsolaBestStart (const float* signal, int lo, int hi, int reference, int expected, int length)
{
    if (signal == nullptr || lo > hi)
        return expected;

    thread_local std::vector<float> fineReference, coarseReference, decimated, correlations;
    thread_local std::vector<double> values;
    const int fineCount = std::max (0, (length + 1) / 2); // offsets 0, 2, 4, ... below length
    gather (signal + reference, 2, fineCount, fineReference);
    const double fineReferenceEnergy = referenceEnergy (fineReference);

    if (hi - lo < 24)
    {
        // Short range: every start, in full.
        fineSimilarities (signal, lo, hi, fineReference, fineReferenceEnergy, values);
        Candidate best { -std::numeric_limits<double>::infinity(), expected };
        for (size_t i = 0; i < values.size(); ++i)
        {
            const int s = lo + (int) i;
            if (isPeak (values, i) && values[i] - pull (s, expected) > best.score)
                best = { values[i] - pull (s, expected), s };
        }
        return best.start;
    }

    // Coarse pass: every fourth start on every fourth sample, over the signal
    // decimated from lo.
    const int coarseCount = std::max (0, (length + 3) / 4);
    const int candidates = (hi - lo) / 4 + 1;
    gather (signal + reference, 4, coarseCount, coarseReference);
    const double coarseReferenceEnergy = referenceEnergy (coarseReference);
    gather (signal + lo, 4, candidates + coarseCount - 1, decimated);

    correlations.resize ((size_t) candidates);
    float* sums = correlations.data();
    const float* x = decimated.data();
    coarseSums (coarseReference.data(), coarseCount, x, candidates, sums);

    // Energies as a sliding sum over the decimated signal.
    values.resize ((size_t) candidates);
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
        values[(size_t) m] = similarity (sums[m], energy, coarseReferenceEnergy);
    }

    // Keep the three best-scoring peaks in rank order; a score displaces an
    // entry only when strictly greater.
    Candidate kept[3] = { { -1.0e30, expected }, { -1.0e30, expected }, { -1.0e30, expected } };
    for (int m = 0; m < candidates; ++m)
    {
        if (! isPeak (values, (size_t) m))
            continue;
        const int s = lo + 4 * m;
        const Candidate entry { values[(size_t) m] - pull (s, expected), s };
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

    // Fine pass: move each kept peak to the most similar start within 3 on
    // every second sample, then the best score wins, earlier ranks on ties.
    Candidate best { -std::numeric_limits<double>::infinity(), kept[0].start };
    for (const auto& entry : kept)
    {
        if (entry.score < -1.0e29)
            continue;
        const int first = std::max (entry.start - 3, lo), last = std::min (entry.start + 3, hi);
        fineSimilarities (signal, first, last, fineReference, fineReferenceEnergy, values);
        size_t top = 0;
        for (size_t k = 1; k < values.size(); ++k)
            if (values[k] > values[top])
                top = k;
        const int s = first + (int) top;
        if (values[top] - pull (s, expected) > best.score)
            best = { values[top] - pull (s, expected), s };
    }
    return best.start;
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

        // The search runs once, on the per-sample mean of the channels, extended
        // circularly: search[p] = mean of channel[(p - 8192) mod inFrames].
        const size_t extendedLength = (size_t) inFrames + 2 * padding;
        std::vector<float> search (extendedLength);
        if (channelCount == 1)
        {
            std::memcpy (search.data() + padding, channels[0], sizeof (float) * (size_t) inFrames);
        }
        else
        {
            const float scale = 1.0f / (float) channelCount;
            float* mean = search.data() + padding;
            std::memcpy (mean, channels[0], sizeof (float) * (size_t) inFrames);
            for (int ch = 1; ch < channelCount; ++ch)
            {
                const float* source = channels[ch];
                for (int i = 0; i < inFrames; ++i)
                    mean[i] += source[i];
            }
            for (int i = 0; i < inFrames; ++i)
                mean[i] *= scale;
        }
        std::memcpy (search.data(), search.data() + inFrames, sizeof (float) * padding);
        std::memcpy (search.data() + padding + inFrames, search.data() + padding, sizeof (float) * padding);

        float window[windowLength];
        for (int i = 0; i < windowLength; ++i)
            window[i] = (float) (0.5 * (1.0 - std::cos (2.0 * pi * i / windowLength)));

        Attacks attacks;
        TimeMap anchorLines;
        const TimeMap map = buildTimeMap (anchors, inFrames, outFrames, sampleRate, anchorLines, attacks);

        // The source's own sharp attacks are placed like isolated anchors, on
        // the lines between the anchors around them, in every cycle the
        // frames reach; an anchor already there wins.
        const size_t anchored = attacks.size();
        for (double q : sharpAttacks (search, inFrames, sampleRate))
        {
            for (int cycle = -1; cycle <= 1; ++cycle)
            {
                const double source = q + (double) cycle * inFrames;
                const double p = outputPosition (anchorLines, source);
                if (p < -2.0 * windowLength || p > (double) outFrames + 2.0 * windowLength)
                    continue;
                bool near = false;
                for (size_t i = 0; i < anchored && ! near; ++i)
                    near = std::abs (attacks[i].first - p) < windowLength / 2;
                if (! near)
                    attacks.emplace_back (p, source);
            }
        }
        std::sort (attacks.begin(), attacks.end());

        // Frame k is centred on output sample k * hop and lands in the
        // accumulators at k * hop, one hop ahead of the output.
        const int frameCount = (outFrames - 1) / hop + 1;
        const size_t accumulatorLength = (size_t) frameCount * hop + 4096;
        out.resize ((size_t) channelCount);
        for (auto& accumulator : out)
            accumulator.assign (accumulatorLength, 0.0f);
        float wrapped[windowLength];

        const int maxStart = inFrames + 2 * padding - windowLength; // last start whose window fits
        int previous = 0, firstStart = 0;
        long long origin = 0; // frame k is compared with the source at origin + k * hop
        for (int k = 0; k <= frameCount; ++k)
        {
            if (k % abortEvery == 1 && QuorvelAbort::requested())
                break;

            const double centre = (double) k * hop;
            const long long exact = roundedSample (sourcePosition (map, centre) - windowLength / 2) + padding;
            const int expected = (int) std::max (0LL, std::min (exact, (long long) maxStart));

            // A frame that carries an attack (a sharp one of the source, or an
            // anchor standing apart from its neighbours) reads the source at
            // its own speed with the attack exactly where it belongs: the
            // search would rather continue the previous frame and carry the
            // attack off its place. Closer anchors (dense onsets, a steady
            // tone's ripples) are left to the search, which keeps the phase.
            const auto* held = heldAttack (attacks, centre);
            int start = expected;
            if (held != nullptr && std::abs (centre - outFrames) >= windowLength / 2)
                start = (int) std::max (0LL, std::min (roundedSample (held->second - (held->first - centre) - windowLength / 2)
                                                           + padding,
                                                       (long long) maxStart));
            if (k == 0)
                firstStart = start;
            else if (std::abs (centre - outFrames) < windowLength / 2)
                // A frame across the loop's end continues into the first frame
                // one loop later, so the loop has no click at its seam.
                start = (int) std::max (0LL, std::min ((long long) firstStart + inFrames + (long long) k * hop - outFrames,
                                                       (long long) maxStart));
            else if (held == nullptr)
            {
                int lo = std::max (expected, searchReach) - searchReach;
                int hi = std::min (expected + searchReach, maxStart);
                keepClearOfAttacks (attacks, centre, lo, hi);
                // The reference is the source read on at its own speed since the
                // last attack, not the continuation of the previous frame: every
                // start is then chosen against the phases the tones would have
                // had unstretched, so the small phase errors of one splice are
                // undone by the next instead of adding up to a change of pitch
                // in the quieter tones. Once the map has left it too far behind
                // (other notes may sound there), it starts again from the
                // previous frame.
                long long reference = origin + (long long) k * hop;
                if (std::abs (reference - expected) > referenceDrift * sampleRate)
                {
                    reference = previous + hop;
                    origin = reference - (long long) k * hop;
                }
                reference = (reference - padding) % inFrames;
                if (reference < 0)
                    reference += inFrames;
                reference += padding;
                start = wsolaBestStart (search.data(), lo, hi, (int) std::min<long long> (reference, maxStart), expected, windowLength);
            }
            if (held != nullptr || k == 0)
                origin = start - (long long) k * hop;
            previous = start;

            // Window start in source samples; a window across either end of
            // the loop reads round it.
            const int from = start - padding;
            const bool inside = from >= 0 && from + windowLength <= inFrames;
            for (int ch = 0; ch < channelCount; ++ch)
            {
                const float* source = wrapped;
                if (inside)
                    source = channels[ch] + from;
                else
                    for (int i = 0; i < windowLength; ++i)
                        wrapped[i] = channels[ch][((from + i) % inFrames + inFrames) % inFrames];
                float* into = out[(size_t) ch].data() + (size_t) k * hop;
                for (int i = 0; i < windowLength; ++i)
                    into[i] += window[i] * source[i];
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
