/*
 * Shapes the attack and sustain of a lane in place, sample by sample. Each input is split into
 * bands, the louder channel of each band drives a fast and a slow envelope, and their ratio sets a
 * gain target that is smoothed before it scales the band. The scaled bands are summed, mixed with
 * the dry input, amplified and optionally clipped. The filter memories, envelopes, gains and meter
 * carry over from block to block, so update has to precede process for a new record or rate to
 * take effect, and clear makes the next update design again.
 */
#include "effects/TransientShaper.h"

#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <cmath>

namespace QuorvelTransient
{
namespace
{
constexpr double silenceFloor = 0.00031623; // -70 dB: below it on the slow envelope a band rests at 0 dB
constexpr double dbPerLn = 8.685889638065035; // 20 / ln 10
constexpr double lnPerDb = 0.11512925464970229; // ln 10 / 20

// One-pole coefficient: after the given time 1/e of the distance to a steady level remains. 0.5 ms
// at 44100 Hz gives exp (-1 / 22.05), about 0.956.
double pole (double seconds, double sampleRate) noexcept
{
    return std::exp (-1.0 / (seconds * sampleRate));
}

/** One band's envelope follower step. */
double follow (double env, double level, double attack, double release) noexcept
{
    const double c = level > env ? attack : release;
    return env * c + level * (1.0 - c);
}

double section (const LaneState::Section& c, LaneState::Memory& m, double x) noexcept
{
    const double y = c.b0 * x + m.z1;
    m.z1 = c.b1 * x - c.a1 * y + m.z2;
    m.z2 = c.b2 * x - c.a2 * y;
    return y;
}

/** x split into four bands that sum back to x. */
void split (const LaneState::Section (&lowPass)[3], LaneState::Memory (&m)[3][2], double x, double (&band)[4]) noexcept
{
    double rest = x;
    for (int c = 0; c < 3; ++c)
    {
        // Two passes through one design need a memory each. Subtracting the band from the rest
        // makes the sum come back to x whatever phase the filters add, and the next crossover sees
        // only what is left.
        band[c] = section (lowPass[c], m[c][1], section (lowPass[c], m[c][0], rest));
        rest -= band[c];
    }
    band[3] = rest;
}

double flushed (double z) noexcept
{
    // Stops decaying tails from lingering as subnormal numbers, which are slow to compute on many
    // processors.
    return std::abs (z) < 1.0e-20 ? 0.0 : z;
}
} // namespace

bool isNeutral (const Params& p) noexcept
{
    for (int b = 0; b < 4; ++b)
        if (std::abs (p.attack[b]) > 0.001f || std::abs (p.sustain[b]) > 0.001f)
            return false;
    // The mix needs no test: with all gains at 0 dB the wet sum equals the dry input.
    return std::abs (p.output) <= 0.01f && p.clip == 0;
}

void LaneState::update (const Params& record, uint32_t counter, double sampleRate) noexcept
{
    // The counter is widened to 64 bits so that the cleared value -1 can't equal any real counter,
    // not even 0.
    if ((int64_t) counter == seenCounter && sampleRate == seenRate)
        return;
    seenCounter = (int64_t) counter;
    seenRate = sampleRate;
    params = clamp (record);
    if (! (sampleRate > 0.0) || ! std::isfinite (sampleRate))
        return; // no usable rate: the last design stays

    for (int c = 0; c < 3; ++c)
    {
        // Keeps the corner below half the sample rate: at 8000 Hz no crossover goes above 3600 Hz.
        const double f = std::min ((double) params.crossover[c], 0.45 * sampleRate);
        const auto lp = juce::dsp::IIR::ArrayCoefficients<double>::makeLowPass (sampleRate, f,
                                                                                 juce::MathConstants<double>::sqrt2 / 2.0);
        // JUCE returns b0, b1, b2, a0, a1, a2; section assumes a0 is 1, hence the division.
        lowPass[c] = { lp[0] / lp[3], lp[1] / lp[3], lp[2] / lp[3], lp[4] / lp[3], lp[5] / lp[3] };
    }

    const double fastRelease_ms[4] = { 20.0, 14.0, 10.0, 6.0 };
    const double slowAttackScale[4] = { 2.0, 1.4, 1.0, 0.6 };
    const double slowRelease_ms[4] = { 300.0, 210.0, 150.0, 90.0 };
    for (int b = 0; b < 4; ++b)
    {
        fastAttack[b] = pole (0.0005, sampleRate);
        fastRelease[b] = pole (fastRelease_ms[b] * 0.001, sampleRate);
        // A length of 20 gives slow attacks of 40, 28, 20 and 12 ms from the lowest band to the
        // highest.
        slowAttack[b] = pole (std::max (slowAttackScale[b] * params.length, 0.01) * 0.001, sampleRate);
        slowRelease[b] = pole (slowRelease_ms[b] * 0.001, sampleRate);
    }
    away = pole (std::max (params.shape * 8.0 + 0.2, 0.01) * 0.001, sampleRate);
    back = pole (0.001, sampleRate);
}

float LaneState::process (float* left, float* right, int n) noexcept
{
    const double mix = params.mix;
    const double outputGain = std::exp ((double) params.output * lnPerDb);
    // Sensitivity 0 needs 18 dB for the full effect, 0.5 needs 11 and 1 needs 4.
    const double fullRange = 18.0 - 14.0 * (double) params.sensitivity; // dB of difference for full effect
    const bool clipOn = params.clip != 0;
    const double ceilingLin = std::exp ((double) params.ceiling * lnPerDb);
    const double knee = 0.7079 * ceilingLin;
    const double softness = std::max (ceilingLin - knee, 1.0e-6);
    // The curve only approaches the ceiling, but its value can round up to it in
    // float: the largest float below the ceiling is as close as the output gets.
    const double belowCeiling = (double) std::nextafter ((float) ceilingLin, 0.0f);
    double blockReduction = 0.0;
    bool shapes[4]; // the band has an amount to apply
    for (int b = 0; b < 4; ++b)
        shapes[b] = params.attack[b] != 0.0f || params.sustain[b] != 0.0f;

    for (int i = 0; i < n; ++i)
    {
        const double xl = left[i];
        const double xr = right != nullptr ? (double) right[i] : xl;
        double bl[4], br[4];
        split (lowPass, memory[0], xl, bl);
        if (right != nullptr)
            split (lowPass, memory[1], xr, br);
        else
            std::copy (bl, bl + 4, br);

        double wetL = 0.0, wetR = 0.0;
        for (int b = 0; b < 4; ++b)
        {
            // One level for both channels gives them the same gain, so the stereo balance within a
            // band holds.
            const double level = std::max (std::abs (bl[b]), std::abs (br[b]));
            // The envelopes run even for a band with no amount, so raising one later starts from
            // current levels.
            fast[b] = follow (fast[b], level, fastAttack[b], fastRelease[b]);
            slow[b] = follow (slow[b], level, slowAttack[b], slowRelease[b]);

            double target = 0.0;
            if (slow[b] > silenceFloor && shapes[b])
            {
                // fast above slow is the attack: only its sign needs no logarithm.
                const double ratio = (fast[b] + 1.0e-9) / (slow[b] + 1.0e-9);
                const double amount = ratio > 1.0 ? params.attack[b] : params.sustain[b];
                if (amount != 0.0)
                {
                    const double d = dbPerLn * std::log (ratio);
                    const double a = std::min (std::abs (d) / fullRange, 1.0);
                    // The amount's sign picks the curve: boosts are linear up to 12 dB, cuts reach
                    // 60 dB and rise steeply at first. With d = 5.5 and fullRange = 11, a is 0.5:
                    // amount 1 gives +6 dB, amount -1 about -41 dB. The test on a avoids the
                    // logarithm of 0.
                    target = amount >= 0.0 ? a * amount * 12.0
                                           : (a > 0.0 ? std::exp (0.55 * std::log (a)) : 0.0) * amount * 60.0;
                }
            }
            // Magnitudes are compared, so going from +6 to -10 dB counts as moving away.
            const double k = std::abs (target) > std::abs (gainDb[b]) ? away : back;
            gainDb[b] = gainDb[b] * k + target * (1.0 - k);

            const double g = gainDb[b] == 0.0 ? 1.0 : std::exp (gainDb[b] * lnPerDb);
            wetL += bl[b] * g;
            wetR += br[b] * g;
        }

        double outL = (xl * (1.0 - mix) + wetL * mix) * outputGain;
        double outR = (xr * (1.0 - mix) + wetR * mix) * outputGain;
        if (clipOn)
        {
            for (double* out : { &outL, &outR })
            {
                const double magnitude = std::abs (*out);
                if (magnitude > knee)
                {
                    // The tanh has slope 1 at the knee, so the curve joins the straight part
                    // without a corner. With a 0 dB ceiling, an input of 1.0 comes out near 0.930,
                    // a reduction of about 0.63 dB.
                    const double limited = std::min (knee + softness * std::tanh ((magnitude - knee) / softness),
                                                     belowCeiling);
                    blockReduction = std::max (blockReduction, dbPerLn * std::log (magnitude / limited));
                    *out = std::copysign (limited, *out);
                }
            }
        }
        left[i] = (float) outL;
        if (right != nullptr)
            right[i] = (float) outR;
    }

    for (auto& channel : memory)
        for (auto& crossover : channel)
            for (auto& m : crossover)
            {
                m.z1 = flushed (m.z1);
                m.z2 = flushed (m.z2);
            }
    for (int b = 0; b < 4; ++b)
    {
        fast[b] = flushed (fast[b]);
        slow[b] = flushed (slow[b]);
        gainDb[b] = flushed (gainDb[b]);
    }

    // The decay is per call, not per sample: a 6 dB peak reads 5.52 after the next block without
    // clipping.
    clipMeter = std::max (clipMeter * 0.92, blockReduction);
    inUse = true;
    return (float) clipMeter;
}

void LaneState::clear() noexcept
{
    for (auto& channel : memory)
        for (auto& crossover : channel)
            for (auto& m : crossover)
                m = {};
    std::fill (std::begin (fast), std::end (fast), 0.0);
    std::fill (std::begin (slow), std::end (slow), 0.0);
    std::fill (std::begin (gainDb), std::end (gainDb), 0.0);
    clipMeter = 0.0;
    // The coefficients stay in place, but this forces the next update to derive them again.
    seenCounter = -1;
    inUse = false;
}
} // namespace QuorvelTransient
