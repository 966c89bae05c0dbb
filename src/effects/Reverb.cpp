/*
 * Adds a stereo tail to a block in place, working from the sum of its two channels. prepare must
 * come first, as it sizes the buffers; process does nothing while lineSize is 0. Each block turns
 * the parameters into line lengths and gains, then each sample passes the pre-delay, the low cut
 * and the diffusers. The eight lines are read before they are written at the shared index, which
 * closes the feedback loop. Filter states, indexes and phases carry over from block to block.
 */
#include "effects/Reverb.h"

#include "effects/DspCommon.h"

#include <algorithm>
#include <cmath>

namespace QuorvelFx
{
namespace
{
// Nominal lengths, reached when the size factor in process is 1; SIZE 75 gives 75 / 100 + 0.25 =
// 1.
constexpr double lineMs[ReverbState::lineCount] = { 29.7, 37.1, 41.1, 43.7, 53.3, 59.9, 67.7, 73.1 };
constexpr double startPhase[ReverbState::lineCount] = { 0.0, 1.1, 2.3, 3.0, 4.2, 5.1, 0.7, 2.0 };
constexpr double diffuserMs[ReverbState::diffuserCount] = { 4.77, 3.61, 12.3, 8.7 };
constexpr double diffuserGain = 0.6;
constexpr double modulationHz = 0.35;
constexpr double modulationDepth = 5.0e-4; // seconds

/** In-place fast Walsh-Hadamard transform of eight values (Sylvester order). */
inline void hadamard8 (double* y) noexcept
{
    // Spans of 1, 2 and 4 combine each value with all the others, so y[0] ends as the plain sum of
    // the eight. Nothing is scaled here: the energy grows by 8, and the caller must undo that.
    for (int span = 1; span < 8; span <<= 1)
        for (int i = 0; i < 8; i += 2 * span)
            for (int j = i; j < i + span; ++j)
            {
                // Both values are copied first because the next two lines overwrite them.
                const double a = y[j], b = y[j + span];
                y[j] = a + b;
                y[j + span] = a - b;
            }
}
} // namespace

void ReverbState::prepare (double rate)
{
    // The test also sends a NaN rate to 44100.
    sampleRate = rate > 0.0 ? rate : 44100.0;
    lineSize = (int) (0.1575 * sampleRate) + 64;
    for (auto& line : lines)
        line.assign ((size_t) lineSize, 0.0f);
    preDelay.data.assign ((size_t) ((int) (0.21 * sampleRate) + 8), 0.0f);
    for (int d = 0; d < diffuserCount; ++d)
        diffusers[d].data.assign ((size_t) ((int) (sampleRate * diffuserMs[d] * 0.001) + 4), 0.0f);
    reset();
}

void ReverbState::reset() noexcept
{
    lineWrite = 0;
    lineWritten = 0;
    for (int k = 0; k < lineCount; ++k)
    {
        smoothedLength[k] = 0.0;
        damping[k] = 0.0;
        phase[k] = startPhase[k];
    }
    std::fill (preDelay.data.begin(), preDelay.data.end(), 0.0f);
    preDelay.index = 0;
    for (auto& d : diffusers)
    {
        std::fill (d.data.begin(), d.data.end(), 0.0f);
        d.index = 0;
    }
    lowCut = 0.0;
    // Makes the next block copy its targets over the zeroed lengths, so they do not glide up from
    // 0.
    started = false;
}

void ReverbState::process (float* left, float* right, int n, const Params& params) noexcept
{
    if (lineSize == 0 || n < 1)
        return;

    const double sr = sampleRate;
    const double lc = cutCoefficient (params.v[4], sr);
    const double h = cutCoefficient (params.v[3], sr);
    const double size = (double) params.v[0] / 100.0 + 0.25;
    // The floor keeps the divisor in the gain formula above zero.
    const double decay = std::max ((double) params.v[1], 0.1);

    double target[lineCount], gain[lineCount];
    for (int k = 0; k < lineCount; ++k)
    {
        target[k] = std::min (lineMs[k] * 0.001 * sr * size, (double) lineSize - 40.0);
        // Written as a negation so that a NaN length also becomes 1.
        if (! (target[k] >= 1.0))
            target[k] = 1.0;
        // -60 dB after `decay` seconds of circulating through lines of this length.
        gain[k] = std::pow (10.0, -3.0 * target[k] / (decay * sr));
    }
    if (! started)
    {
        std::copy (std::begin (target), std::end (target), std::begin (smoothedLength));
        started = true;
    }

    const double lengthGlide = 1.0 - std::exp (-1.0 / (0.25 * sr));
    const int preSize = (int) preDelay.data.size();
    // The upper limit leaves a delay shorter than the buffer, so a single wrap of the read index
    // is enough.
    const int pre = truncatedWithin ((double) params.v[2] * 0.001 * sr, 0, preSize - 2);
    const double wet = (double) params.v[6] / 100.0 * 1.2;
    const double width = (double) params.v[5] / 100.0;
    const double depth = modulationDepth * sr;

    // The modulation sines: each oscillator's phase is the state; within the block
    // its sine and cosine advance by rotation instead of a sin call per sample.
    double step[lineCount], s[lineCount], c[lineCount], stepSin[lineCount], stepCos[lineCount];
    for (int k = 0; k < lineCount; ++k)
    {
        step[k] = twoPi * modulationHz * (0.8 + 0.05 * k) / sr;
        stepSin[k] = std::sin (step[k]);
        stepCos[k] = std::cos (step[k]);
        s[k] = std::sin (phase[k]);
        c[k] = std::cos (phase[k]);
    }

    float* pd = preDelay.data.data();
    int pdIndex = preDelay.index;
    double low = lowCut;
    int write = lineWrite;
    int written = lineWritten;

    for (int i = 0; i < n; ++i)
    {
        // Pre-delay, then the low cut.
        pd[pdIndex] = (left[i] + right[i]) * 0.5f;
        // The input is already stored, so a pre-delay of 0 reads the current sample.
        int readIndex = pdIndex - pre;
        if (readIndex < 0)
            readIndex += preSize;
        if (++pdIndex == preSize)
            pdIndex = 0;
        const double read = pd[readIndex];
        low = flushTiny (low + (read - low) * lc);
        double x = read - low;

        for (auto& d : diffusers)
        {
            // The slot about to be overwritten holds the oldest value, so the buffer's size is the
            // delay itself. The feedback and feedforward gains match, which makes the stage
            // all-pass.
            const double delayed = d.data[(size_t) d.index];
            const double w = x + diffuserGain * delayed;
            d.data[(size_t) d.index] = (float) w;
            x = delayed - diffuserGain * w;
            if (++d.index == (int) d.data.size())
                d.index = 0;
        }
        const double diffused = x * 0.35;

        double y[lineCount];
        for (int k = 0; k < lineCount; ++k)
        {
            smoothedLength[k] += (target[k] - smoothedLength[k]) * lengthGlide;

            // Kept aside because the cosine update still needs the old sine.
            const double ns = s[k] * stepCos[k] + c[k] * stepSin[k];
            c[k] = c[k] * stepCos[k] - s[k] * stepSin[k];
            s[k] = ns;

            const double swing = (k & 1) ? depth * s[k] : -depth * s[k];
            const double sample = LineRead (write, smoothedLength[k] + swing, lineSize, written).from (lines[k].data());
            // The low-pass sits inside the loop, so high frequencies lose a little more on every
            // pass.
            damping[k] = flushTiny (damping[k] + (sample - damping[k]) * h);
            y[k] = gain[k] * damping[k];
        }

        // Tapped before the transform overwrites y. With width 1, left gets a (even lines) and
        // right gets b (odd lines); with width 0 both get their average.
        const double a = (y[0] - y[2] + y[4] - y[6]) * 0.5;
        const double b = (y[1] - y[3] + y[5] - y[7]) * 0.5;
        const double mid = (a + b) * 0.5;
        const double side = (a - b) * 0.5 * width;

        hadamard8 (y);
        // Cancels the transform's gain, so the mixing keeps the energy and only gain and damping
        // make the tail decay.
        constexpr double norm = 0.35355339059327373; // 1 / sqrt 8
        // The diffused input enters lines 0, 2, 5, 7 positive and 1, 3, 4, 6 negative.
        constexpr double sign[lineCount] = { 1, -1, 1, -1, -1, 1, -1, 1 };
        for (int k = 0; k < lineCount; ++k)
            lines[k][(size_t) write] = (float) flushTiny (y[k] * norm + sign[k] * diffused);
        if (++write == lineSize)
            write = 0;
        if (written < lineSize)
            ++written;

        left[i] = (float) (left[i] + (mid + side) * wet);
        right[i] = (float) (right[i] + (mid - side) * wet);
    }

    // The oscillators' phases move on by the block, wrapped at 2 pi.
    for (int k = 0; k < lineCount; ++k)
        phase[k] = std::fmod (phase[k] + step[k] * n, twoPi);

    lineWrite = write;
    lineWritten = written;
    preDelay.index = pdIndex;
    lowCut = low;
}
} // namespace QuorvelFx
