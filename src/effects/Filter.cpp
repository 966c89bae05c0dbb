/*
 * Runs a stereo block through one or two state-variable stages and blends the result with the dry
 * input. Coefficients are shared by both channels, while each channel and stage has its own pair
 * of integrators in `memory`. The cutoff glides sample by sample towards its target, and that
 * glide, the integrators and the cached tangent carry over from block to block. `prepare` comes
 * first, because the cutoff ceiling, the glide and the tangent all depend on the rate.
 */
#include "effects/Filter.h"

#include "effects/DspCommon.h"

#include <algorithm>
#include <cmath>

namespace QuorvelFx
{
namespace
{
// The order matches the TYPE labels of the filter table, since the record's value is rounded
// straight to this enum.
enum Mode { lp12, lp24, hp12, hp24, band, notch };

/** Q 0.707 damping of the second stage. */
constexpr double secondStageDamping = 1.4144271570014144;

struct Stage
{
    double a1, a2, a3;

    Stage (double g, double k) noexcept
    {
        a1 = 1.0 / (1.0 + g * (g + k));
        a2 = g * a1;
        a3 = g * a2;
    }

    /** One step of the state-variable filter; writes band and low. */
    void run (double u, double& ic1, double& ic2, double& bandOut, double& lowOut) const noexcept
    {
        const double w = u - ic2;
        const double bp = a1 * ic1 + a2 * w;
        // Both outputs need the old ic1 and ic2, so the integrators are updated after this line.
        const double lp = ic2 + a2 * ic1 + a3 * w;
        ic1 = flushTiny (2.0 * bp - ic1);
        ic2 = flushTiny (2.0 * lp - ic2);
        bandOut = bp;
        lowOut = lp;
    }
};
} // namespace

void FilterState::prepare (double rate) noexcept
{
    sampleRate = rate > 0.0 ? rate : 44100.0;
    reset();
}

void FilterState::reset() noexcept
{
    std::fill (std::begin (memory), std::end (memory), 0.0);
    smoothingStarted = false;
    // No cutoff can equal -1, so the next sample recomputes the tangent, which a new rate would
    // have made stale.
    tanFor = -1.0;
}

void FilterState::process (float* left, float* right, int n, const Params& params) noexcept
{
    if (n < 1)
        return;

    const int mode = std::clamp ((int) std::lround (params.v[0]), 0, 5);
    const double sr = sampleRate;
    const double highest = 0.45 * sr;
    // At 44100 Hz a 20000 Hz cutoff becomes 19845 Hz, which keeps the tangent's argument below pi
    // / 2.
    const double target = std::max (std::min ((double) params.v[1], highest), 20.0);
    if (! smoothingStarted)
    {
        smoothedCutoff = target;
        smoothingStarted = true;
    }

    // Damping is 1 / Q: RESO 0 gives Q 0.55 (k about 1.82), RESO 100 gives Q 11 (k about 0.09).
    const double k = 1.0 / (0.55 * std::pow (20.0, (double) params.v[2] / 100.0));
    const double drive = std::pow (10.0, (double) params.v[3] / 20.0);
    const bool driven = drive > 1.001;
    // Gives back half the drive in decibels: 18 dB in is followed by 9 dB down.
    const double driveNorm = 1.0 / std::sqrt (drive);
    const double wet = (double) params.v[4] / 100.0;
    const double dry = 1.0 - wet;
    const double glide = 1.0 - std::exp (-1.0 / (0.004 * sr));
    const bool twoStages = mode == lp24 || mode == hp24;

    float* channels[2] = { left, right };
    Stage first (tanCutoff, k), second (tanCutoff, secondStageDamping);
    bool stagesValid = false;
    for (int i = 0; i < n; ++i)
    {
        smoothedCutoff += (target - smoothedCutoff) * glide;
        // Once the glide has settled the cutoff stops changing: tan and the stage
        // coefficients are recomputed only while it moves.
        if (smoothedCutoff != tanFor)
        {
            tanFor = smoothedCutoff;
            tanCutoff = std::tan (pi * std::min (smoothedCutoff, highest) / sr);
            stagesValid = false;
        }
        // Also true on the first sample of each block, as k may have changed while the cutoff
        // stood still.
        if (! stagesValid)
        {
            first = Stage (tanCutoff, k);
            second = Stage (tanCutoff, secondStageDamping);
            stagesValid = true;
        }

        for (int c = 0; c < 2; ++c)
        {
            const double x = channels[c][i];
            const double u = driven ? padeTanh (drive * x) * driveNorm : x;
            double* m1 = memory + 2 * c;
            double bp, lp;
            first.run (u, m1[0], m1[1], bp, lp);

            double y;
            switch (mode)
            {
                case lp12: case lp24: y = lp; break;
                case hp12: case hp24: y = u - k * bp - lp; break;
                case band:            y = k * bp; break;
                default:              y = u - k * bp; break;
            }

            if (twoStages)
            {
                double* m2 = memory + 4 + 2 * c;
                second.run (y, m2[0], m2[1], bp, lp);
                y = mode == lp24 ? lp : y - secondStageDamping * bp - lp;
            }

            channels[c][i] = (float) (wet * y + dry * x);
        }
    }
}
} // namespace QuorvelFx
