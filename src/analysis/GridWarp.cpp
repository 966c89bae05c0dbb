#include "analysis/GridWarp.h"

#include "analysis/AnalysisMath.h"
#include "analysis/Onset.h"

#include <algorithm>
#include <cmath>

namespace QuorvelTempo
{
namespace
{
constexpr double twoPi = 6.283185307179586476925286766559;

enum class SlotRule
{
    eighthWindow,   // even near the 8th note, odd in a late window after it
    halfSplit,      // even in the first half of the pair, odd in the second
    nearestSixteenth
};

struct ModeConstants
{
    double hitThreshold;    // x the strongest onset
    int leastHits;
    double searchSeconds;   // half-width of the offset search, capped by searchSteps
    double searchSteps;     // ... in sixteenths
    SlotRule rule;
    double wrap;            // v is folded into wrap - 2 .. wrap
    double tolerance;       // nearest-sixteenth rule: largest |dev| in steps
    double leastKeptFraction;
    bool swungTest;
};

bool constantsFor (int mode, ModeConstants& m)
{
    switch (mode)
    {
        case 0: m = { 0.1,  4, 0.045, 0.45, SlotRule::eighthWindow,     1.7, 0.0,  0.45, true };  return true;
        case 1: m = { 0.1,  4, 0.012, 0.12, SlotRule::nearestSixteenth, 1.5, 0.25, 0.45, true };  return true;
        case 2: m = { 0.04, 2, 0.045, 0.45, SlotRule::halfSplit,        1.5, 0.0,  0.3,  true };  return true;
        case 3: m = { 0.05, 2, 0.045, 0.45, SlotRule::halfSplit,        1.5, 0.0,  0.0,  false }; return true;
        case 4: m = { 0.12, 4, 0.012, 0.12, SlotRule::nearestSixteenth, 1.5, 0.4,  0.45, true };  return true;
        default: return false;
    }
}

int leastAnchorsFor (int mode, int bars)
{
    switch (mode)
    {
        case 2:  return std::max (3, bars);
        case 3:  return 2;
        default: return std::max (4, 2 * bars);
    }
}

/** The working record of one onset. */
struct Hit
{
    double pos = 0.0;       // samples in the source
    double strength = 0.0;
    int slot = -1;          // sixteenth slot 0 .. 16 x bars - 1, or -1
    double dev = 0.0;       // signed distance from the nearest sixteenth, in steps
};

struct OffsetScore
{
    double offset = 0.0;
    double score = -1.0;
};

/** Best grid offset for a pair period: each hit scores a Gaussian of its
    distance from the nearest pair line. Offsets and distances in samples;
    halfWidth stays below a quarter of the period. */
OffsetScore bestOffset (const std::vector<Hit>& hits, double period, double halfWidth,
                        double offsetStep, double sigma)
{
    OffsetScore best;
    const double inverseSigmaSquared = 1.0 / (sigma * sigma);
    const double half = period / 2.0;

    // Each hit's phase within the period, taken once; the offset then only
    // shifts it by less than the period.
    std::vector<double> phase (hits.size());
    for (size_t h = 0; h < hits.size(); ++h)
    {
        double p = std::fmod (hits[h].pos, period);
        phase[h] = p < 0.0 ? p + period : p;
    }

    for (double o = -halfWidth; o <= halfWidth; o += offsetStep)
    {
        double score = 0.0;
        for (size_t h = 0; h < hits.size(); ++h)
        {
            // (pos - o) folded into (-period/2, period/2].
            double d = phase[h] - o;
            if (d < 0.0)
                d += period;
            else if (d >= period)
                d -= period;
            if (d > half)
                d -= period;
            // Beyond 26 sigma a hit adds less than 1e-304: skip the exponential.
            const double exponent = d * d * inverseSigmaSquared;
            if (exponent < 700.0)
                score += hits[h].strength * std::exp (-exponent);
        }
        if (score > best.score)
        {
            best.score = score;
            best.offset = o;
        }
    }
    return best;
}

/** True when the anchor pair (a, b), b later, is a plausible piece of a time
    map: at least 4 ms apart in the source, moving forward in the output and
    stretched by no more than 2.5 either way. */
bool pairIsSound (double sourceGap, double destinationGap, int frames, double rate)
{
    if (! (sourceGap * frames >= 0.004 * rate))
        return false;
    if (! (destinationGap > 0.0))
        return false;
    const double ratio = destinationGap / sourceGap;
    return ratio >= 0.4 && ratio <= 2.5;
}
} // namespace

std::vector<float> highPassed (const float* mono, int frames, double rate)
{
    const double a = std::exp (-twoPi * 2500.0 / rate);
    std::vector<float> out ((size_t) frames);
    double low1 = 0.0, low2 = 0.0;
    for (int i = 0; i < frames; ++i)
    {
        low1 = a * low1 + (1.0 - a) * mono[i];
        low2 = a * low2 + (1.0 - a) * low1;
        out[(size_t) i] = (float) (mono[i] - low2);
    }
    return out;
}

namespace
{
/** The input checks shared by both entries of buildGridWarp. */
bool warpInputUsable (int frames, double rate, int bars, int mode, ModeConstants& k)
{
    if (! (rate >= 8000.0) || ! std::isfinite (rate) || frames < 16384 || bars < 1 || ! constantsFor (mode, k))
        return false;
    // A sixteenth must span at least a sample for the slot arithmetic.
    return (double) frames / (16.0 * bars) >= 1.0;
}
} // namespace

std::vector<WarpAnchor> buildGridWarp (const float* mono, int frames, double rate,
                                       int bars, double swing, int mode)
{
    ModeConstants k {};
    if (mono == nullptr || ! warpInputUsable (frames, rate, bars, mode, k))
        return {};

    // Mode 4 listens to the clicks of the hits only.
    if (mode == 4)
    {
        const std::vector<float> filtered = highPassed (mono, frames, rate);
        return buildGridWarp (onsetStarts (filtered.data(), frames, rate), frames, rate, bars, swing, mode);
    }
    return buildGridWarp (onsetStarts (mono, frames, rate), frames, rate, bars, swing, mode);
}

std::vector<WarpAnchor> buildGridWarp (const OnsetList& onsets, int frames, double rate,
                                       int bars, double swing, int mode)
{
    std::vector<WarpAnchor> none;
    ModeConstants k {};
    if (! warpInputUsable (frames, rate, bars, mode, k))
        return none;

    if (onsets.size() < 4)
        return none;

    const double strongest = strongestOnset (onsets);

    std::vector<Hit> hits;
    for (const auto& [time, strength] : onsets)
        if (strength >= k.hitThreshold * strongest)
            hits.push_back ({ time * rate, strength, -1, 0.0 });
    if ((int) hits.size() < k.leastHits)
        return none;

    // Positions below are in samples; a step is one sixteenth of the loop.
    const double step = (double) frames / (16.0 * bars);
    const double halfWidth = std::min (k.searchSeconds * rate, k.searchSteps * step);
    const double sigma = 0.003 * rate;
    const double offsetStep = 0.00025 * rate;

    OffsetScore best = bestOffset (hits, 2.0 * step, halfWidth, offsetStep, sigma);
    double factor = 1.0;

    // A loop whose tempo is slightly off its length drifts against the grid;
    // a clearly better fit at a stretched period takes over.
    for (double f = 0.97; f <= 1.0301; f += 0.0005)
    {
        if (std::abs (f - 1.0) < 0.0004)
            continue;
        const OffsetScore candidate = bestOffset (hits, 2.0 * step * f, halfWidth, offsetStep, sigma);
        if (candidate.score > 1.15 * best.score && candidate.score > best.score)
        {
            best = candidate;
            factor = f;
        }
    }

    const double stepF = step * factor;
    const double offset = best.offset;
    const int slotCount = 16 * bars;
    int lateInPair = 0;
    for (auto& hit : hits)
    {
        const double u = (hit.pos - offset) / stepF;
        double v = u - 2.0 * std::floor (u / 2.0);
        if (v >= k.wrap)
            v -= 2.0;
        const double pair = std::floor ((u - v) / 2.0 + 0.5);

        long long slot = -1;
        hit.dev = 0.0;
        switch (k.rule)
        {
            case SlotRule::eighthWindow:
                if (std::abs (v) <= 0.3)
                    slot = (long long) (2.0 * pair);
                else if (v >= 0.62 && v <= 1.55)
                    slot = (long long) (2.0 * pair) + 1;
                break;
            case SlotRule::halfSplit:
                slot = (long long) (2.0 * pair) + (v < 0.5 ? 0 : 1);
                break;
            case SlotRule::nearestSixteenth:
            {
                const double nearest = std::floor (u + 0.5);
                hit.dev = u - nearest;
                slot = std::abs (hit.dev) > k.tolerance ? -1 : (long long) nearest;
                break;
            }
        }
        // A hit before the first grid line after the offset has no slot.
        hit.slot = slot < 0 ? -1 : QuorvelAnalysisMath::wrapMod (slot, slotCount);

        if (v >= 0.55 && v <= 0.85)
            ++lateInPair;
    }

    // Many hits in the late part of the pair mean a swung or triplet feel:
    // only the even sixteenths can then be trusted.
    const bool swung = k.swungTest && lateInPair > 0.12 * (double) hits.size();

    std::vector<Hit> kept;
    for (const auto& hit : hits)
        if (hit.slot >= 0 && ! (swung && hit.slot % 2 == 1))
            kept.push_back (hit);
    if ((double) kept.size() < k.leastKeptFraction * (double) hits.size())
        return none;

    std::stable_sort (kept.begin(), kept.end(), [] (const Hit& a, const Hit& b) { return a.pos < b.pos; });

    const bool byDeviation = k.rule == SlotRule::nearestSixteenth;
    std::vector<Hit> unique;
    for (const auto& hit : kept)
    {
        if (! unique.empty() && unique.back().slot == hit.slot)
        {
            auto& held = unique.back();
            const bool better = byDeviation ? std::abs (hit.dev) < std::abs (held.dev)
                                            : hit.strength > held.strength;
            if (better)
                held = hit;
            continue;
        }
        unique.push_back (hit);
    }

    const int leastAnchors = leastAnchorsFor (mode, bars);
    if ((int) unique.size() < leastAnchors)
        return none;

    const double swingShift = 0.48 * std::clamp (std::isfinite (swing) ? swing : 0.0, 0.0, 1.0);
    std::vector<WarpAnchor> anchors;
    anchors.reserve (unique.size());
    for (const auto& hit : unique)
    {
        const double s = hit.slot % 2 == 1 ? swingShift : 0.0;
        anchors.push_back ({ (hit.slot + s) / (double) slotCount, hit.pos / (double) frames });
    }

    // Drop anchors that would fold the time map back on itself or stretch a
    // piece of it too far, rescanning after every removal.
    while (anchors.size() > 3)
    {
        const size_t count = anchors.size();
        size_t removeAt = count;
        for (size_t i = 1; i < count && removeAt == count; ++i)
            if (! pairIsSound (anchors[i].src - anchors[i - 1].src, anchors[i].dst - anchors[i - 1].dst, frames, rate))
                removeAt = i;
        if (removeAt == count
            && ! pairIsSound (anchors.front().src + 1.0 - anchors.back().src,
                              anchors.front().dst + 1.0 - anchors.back().dst, frames, rate))
            removeAt = 0;
        if (removeAt == count)
            break;
        anchors.erase (anchors.begin() + (std::ptrdiff_t) removeAt);
    }

    if ((int) anchors.size() < leastAnchors)
        return none;

    double largestMove = 0.0;
    for (const auto& anchor : anchors)
        largestMove = std::max (largestMove, std::abs (anchor.src - anchor.dst));
    if (largestMove * frames < 0.0008 * rate)
        return none;
    return anchors;
}

namespace
{
/** RMS of consecutive non-overlapping blocks of blockSize samples. */
std::vector<double> blockRms (const float* x, int frames, int blockSize)
{
    const int count = frames / blockSize;
    std::vector<double> out ((size_t) std::max (0, count));
    for (int i = 0; i < count; ++i)
    {
        const float* block = x + (size_t) i * (size_t) blockSize;
        double sum = 0.0;
        for (int j = 0; j < blockSize; ++j)
            sum += (double) block[j] * (double) block[j];
        out[(size_t) i] = std::sqrt (sum / blockSize);
    }
    return out;
}
} // namespace

bool displacementMs (const float* source, int sourceFrames, const float* render, int renderFrames,
                     double rate, double& medianMs, double& worstMs, int maxLag)
{
    medianMs = 0.0;
    worstMs = 0.0;
    if (source == nullptr || render == nullptr || sourceFrames < 8192 || renderFrames < 8192
        || ! (rate >= 8000.0) || ! std::isfinite (rate))
        return false;

    // Envelope hop of about 1 ms, in samples.
    const int hop = std::max (8, QuorvelAnalysisMath::truncToInt (0.001 * rate));
    const std::vector<double> a = blockRms (source, sourceFrames, hop);
    const std::vector<double> b = blockRms (render, renderFrames, hop);
    if (a.size() < 400 || b.size() < 400)
        return false;

    const int lenA = (int) a.size();
    const int lenB = (int) b.size();
    std::vector<double> r ((size_t) lenB, 0.0);
    const double ratio = (double) lenA / (double) lenB;
    for (int i = 0; i < lenB; ++i)
    {
        const double position = i * ratio;
        const int j = (int) std::floor (position);
        if (j + 1 < lenA)
            r[(size_t) i] = a[(size_t) j] + (position - j) * (a[(size_t) (j + 1)] - a[(size_t) j]);
    }

    constexpr int blockLength = 1500;
    if (lenB < blockLength)
        return false;
    const int lagRange = std::max (0, maxLag);

    std::vector<double> displacements;
    for (int s = 0; s + blockLength <= lenB; s += blockLength)
    {
        double meanR = 0.0, meanB = 0.0;
        for (int j = 0; j < blockLength; ++j)
        {
            meanR += r[(size_t) (s + j)];
            meanB += b[(size_t) (s + j)];
        }
        meanR /= blockLength;
        meanB /= blockLength;

        double varR = 0.0;
        for (int j = 0; j < blockLength; ++j)
            varR += (r[(size_t) (s + j)] - meanR) * (r[(size_t) (s + j)] - meanR);
        if (varR < 1e-9)
            continue;

        double bestCorrelation = -2.0;
        int bestLag = 0;
        for (int lag = -lagRange; lag <= lagRange; ++lag)
        {
            if (s + lag < 0 || s + lag > lenB - blockLength)
                continue;
            double cross = 0.0, varB = 0.0;
            for (int j = 0; j < blockLength; ++j)
            {
                const double db = b[(size_t) (s + lag + j)] - meanB;
                cross += db * (r[(size_t) (s + j)] - meanR);
                varB += db * db;
            }
            if (varB < 1e-12)
                continue;
            const double c = cross / std::sqrt (varR * varB);
            if (c > bestCorrelation)
            {
                bestCorrelation = c;
                bestLag = lag;
            }
        }
        if (bestCorrelation > 0.5)
            displacements.push_back (bestLag * hop * 1000.0 / rate);
    }

    if (displacements.empty())
        return false;
    std::sort (displacements.begin(), displacements.end());
    medianMs = displacements[displacements.size() / 2];
    for (double d : displacements)
        worstMs = std::max (worstMs, std::abs (d));
    return true;
}
} // namespace QuorvelTempo
