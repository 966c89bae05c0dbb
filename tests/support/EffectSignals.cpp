/*
 * Makes two-channel test signals and measures levels in dB. The makers fill in a zeroed
 * StereoSignal, and both measures convert through gainToDb, whose floor of -300 replaces the
 * logarithm of zero.
 */
#include "support/EffectSignals.h"

#include "effects/ParameterTables.h"
#include "support/SeededNoise.h"

#include <algorithm>
#include <cmath>

namespace lumbrant::test
{
StereoSignal stereoSine (double hz, double amplitude, int frames, double sampleRate, double rightGain)
{
    StereoSignal s (frames);
    for (int i = 0; i < frames; ++i)
    {
        // The phase comes from the frame index, not a running sum, so rounding errors don't build
        // up.
        const double v = amplitude * std::sin (2.0 * 3.141592653589793 * hz * i / sampleRate);
        s.left[(size_t) i] = (float) v;
        s.right[(size_t) i] = (float) (v * rightGain);
    }
    return s;
}

StereoSignal stereoNoise (double amplitude, int frames, unsigned seed)
{
    StereoSignal s (frames);
    Noise noise (seed);
    for (int i = 0; i < frames; ++i)
    {
        // Both channels draw in turn from one generator, so the order of these two lines is part
        // of what a seed produces.
        s.left[(size_t) i] = (float) (amplitude * noise.next());
        s.right[(size_t) i] = (float) (amplitude * noise.next());
    }
    return s;
}

StereoSignal stereoImpulse (int frames, int at)
{
    StereoSignal s (frames);
    s.left[(size_t) at] = s.right[(size_t) at] = 1.0f;
    return s;
}

QuorvelFx::Params effectRecord (int effect, std::initializer_list<std::pair<int, float>> rows)
{
    auto record = QuorvelFx::defaults (effect);
    record.on = true;
    for (const auto& [row, value] : rows)
        record.v[row] = value;
    return record;
}

double gainToDb (double gain)
{
    return gain > 0.0 ? 20.0 * std::log10 (gain) : -300.0;
}

double rmsDb (const std::vector<float>& x, int from, int to)
{
    double sum = 0.0;
    for (int i = from; i < to; ++i)
        sum += (double) x[(size_t) i] * x[(size_t) i];
    // An empty range would divide by zero. Samples 0.5 and -0.5 give a mean square of 0.25, an RMS
    // of 0.5 and about -6.02 dB.
    return to > from ? gainToDb (std::sqrt (sum / (to - from))) : -300.0;
}

double peakDb (const std::vector<float>& x, int from, int to)
{
    double peak = 0.0;
    for (int i = from; i < to; ++i)
        peak = std::max (peak, (double) std::abs (x[(size_t) i]));
    return gainToDb (peak);
}
} // namespace lumbrant::test
