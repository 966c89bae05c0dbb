// Windowed-sinc resampling of a whole loop (see Stretch.h for threads).

#include "analysis/AbortFlag.h"
#include "analysis/AnalysisMath.h"
#include "analysis/Stretch.h"
#include "analysis/StretchResample.h"

#include <algorithm>
#include <cmath>

namespace QuorvelStretch
{
namespace
{
using QuorvelAnalysisMath::laneWidth;
using QuorvelAnalysisMath::pi;

constexpr int phaseCount = 512;    // kernel table rows between two input samples
constexpr int abortInterval = 2048; // output samples between two abort tests

double sinc (double x)
{
    if (std::abs (x) < 1.0e-9)
        return 1.0;
    const double pix = pi * x;
    return std::sin (pix) / pix;
}

// Kernel table: row r (0..512) holds h(k + 1 - e - r / 512) for k = 0..2e - 1,
// zero-padded to `stride` entries; `slopes` holds row r + 1 minus row r so
// that the phase interpolation is one multiply-add per tap.
struct KernelTable
{
    int taps = 0;
    int stride = 0;
    std::vector<float> rows;
    std::vector<float> slopes;

    KernelTable (double cutoff, double halfWidth, int tapsEachSide)
        : taps (2 * tapsEachSide),
          stride ((2 * tapsEachSide + laneWidth - 1) / laneWidth * laneWidth)
    {
        rows.assign ((size_t) (phaseCount + 1) * (size_t) stride, 0.0f);
        for (int r = 0; r <= phaseCount; ++r)
        {
            float* row = rows.data() + (size_t) r * (size_t) stride;
            for (int k = 0; k < taps; ++k)
            {
                const double u = (double) (k + 1 - tapsEachSide) - (double) r / phaseCount;
                const double window = std::abs (u) < halfWidth ? 0.5 * (1.0 + std::cos (pi * u / halfWidth)) : 0.0;
                row[k] = (float) (cutoff * sinc (cutoff * u) * window);
            }
        }
        slopes.assign ((size_t) phaseCount * (size_t) stride, 0.0f);
        for (size_t i = 0; i < slopes.size(); ++i)
            slopes[i] = rows[i + (size_t) stride] - rows[i];
    }
};

// Sum over k of kernel[k] * x[k], in single precision.
float dot (const float* kernel, const float* x, int stride)
{
    float partial[laneWidth] = {};
    for (int k = 0; k < stride; k += laneWidth)
        for (int lane = 0; lane < laneWidth; ++lane)
            partial[lane] += kernel[k + lane] * x[k + lane];

    return ((partial[0] + partial[1]) + (partial[2] + partial[3]))
         + ((partial[4] + partial[5]) + (partial[6] + partial[7]));
}

// `outputs` hold outFrames zeros on entry; an abort leaves the rest of them.
void resample (const float* const* inputs, size_t channelCount, int inFrames, float* const* outputs, int outFrames)
{
    if (channelCount == 0 || outFrames <= 0 || inFrames < 2)
        return;

    const double ratio = (double) inFrames / (double) outFrames;
    const double cutoff = std::min (1.0, 1.0 / ratio);  // of the input's band limit
    const double halfWidth = 16.0 / cutoff;              // input samples
    if (halfWidth > (double) (1 << 24))
        return; // a shrink by over a million: nothing of the input's band is left
    const int tapsEachSide = (int) std::ceil (halfWidth);
    const KernelTable table (cutoff, halfWidth, tapsEachSide);
    const int stride = table.stride;

    std::vector<float> kernel ((size_t) stride, 0.0f), wrapped ((size_t) stride, 0.0f);
    for (int j = 0; j < outFrames; ++j)
    {
        if (j % abortInterval == 0 && QuorvelAbort::requested())
            return;

        const double position = (double) j * ratio;
        const int base = std::min ((int) std::floor (position), inFrames - 1);
        const double fraction = position - (double) base;
        const int phase = std::min ((int) std::floor (fraction * phaseCount), phaseCount - 1);
        const float t = (float) (fraction * phaseCount - phase);

        // The kernel at this output's distance from each tap, its phase
        // interpolated between two table rows.
        const float* row = table.rows.data() + (size_t) phase * (size_t) stride;
        const float* slope = table.slopes.data() + (size_t) phase * (size_t) stride;
        for (int k = 0; k < stride; ++k)
            kernel[(size_t) k] = row[k] + t * slope[k];

        // Tap k reads input sample base - e + 1 + k. The input is a loop: the
        // taps before its start read its end and the taps after its end read
        // its start, so the result loops without a click at its seam.
        const long long first = (long long) base - tapsEachSide + 1;
        const bool inside = first >= 0 && first + stride <= inFrames;
        for (size_t ch = 0; ch < channelCount; ++ch)
        {
            const float* taps = wrapped.data();
            if (inside)
            {
                taps = inputs[ch] + first;
            }
            else
            {
                for (int k = 0; k < table.taps; ++k)
                {
                    const long long index = (first + k) % inFrames;
                    wrapped[(size_t) k] = inputs[ch][index < 0 ? index + inFrames : index];
                }
            }
            outputs[ch][j] = dot (kernel.data(), taps, stride);
        }
    }
}
} // namespace

void detail::resampleChannels (const float* const* in, int channelCount, int inFrames,
                               std::vector<std::vector<float>>& out, int outFrames)
{
    const size_t count = (size_t) std::max (channelCount, 0);
    out.resize (count);
    std::vector<float*> outputs;
    for (size_t ch = 0; ch < count; ++ch)
    {
        out[ch].assign ((size_t) std::max (outFrames, 0), 0.0f);
        outputs.push_back (out[ch].data());
    }
    resample (in, count, inFrames, outputs.data(), outFrames);
}

void detail::resampleChannels (const std::vector<std::vector<float>>& in, int inFrames,
                               std::vector<std::vector<float>>& out, int outFrames)
{
    std::vector<const float*> inputs;
    for (const auto& channel : in)
    {
        inFrames = (int) std::min<long long> (inFrames, (long long) channel.size());
        inputs.push_back (channel.data());
    }
    resampleChannels (inputs.data(), (int) inputs.size(), inFrames, out, outFrames);
}

void resampleSinc (const std::vector<float>& in, int inFrames, std::vector<float>& out, int outFrames)
{
    try
    {
        std::vector<std::vector<float>> result (1);
        result[0].swap (out);
        const float* input = in.data();
        detail::resampleChannels (&input, 1, (int) std::min<long long> (inFrames, (long long) in.size()),
                                  result, outFrames);
        out.swap (result[0]);
    }
    catch (...)
    {
        // Out of memory for an absurd size: the output stays silent.
        std::fill (out.begin(), out.end(), 0.0f);
    }
}
} // namespace QuorvelStretch
