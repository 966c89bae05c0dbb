/*
 * Derives one gain for each stereo sample pair: the high-passed level in dB goes through the
 * static curve, and the attack or release pole moves the envelope towards the result. The
 * detector's low-passes and the envelope carry over between blocks, while process rebuilds both
 * meters on each call. The time poles and the detector corner are derived from the rate that
 * prepare stores, so prepare must run again when the rate changes.
 */
#include "effects/Compressor.h"

#include "effects/DspCommon.h"

#include <algorithm>
#include <cmath>

namespace QuorvelFx
{
namespace
{
/** 20 / ln 10: decibels from natural logarithms, which are cheaper per sample. */
constexpr double dbPerNeper = 8.685889638065036;

/** exp (-1 / samples), or exp (-1) for times of one sample or less. */
double timePole (double milliseconds, double sampleRate) noexcept
{
    // 10 ms at 44100 Hz is 441 samples, a pole of about 0.9977; the floor of one sample also keeps
    // a time of 0 from dividing by zero.
    const double samples = milliseconds * 0.001 * sampleRate;
    return std::exp (-1.0 / std::max (samples, 1.0));
}
} // namespace

void CompressorState::prepare (double rate) noexcept
{
    sampleRate = rate > 0.0 ? rate : 44100.0;
    reset();
}

void CompressorState::reset() noexcept
{
    envelope = 0.0;
    detector[0] = detector[1] = 0.0;
    gainReduction = 0.0f;
    level = -100.0f;
}

double CompressorState::targetGain (double levelDb, double threshold, double ratio, double knee) noexcept
{
    const double over = levelDb - threshold;
    const bool soft = knee > 0.01;
    double out = levelDb;
    if (soft && std::abs (2.0 * over) < knee)
    {
        // At the threshold, with a 6 dB knee and ratio 4, `into` is 3 and the change is -0.75 x 9
        // / 12 = -0.56 dB. At the knee's upper end the curve meets the straight line below.
        const double into = over + knee / 2.0;
        out = levelDb + (1.0 / ratio - 1.0) * into * into / (2.0 * knee);
    }
    else if (over >= (soft ? knee / 2.0 : 0.0))
    {
        out = threshold + over / ratio;
    }
    return out - levelDb;
}

void CompressorState::process (float* left, float* right, int n, const Params& params) noexcept
{
    const double sr = sampleRate;
    const double threshold = params.v[0];
    const double ratio = std::max ((double) params.v[1], 1.0);
    const double attack = timePole (params.v[2], sr);
    const double release = timePole (params.v[3], sr);
    const double knee = params.v[4];
    const double makeup = params.v[5];
    const double mix = (double) params.v[6] / 100.0;
    const double detectorCoeff = 1.0 - std::exp (-twoPi * (double) params.v[7] / sr);

    double lpL = detector[0], lpR = detector[1], e = envelope;
    double smallest = 0.0, loudest = 0.0;
    for (int i = 0; i < n; ++i)
    {
        const double xl = left[i], xr = right[i];
        lpL = flushTiny (lpL + (xl - lpL) * detectorCoeff);
        lpR = flushTiny (lpR + (xr - lpR) * detectorCoeff);
        const double detected = std::max (std::abs (xl - lpL), std::abs (xr - lpR));
        loudest = std::max (loudest, detected);

        // The offset keeps the logarithm finite on silence, which reads as -180 dB.
        const double levelDb = dbPerNeper * std::log (detected + 1.0e-9);
        const double target = targetGain (levelDb, threshold, ratio, knee);
        // The envelope is negative while reducing, so a target below it asks for more reduction
        // and takes the attack.
        const double c = e > target ? attack : release;
        e = e * c + target * (1.0 - c);
        if (std::abs (e) < 1.0e-9)
            e = 0.0;
        smallest = std::min (smallest, e);

        const double gain = std::exp ((e + makeup) / dbPerNeper);
        // Makeup is part of the wet gain, so at MIX 0 it has no effect.
        const double wet = gain * mix, dry = 1.0 - mix;
        left[i] = (float) (xl * dry + xl * wet);
        right[i] = (float) (xr * dry + xr * wet);
    }

    detector[0] = lpL;
    detector[1] = lpR;
    envelope = e;
    gainReduction = (float) smallest;
    level = (float) (20.0 * std::log10 (loudest + 1.0e-9));
}
} // namespace QuorvelFx
