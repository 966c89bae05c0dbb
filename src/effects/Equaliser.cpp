/*
 * Runs a lane's equaliser in place: up to forty bands, in five sets of eight, become biquad
 * sections applied to the block, followed by a smoothed output gain. process first calls update,
 * which redesigns the bands only when the settings counter or the sample rate has changed, then
 * processBands, which follows a bit mask of the bands that have sections. Sections, mask bits and
 * filter memories share one index, set x 8 + band. The memories outlive a redesign, so filtering
 * runs on from block to block until switchOff or clearMemories empties them.
 */
#include "effects/Equaliser.h"

#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <cmath>

namespace QuorvelEq
{
namespace
{
using Design = juce::dsp::IIR::ArrayCoefficients<double>;

constexpr double lowestRate = 8000.0;
constexpr float flatGainDb = 0.01f; // shelves and bells closer to flat than this are skipped
constexpr double butterworthQ = 0.7071;
constexpr int chunk = 256;          // mid and side are formed this many samples at a time

/** {b0, b1, b2, a0, a1, a2} divided by a0, stored as float. */
Biquad normalised (const std::array<double, 6>& c) noexcept
{
    const double a0 = c[3];
    return { (float) (c[0] / a0), (float) (c[1] / a0), (float) (c[2] / a0), (float) (c[4] / a0),
             (float) (c[5] / a0) };
}

float flushed (float z) noexcept
{
    return std::abs (z) < 1.0e-20f ? 0.0f : z;
}

/** The band's sections from `first` on over one signal, section by section over
    the block (the same result as a per-sample cascade, one dependency chain at a
    time). */
void runBand (const Sections& s, LaneState::Memory& m, float* x, int n, int first = 0) noexcept
{
    for (int k = first; k < s.count; ++k)
    {
        const Biquad c = s.section[(size_t) k];
        float z1 = m.z1[(size_t) k], z2 = m.z2[(size_t) k];
        for (int i = 0; i < n; ++i)
        {
            const float in = x[i];
            const float y = c.b0 * in + z1;
            z1 = c.b1 * in - c.a1 * y + z2;
            z2 = c.b2 * in - c.a2 * y;
            x[i] = y;
        }
        m.z1[(size_t) k] = flushed (z1);
        m.z2[(size_t) k] = flushed (z2);
    }
}

/** Two signals through their own sections in one pass where both designs have a
    section: the two independent chains keep the processor busy while each waits
    on its last result. */
void runBandPair (const Sections& sa, LaneState::Memory& ma, float* xa, const Sections& sb,
                  LaneState::Memory& mb, float* xb, int n) noexcept
{
    const int shared = std::min (sa.count, sb.count);
    for (int k = 0; k < shared; ++k)
    {
        const Biquad ca = sa.section[(size_t) k], cb = sb.section[(size_t) k];
        float a1 = ma.z1[(size_t) k], a2 = ma.z2[(size_t) k];
        float b1 = mb.z1[(size_t) k], b2 = mb.z2[(size_t) k];
        for (int i = 0; i < n; ++i)
        {
            const float ina = xa[i], inb = xb[i];
            const float ya = ca.b0 * ina + a1;
            const float yb = cb.b0 * inb + b1;
            a1 = ca.b1 * ina - ca.a1 * ya + a2;
            b1 = cb.b1 * inb - cb.a1 * yb + b2;
            a2 = ca.b2 * ina - ca.a2 * ya;
            b2 = cb.b2 * inb - cb.a2 * yb;
            xa[i] = ya;
            xb[i] = yb;
        }
        ma.z1[(size_t) k] = flushed (a1);
        ma.z2[(size_t) k] = flushed (a2);
        mb.z1[(size_t) k] = flushed (b1);
        mb.z2[(size_t) k] = flushed (b2);
    }
    // With four sections against one, the loop above covers one and the first call here runs the
    // other three; equal counts leave nothing to do.
    runBand (sa, ma, xa, n, shared);
    runBand (sb, mb, xb, n, shared);
}

constexpr uint64_t setBits (int set) noexcept
{
    // Set 3 (mid) owns bits 24 to 31 and set 4 (side) bits 32 to 39, hence the 64-bit mask.
    return (uint64_t) 0xff << (set * bandCount);
}
} // namespace

// Gives the Q of each second-order section of a cut. The fixed numbers are the Butterworth Qs of
// orders four and eight, and `scale` is close to 1 at a Q of 0.707. On the steeper slopes the
// requested Q therefore changes the sharpest section alone: at 24 dB per octave, q = 1.4142 turns
// 1.3066 into about 2.613.
CutSections cutQ (int slope, double q) noexcept
{
    CutSections cut;
    const double scale = q / butterworthQ;
    switch (std::clamp (slope, 0, 2))
    {
        case 0: cut = { { q, 0.0, 0.0, 0.0 }, 1 }; break;
        case 1: cut = { { 0.5412, 1.3066 * scale, 0.0, 0.0 }, 2 }; break;
        default: cut = { { 0.5098, 0.6013, 0.9, 2.5629 * scale }, 4 }; break;
    }
    return cut;
}

Sections design (const Band& requested, double sampleRate, bool adaptiveQ) noexcept
{
    Sections out;
    const Band band = clampBand (requested);
    const bool cut = band.type == lowCut || band.type == highCut;
    // The rate test is a negated comparison so that a rate that is not a number is rejected too.
    if (! band.on || ! (sampleRate >= lowestRate) || ! std::isfinite (sampleRate))
        return out;
    // Cuts and notches ignore gain, so a gain of 0 must not switch them off.
    if (! cut && band.type != notch && std::abs (band.gain) < flatGainDb)
        return out;

    // Keeps the corner below half the sample rate: at 44100 Hz a 20000 Hz band is designed at
    // 19845 Hz.
    const double f = std::min ((double) band.freq, 0.45 * sampleRate);
    double q = band.q;

    if (cut)
    {
        const auto sections = cutQ (band.slope, q);
        for (int k = 0; k < sections.count; ++k)
        {
            const double qk = sections.q[(size_t) k];
            out.section[(size_t) k] = normalised (band.type == lowCut ? Design::makeHighPass (sampleRate, f, qk)
                                                                      : Design::makeLowPass (sampleRate, f, qk));
        }
        out.count = sections.count;
        return out;
    }

    if (band.type == notch)
    {
        out.section[0] = normalised (Design::makeNotch (sampleRate, f, q));
        out.count = 1;
        return out;
    }

    // Larger boosts and cuts get a higher Q: 12 dB at q 1 gives 1.5, while -60 dB at q 10 would
    // give 35 and stops at 20.
    if (adaptiveQ)
        q = std::min ((std::abs ((double) band.gain) / 24.0 + 1.0) * q, 20.0);
    const double gainFactor = std::pow (10.0, (double) band.gain / 20.0); // the cookbook's A squared
    switch (band.type)
    {
        case lowShelf: out.section[0] = normalised (Design::makeLowShelf (sampleRate, f, q, gainFactor)); break;
        case highShelf: out.section[0] = normalised (Design::makeHighShelf (sampleRate, f, q, gainFactor)); break;
        default: out.section[0] = normalised (Design::makePeakFilter (sampleRate, f, q, gainFactor)); break;
    }
    out.count = 1;
    return out;
}

void LaneState::update (const BandSets& sets, bool adaptiveQ, float outDb, uint32_t counter, double sampleRate) noexcept
{
    // Whoever changes the bands, adaptiveQ or outDb has to pass a different counter, or the change
    // is not picked up. seenCounter is wider than the counter, so its -1 matches no real value.
    if ((int64_t) counter == seenCounter && sampleRate == seenRate)
        return;

    const float db = std::isfinite (outDb) ? std::clamp (outDb, -15.0f, 15.0f) : 0.0f;
    outGain = (float) std::pow (10.0, (double) db / 20.0);
    seenCounter = (int64_t) counter;
    seenRate = sampleRate;
    activeMask = 0;
    for (int s = 0; s < setCount; ++s)
        for (int b = 0; b < bandCount; ++b)
        {
            const int index = s * bandCount + b;
            sections[(size_t) index] = design (sets[(size_t) s][(size_t) b], sampleRate, adaptiveQ);
            if (sections[(size_t) index].count > 0)
                activeMask |= (uint64_t) 1 << index;
        }
}

void LaneState::processBands (float* left, float* right, int n) noexcept
{
    if (activeMask == 0 || n <= 0)
        return;

    // Both channels, then left only, then right only, each band in order.
    for (int b = 0; b < bandCount; ++b)
    {
        if ((activeMask & ((uint64_t) 1 << b)) == 0)
            continue;
        const auto& s = sections[(size_t) b];
        // Either channel may be null. When both are present they share one design but keep their
        // own memories.
        if (left != nullptr && right != nullptr)
            runBandPair (s, leftMemory[(size_t) b], left, s, rightMemory[(size_t) b], right, n);
        else if (left != nullptr)
            runBand (s, leftMemory[(size_t) b], left, n);
        else if (right != nullptr)
            runBand (s, rightMemory[(size_t) b], right, n);
    }
    for (int b = 0; b < bandCount; ++b)
    {
        const int leftIndex = bandCount + b, rightIndex = 2 * bandCount + b;
        if (left != nullptr && (activeMask & ((uint64_t) 1 << leftIndex)) != 0)
            runBand (sections[(size_t) leftIndex], leftMemory[(size_t) leftIndex], left, n);
        if (right != nullptr && (activeMask & ((uint64_t) 1 << rightIndex)) != 0)
            runBand (sections[(size_t) rightIndex], rightMemory[(size_t) rightIndex], right, n);
    }

    // Mid and side need both channels, and the conversion is skipped when neither set has an
    // active band.
    if (left == nullptr || right == nullptr || (activeMask & (setBits (3) | setBits (4))) == 0)
        return;

    float mid[chunk], side[chunk];
    // A block of 600 samples runs as 256, 256 and 88; the memories carry the filters across the
    // joins.
    for (int start = 0; start < n; start += chunk)
    {
        const int len = std::min (chunk, n - start);
        float* l = left + start;
        float* r = right + start;
        for (int i = 0; i < len; ++i)
        {
            // Halving here lets a plain sum and difference undo the conversion: 0.8 and 0.2 give
            // mid 0.5 and side 0.3, which return 0.8 and 0.2.
            mid[i] = (l[i] + r[i]) * 0.5f;
            side[i] = (l[i] - r[i]) * 0.5f;
        }
        for (int b = 0; b < bandCount; ++b)
        {
            const int m = 3 * bandCount + b, s = 4 * bandCount + b;
            const bool midOn = (activeMask & ((uint64_t) 1 << m)) != 0;
            const bool sideOn = (activeMask & ((uint64_t) 1 << s)) != 0;
            // Mid keeps its state in the left memories and side in the right, each at its own
            // index.
            if (midOn && sideOn)
                runBandPair (sections[(size_t) m], leftMemory[(size_t) m], mid, sections[(size_t) s],
                             rightMemory[(size_t) s], side, len);
            else if (midOn)
                runBand (sections[(size_t) m], leftMemory[(size_t) m], mid, len);
            else if (sideOn)
                runBand (sections[(size_t) s], rightMemory[(size_t) s], side, len);
        }
        for (int i = 0; i < len; ++i)
        {
            l[i] = mid[i] + side[i];
            r[i] = mid[i] - side[i];
        }
    }
}

void LaneState::process (float* left, float* right, int n, const BandSets& sets, bool adaptiveQ, float outDb,
                         uint32_t counter, double sampleRate) noexcept
{
    update (sets, adaptiveQ, outDb, counter, sampleRate);
    processBands (left, right, n);

    // Both gains are tested because a return to 1 still has to ramp from the previous gain.
    if (! (outGain == 1.0f && lastOutGain == 1.0f))
    {
        const float from = lastOutGain;
        // From 1 to 2 over four samples the factors are 1.25, 1.5, 1.75 and 2, so the block ends
        // on the new gain and the next one starts there without a jump.
        const float step = (outGain - lastOutGain) / (float) std::max (n, 1);
        for (float* channel : { left, right })
            if (channel != nullptr)
                for (int i = 0; i < n; ++i)
                    channel[i] *= from + (float) (i + 1) * step;
    }
    lastOutGain = outGain;
}

void LaneState::switchOff() noexcept
{
    // -1 marks a lane that is already off, so repeated calls do not clear the memories again. The
    // same value makes the next update redesign every band.
    if (seenCounter == -1)
        return;
    clearMemories();
    seenCounter = -1;
    lastOutGain = outGain;
}

// Leaves the designs and the counter in place, so filtering restarts from zero state with the same
// settings.
void LaneState::clearMemories() noexcept
{
    leftMemory.fill ({});
    rightMemory.fill ({});
}
} // namespace QuorvelEq
