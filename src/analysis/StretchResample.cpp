// Windowed-sinc resampling of a whole loop (see Stretch.h for threads).

#include "analysis/AbortFlag.h"
#include "analysis/Stretch.h"

#include <algorithm>
#include <cmath>

namespace QuorvelStretch
{
namespace
{
constexpr int phaseCount = 512;    // kernel table rows between two input samples
constexpr int abortInterval = 2048; // output samples between two abort tests
constexpr int laneWidth = 8;        // partial sums kept apart so the dot product vectorises

double sinc (double x)
{
    if (std::abs (x) < 1.0e-9)
        return 1.0;
    const double pix = M_PI * x;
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
                const double window = std::abs (u) < halfWidth ? 0.5 * (1.0 + std::cos (M_PI * u / halfWidth)) : 0.0;
                row[k] = (float) (cutoff * sinc (cutoff * u) * window);
            }
        }
        slopes.assign ((size_t) phaseCount * (size_t) stride, 0.0f);
        for (size_t i = 0; i < slopes.size(); ++i)
            slopes[i] = rows[i + (size_t) stride] - rows[i];
    }
};

// Sum over k of (row[k] + t * slope[k]) * x[k], in single precision.
float interpolatedDot (const float* row, const float* slope, float t, const float* x, int stride)
{
    float partial[laneWidth] = {};
    for (int k = 0; k < stride; k += laneWidth)
        for (int lane = 0; lane < laneWidth; ++lane)
            partial[lane] += (row[k + lane] + t * slope[k + lane]) * x[k + lane];

    return ((partial[0] + partial[1]) + (partial[2] + partial[3]))
         + ((partial[4] + partial[5]) + (partial[6] + partial[7]));
}

void resample (const std::vector<float>& in, int inFrames, std::vector<float>& out, int outFrames)
{
    out.assign ((size_t) std::max (outFrames, 0), 0.0f);
    inFrames = (int) std::min<long long> (inFrames, (long long) in.size());
    if (outFrames <= 0 || inFrames < 2)
        return;

    const double ratio = (double) inFrames / (double) outFrames;
    const double cutoff = std::min (1.0, 1.0 / ratio);  // of the input's band limit
    const double halfWidth = 16.0 / cutoff;              // input samples
    if (halfWidth > (double) (1 << 24))
        return; // a shrink by over a million: nothing of the input's band is left
    const int tapsEachSide = (int) std::ceil (halfWidth);
    const KernelTable kernel (cutoff, halfWidth, tapsEachSide);

    // The input is a loop: the taps before its start read its end and the taps
    // after its end read its start, so the result loops without a click at its
    // seam. padded[m] = in[(m - e) mod inFrames]; the zeros after it only meet
    // the table's zero padding.
    std::vector<float> padded ((size_t) inFrames + (size_t) kernel.stride + 1, 0.0f);
    const auto wrapped = [&] (long long m)
    {
        long long index = (m - tapsEachSide) % inFrames;
        return in[(size_t) (index < 0 ? index + inFrames : index)];
    };
    for (int m = 0; m < tapsEachSide; ++m)
        padded[(size_t) m] = wrapped (m);
    std::copy (in.begin(), in.begin() + inFrames, padded.begin() + tapsEachSide);
    for (long long m = (long long) inFrames + tapsEachSide; m < (long long) inFrames + kernel.taps; ++m)
        padded[(size_t) m] = wrapped (m);

    for (int j = 0; j < outFrames; ++j)
    {
        if (j % abortInterval == 0 && QuorvelAbort::requested())
            return;

        const double position = (double) j * ratio;
        const int base = std::min ((int) std::floor (position), inFrames - 1);
        const double fraction = position - (double) base;
        const int phase = std::min ((int) std::floor (fraction * phaseCount), phaseCount - 1);
        const float t = (float) (fraction * phaseCount - phase);

        // Tap k reads input sample base - e + 1 + k, which is padded[base + 1 + k].
        out[(size_t) j] = interpolatedDot (kernel.rows.data() + (size_t) phase * (size_t) kernel.stride,
                                           kernel.slopes.data() + (size_t) phase * (size_t) kernel.stride,
                                           t, padded.data() + base + 1, kernel.stride);
    }
}
} // namespace

void resampleSinc (const std::vector<float>& in, int inFrames, std::vector<float>& out, int outFrames)
{
    try
    {
        resample (in, inFrames, out, outFrames);
    }
    catch (...)
    {
        // Out of memory for an absurd size: the output stays silent.
        std::fill (out.begin(), out.end(), 0.0f);
    }
}
} // namespace QuorvelStretch
