#include "effects/Delay.h"

#include "effects/DspCommon.h"

#include <algorithm>
#include <cmath>

namespace QuorvelFx
{
namespace
{
/** Feedback above +-2 bends into tanh, so it never runs away. */
inline double softLimit (double x) noexcept
{
    if (x > 2.0)
        return 2.0 + std::tanh (x - 2.0);
    if (x < -2.0)
        return -2.0 + std::tanh (x + 2.0);
    return x;
}

/** One line's filters: two one-pole low-passes at HIGH CUT, minus a one-pole
    low-pass at LOW CUT of their output; then the soft limit. */
inline double filterLine (double in, double* state, double w, double v) noexcept
{
    double& a = state[0];
    double& b = state[1];
    double& c = state[2];
    a = flushTiny (a + (in - a) * w);
    b = flushTiny (b + (a - b) * w);
    c = flushTiny (c + (b - c) * v);
    return softLimit (b - c);
}
} // namespace

void DelayState::prepare (double rate)
{
    sampleRate = rate > 0.0 ? rate : 44100.0;
    lineLength = (int) (2.05 * sampleRate) + 16;
    lineLeft.assign ((size_t) lineLength, 0.0f);
    lineRight.assign ((size_t) lineLength, 0.0f);
    reset();
}

void DelayState::reset() noexcept
{
    writeIndex = 0;
    written = 0;
    smoothedDelay = 0.0;
    std::fill (std::begin (filters), std::end (filters), 0.0);
    started = false;
}

double DelayState::delaySeconds (const Params& params, double hostBpm) noexcept
{
    const int sync = (int) std::lround (params.v[0]);
    double seconds;
    if (sync == 0)
    {
        seconds = (double) params.v[1] * 0.001;
    }
    else
    {
        // A host that reports no tempo (0 or not a number) gets the floor too.
        const double bpm = hostBpm > tempoFloor && std::isfinite (hostBpm) ? hostBpm : tempoFloor;
        seconds = beats[std::clamp (sync, 0, 6)] * 60.0 / bpm;
    }
    while (seconds > 2.0)
        seconds *= 0.5;
    return seconds;
}

void DelayState::process (float* left, float* right, int n, const Params& params, double hostBpm) noexcept
{
    if (lineLength == 0 || n < 1)
        return;

    const double sr = sampleRate;
    // The line always holds the longest delay plus the interpolation's neighbour;
    // a record that asks for nothing sensible reads one sample back.
    double target = std::max (delaySeconds (params, hostBpm) * sr, 1.0);
    if (! (target <= (double) lineLength - 2.0))
        target = std::isnan (target) ? 1.0 : (double) lineLength - 2.0;
    if (! started)
    {
        smoothedDelay = target;
        started = true;
    }

    const double fb = (double) params.v[2] / 100.0;
    const double wet = (double) params.v[6] / 100.0;
    const bool pingPong = params.v[3] > 0.5f;
    const double w = cutCoefficient (params.v[5], sr);
    const double v = cutCoefficient (params.v[4], sr);
    const double glide = 1.0 - std::exp (-1.0 / (0.08 * sr));

    float* lineL = lineLeft.data();
    float* lineR = lineRight.data();
    const int length = lineLength;
    int write = writeIndex;
    double smoothed = smoothedDelay;

    for (int i = 0; i < n; ++i)
    {
        smoothed += (target - smoothed) * glide;

        // Read before write: the newest sample a read can reach is the previous one.
        const LineRead read (write, smoothed, length, written);
        const double yL = read.from (lineL);
        const double yR = read.from (lineR);

        const double inL0 = left[i], inR0 = right[i];
        double inL, inR;
        if (pingPong)
        {
            // Only the left line takes the input; each echo then crosses sides.
            inL = fb * yR + (inL0 + inR0) * 0.5;
            inR = fb * yL;
        }
        else
        {
            inL = fb * yL + inL0;
            inR = fb * yR + inR0;
        }

        lineL[write] = (float) filterLine (inL, filters, w, v);
        lineR[write] = (float) filterLine (inR, filters + 3, w, v);

        left[i] = (float) (inL0 + yL * wet);
        right[i] = (float) (inR0 + yR * wet);
        if (++write == length)
            write = 0;
        if (written < length)
            ++written;
    }

    writeIndex = write;
    smoothedDelay = smoothed;
}
} // namespace QuorvelFx
