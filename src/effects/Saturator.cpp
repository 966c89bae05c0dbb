/*
 * Distorts a stereo block in place with one of four curves, then tilts its tone, removes its
 * offset and blends it with delayed dry signal. prepare designs the filter taps that process
 * relies on and clears the histories. process turns the parameters into gains that hold for the
 * whole block and picks the run instance for the curve, so the sample loop has no branch on the
 * shape.
 */
#include "effects/Saturator.h"

#include "effects/DspCommon.h"

#include <algorithm>
#include <cmath>

namespace QuorvelFx
{
namespace
{
enum Shape { tube = 0, tape = 1, diode = 2 };

template <int shape>
double shapeSample (double x) noexcept
{
    if constexpr (shape == tube)
    {
        // The Pade curve taken around 0.25 for asymmetry, shifted so that 0 stays 0.
        const double z = x + 0.25;
        // Past 4 the fraction would keep growing, so the curve is held at 1 less the shift: 1 -
        // 0.24546 = 0.75454. The negative side is held at -1 less the same shift.
        if (z > 4.0)
            return 0.7545351473922902;
        if (z < -4.0)
            return -1.2454648526077097;
        return (z * z + 27.0) * z / (9.0 * z * z + 27.0) - 0.24546485260770975;
    }
    else if constexpr (shape == tape)
    {
        return std::atan (1.4 * x) * (2.0 / pi);
    }
    else if constexpr (shape == diode)
    {
        // Positive input tends to 1 and negative input to -1.25. Both halves have slope 1 at 0
        // (1.25 x 0.8), so they join without a corner.
        return x >= 0.0 ? 1.0 - std::exp (-x) : -1.25 * (1.0 - std::exp (0.8 * x));
    }
    else
    {
        // Peaks near x = 1.31 and then turns back, so more drive folds the wave over.
        return std::sin (1.2 * x);
    }
}

// toneCoeff and dcCoeff are the share of the old filter state kept per sample; run uses 1 minus
// them as the step.
struct BlockGains
{
    double drive, makeup, lowGain, highGain, mix, toneCoeff, dcCoeff;
};

/** A FIR over (left, right) pairs: out = sum of h[j] x x[j], j = 0..count - 1,
    in two interleaved partial sums so the additions overlap. */
template <int count>
inline void firPairs (const double* h, const double (*x)[2], double out[2]) noexcept
{
    Pair a = {}, b = {};
    for (int j = 0; j + 1 < count; j += 2)
    {
        a += h[j] * loadPair (x[j]);
        b += h[j + 1] * loadPair (x[j + 1]);
    }
    if constexpr ((count & 1) != 0)
    {
        // The loop takes taps two at a time, so an odd count leaves one over: tap 22 of 23.
        a += h[count - 1] * loadPair (x[count - 1]);
    }
    const Pair sum = a + b;
    out[0] = sum[0];
    out[1] = sum[1];
}

template <int shape>
void run (SaturatorState& s, float* left, float* right, int n, const BlockGains& g) noexcept
{
    constexpr int taps = SaturatorState::taps;
    constexpr int upTaps = SaturatorState::upTaps;
    // Works because the ring size is a power of two, and it wraps negative positions too: (3 - 11)
    // & 63 = 56.
    constexpr int mask = SaturatorState::dryRingSize - 1;
    float* io[2] = { left, right };

    for (int i = 0; i < n; ++i)
    {
        const float x[2] = { left[i], right[i] };

        // Positions move downwards, so the newest input has the lowest index and tap j meets the
        // input j samples ago. The factor 2 makes up for the zeros between the doubled-rate
        // samples.
        s.upPos = s.upPos == 0 ? upTaps - 1 : s.upPos - 1;
        for (int c = 0; c < 2; ++c)
            s.up[s.upPos][c] = s.up[s.upPos + upTaps][c] = 2.0 * x[c];
        const double (*in)[2] = s.up + s.upPos; // in[j] is 2x of the input j samples ago
        double even[2], odd[2];
        firPairs<upTaps> (s.evenTaps, in, even);
        firPairs<upTaps - 1> (s.oddTaps, in, odd);

        // Shape both, then downsample: the FIR over the last 23 shaped samples.
        s.downPos = s.downPos == 0 ? taps - 1 : s.downPos - 1;
        for (int c = 0; c < 2; ++c)
            s.down[s.downPos][c] = s.down[s.downPos + taps][c] = (float) shapeSample<shape> (g.drive * even[c]);
        s.downPos = s.downPos == 0 ? taps - 1 : s.downPos - 1;
        for (int c = 0; c < 2; ++c)
            s.down[s.downPos][c] = s.down[s.downPos + taps][c] = (float) shapeSample<shape> (g.drive * odd[c]);
        double y[2];
        // Runs once per input, after both shaped samples are stored; the doubled-rate output in
        // between would be dropped anyway.
        firPairs<taps> (s.allTaps, s.down + s.downPos, y);

        for (int c = 0; c < 2; ++c)
        {
            auto& ch = s.channels[c];
            ch.dry[s.dryPos] = x[c];
            const float dry = ch.dry[(s.dryPos - SaturatorState::latency) & mask];

            double& lp = ch.toneLowPass;
            double& dc = ch.dcLowPass;
            // lp holds the part below the tone corner and y - lp the rest, so gains of 1 give y
            // back unchanged.
            lp = flushTiny (lp + (y[c] - lp) * (1.0 - g.toneCoeff));
            double v = lp * g.lowGain + (y[c] - lp) * g.highGain;
            // Follows the slow offset that the uneven curves add, so that it can be subtracted.
            dc = flushTiny (dc + (v - dc) * (1.0 - g.dcCoeff));
            v -= dc;

            // Makeup acts on the wet part alone; at mix 0 the output is just the delayed input.
            io[c][i] = (float) (g.makeup * v * g.mix + (double) dry * (1.0 - g.mix));
        }
        s.dryPos = (s.dryPos + 1) & mask;
    }
}
} // namespace

double SaturatorState::curve (int shape, double x) noexcept
{
    switch (shape)
    {
        case tube:  return shapeSample<tube> (x);
        case tape:  return shapeSample<tape> (x);
        case diode: return shapeSample<diode> (x);
        default:    return shapeSample<3> (x);
    }
}

void SaturatorState::prepare (double rate) noexcept
{
    sampleRate = rate > 0.0 ? rate : 44100.0;

    // Windowed sinc at 0.46 of the doubled rate's Nyquist, normalised to unit DC gain.
    double h[taps];
    double sum = 0.0;
    for (int i = 0; i < taps; ++i)
    {
        const int c = i - latency;
        // The centre tap takes the sinc's limit, as the formula would divide 0 by 0 there.
        double v = c == 0 ? 0.46 : std::sin (0.46 * pi * c) / (pi * c);
        v *= 0.42 - 0.5 * std::cos (twoPi * i / 22.0) + 0.08 * std::cos (2.0 * twoPi * i / 22.0);
        h[i] = v;
        sum += v;
    }
    for (int i = 0; i < taps; ++i)
    {
        // The other tap arrays copy this rounded value, so all the filters use identical
        // coefficients.
        fir[i] = (float) (h[i] / sum);
        allTaps[i] = fir[i];
        (i % 2 == 0 ? evenTaps[i / 2] : oddTaps[i / 2]) = fir[i];
    }

    reset();
}

void SaturatorState::reset() noexcept
{
    for (auto& ch : channels)
        ch = Channel {};
    std::fill (&up[0][0], &up[0][0] + 2 * 2 * upTaps, 0.0);
    std::fill (&down[0][0], &down[0][0] + 2 * 2 * taps, 0.0);
    upPos = downPos = dryPos = 0;
}

void SaturatorState::process (float* left, float* right, int n, const Params& params) noexcept
{
    if (n < 1)
        return;

    const double sr = sampleRate;
    const double driveDb = params.v[1];
    const double tone = params.v[2];
    BlockGains g;
    // 12 dB of drive gives a factor of about 3.98, and the makeup below takes back 0.42 x 12 =
    // 5.04 dB.
    g.drive = std::pow (10.0, driveDb / 20.0);
    // Drive compensation: each dB of drive is paid back by 0.42 dB.
    g.makeup = std::pow (10.0, (double) params.v[4] / 20.0) * std::pow (10.0, -0.42 * driveDb / 20.0);
    g.toneCoeff = std::exp (-twoPi * 1200.0 / sr);
    g.dcCoeff = std::exp (-twoPi * 8.0 / sr);
    // TONE 100 halves the lows and doubles the highs, -100 does the reverse, and 0 leaves both at
    // 1.
    g.lowGain = std::pow (2.0, -tone / 100.0);
    g.highGain = std::pow (2.0, tone / 100.0);
    g.mix = (double) params.v[3] / 100.0;

    // All shapes share the same histories, so a change of TYPE carries on without clearing them.
    const int shape = (int) std::lround (params.v[0]);
    switch (shape)
    {
        case tube:  run<tube> (*this, left, right, n, g); break;
        case tape:  run<tape> (*this, left, right, n, g); break;
        case diode: run<diode> (*this, left, right, n, g); break;
        default:    run<3> (*this, left, right, n, g); break;
    }
}
} // namespace QuorvelFx
