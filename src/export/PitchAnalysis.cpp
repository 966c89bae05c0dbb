/*
 * Turns stretches of samples into MIDI pitches by two independent routes. The single-pitch route
 * stays in the time domain: it compares a window with delayed copies of itself and converts the
 * best lag to a note. The chord route sums magnitude spectra of overlapping frames, then
 * repeatedly picks the note with the strongest harmonics and weakens them before the next pick.
 * Both return a marker value or an empty list when the input is too short or the rate is unusable,
 * so callers must check before using a result.
 */
#include "export/PitchAnalysis.h"

#include "analysis/AnalysisMath.h"

#include <algorithm>
#include <cmath>

namespace QuorvelMidiTx
{
namespace
{
using QuorvelAnalysisMath::pi;

// Must stay a multiple of 8, because the difference loop in yin advances eight samples at a time.
constexpr int yinWindow = 512;
// Must stay a power of two, or fft returns the frame untransformed.
constexpr int chordFrame = 8192;
constexpr int chordHop = 2048;
constexpr int chordFramesMax = 6;
constexpr int chordBins = chordFrame / 2; // bins 0..4096
constexpr int lowestCandidate = 33, highestCandidate = 96;
constexpr int harmonics = 10;

/** The largest summed magnitude at a frequency: its nearest bin and one either
    side, among bins 1..4096. */
float peakAt (const std::vector<float>& spectrum, double hz, double binWidth) noexcept
{
    // At 44100 Hz a bin is about 5.38 Hz wide, so 440 Hz falls at 81.7 and bins 81 to 83 are
    // searched.
    const long centre = std::lround (hz / binWidth);
    float best = 0.0f;
    for (long b = centre - 1; b <= centre + 1; ++b)
        if (b >= 1 && b <= chordBins)
            best = std::max (best, spectrum[(size_t) b]);
    return best;
}

double candidateHz (int note) noexcept
{
    return 440.0 * std::exp2 ((note - 69) / 12.0);
}
} // namespace

void fft (std::vector<std::complex<float>>& data) noexcept
{
    const size_t n = data.size();
    if (n < 2 || (n & (n - 1)) != 0)
        return;

    // Reorders the data by bit-reversed index, as the in-place butterflies below require; j counts
    // in reversed bits, so for n = 8, i = 1 pairs with j = 4. Swapping only when i < j keeps a
    // pair from being swapped back.
    for (size_t i = 1, j = 0; i < n; ++i)
    {
        size_t bit = n >> 1;
        for (; (j & bit) != 0; bit >>= 1)
            j ^= bit;
        j |= bit;
        if (i < j)
            std::swap (data[i], data[j]);
    }

    for (size_t length = 2; length <= n; length <<= 1)
    {
        const size_t half = length / 2;
        for (size_t k = 0; k < half; ++k)
        {
            // Each twiddle straight from sine and cosine: no error builds up
            // along a stage, as a recurrence would let it.
            const double angle = -2.0 * pi * (double) k / (double) length;
            const std::complex<float> w ((float) std::cos (angle), (float) std::sin (angle));
            for (size_t block = 0; block < n; block += length)
            {
                auto& u = data[block + k];
                auto& v = data[block + k + half];
                const auto t = w * v;
                v = u - t;
                u = u + t;
            }
        }
    }
}

std::pair<double, double> yin (const std::vector<float>& samples, double sampleRate, int64_t start)
{
    const std::pair<double, double> unvoiced { -1.0, 1.0 };
    if (! (sampleRate > 0.0) || ! std::isfinite (sampleRate) || start < 0)
        return unvoiced;

    // For input at 11025 Hz the lags run from 7 to 344.
    const int maxLag = QuorvelAnalysisMath::truncToInt (sampleRate / 32.0);
    const int minLag = std::max (QuorvelAnalysisMath::truncToInt (sampleRate / 1500.0), 2);
    if (minLag > maxLag)
        return unvoiced;
    // The longest lag measured is maxLag + 1, which reads up to sample start + maxLag + 512.
    if (start + (int64_t) maxLag + yinWindow + 2 >= (int64_t) samples.size())
        return unvoiced;

    const float* x = samples.data() + start;
    double energy = 0.0;
    for (int k = 0; k < yinWindow; ++k)
        energy += (double) x[k] * x[k];
    // Equals a mean square of 1e-8 over 512 samples, an RMS of 0.0001.
    if (energy < 5.12e-6)
        return unvoiced;

    // Difference function for lags 1..maxLag + 1 and its cumulative mean
    // normalisation; index 0 is 1 by definition.
    std::vector<double> d ((size_t) maxLag + 2, 1.0);
    double running = 0.0;
    for (int tau = 1; tau <= maxLag + 1; ++tau)
    {
        // Eight running sums, so the compiler can keep them in vector lanes.
        const float* y = x + tau;
        float partial[8] = {};
        for (int k = 0; k < yinWindow; k += 8)
            for (int j = 0; j < 8; ++j)
            {
                const float diff = x[k + j] - y[k + j];
                partial[j] += diff * diff;
            }
        const float sum = ((partial[0] + partial[1]) + (partial[2] + partial[3]))
                        + ((partial[4] + partial[5]) + (partial[6] + partial[7]));
        running += sum;
        // Divides by the mean difference of all lags so far, so small lags do not look periodic
        // merely for being small. A constant signal has no differences and gets 1, which is no
        // dip.
        d[(size_t) tau] = running > 0.0 ? (double) sum * tau / running : 1.0;
    }

    int lag = -1;
    bool refine = true;
    for (int tau = minLag; tau <= maxLag; ++tau)
    {
        // Takes the first dip under the threshold and follows it to its bottom; the deepest dip
        // overall could lie at a multiple of the period and give a pitch octaves too low.
        if (d[(size_t) tau] < 0.15)
        {
            int k = tau;
            while (k < maxLag && d[(size_t) k] > d[(size_t) k + 1])
                ++k;
            lag = k;
            refine = k < maxLag;
            break;
        }
    }
    if (lag < 0)
    {
        // With no clear dip the smallest value wins, and its high aperiodicity lets the caller
        // reject the pitch.
        lag = minLag;
        for (int tau = minLag + 1; tau <= maxLag; ++tau)
            if (d[(size_t) tau] < d[(size_t) lag])
                lag = tau;
    }

    double refined = lag;
    if (refine && lag > minLag && lag < maxLag)
    {
        // Fits a parabola through three points: 0.3, 0.1, 0.2 moves the lag by 0.5 * 0.1 / 0.3,
        // about 0.17, towards the lower neighbour.
        const double a = d[(size_t) lag - 1], b = d[(size_t) lag], e = d[(size_t) lag + 1];
        const double den = a - 2.0 * b + e;
        if (std::abs (den) > 1.0e-12)
            refined = lag + 0.5 * (a - e) / den;
    }
    if (! (refined > 0.0))
        return unvoiced;

    return { 69.0 + 12.0 * std::log2 (sampleRate / refined / 440.0), d[(size_t) lag] };
}

std::vector<int> chordPitches (const std::vector<float>& samples, double sampleRate, int64_t start, int64_t end,
                               int maxCount)
{
    const int64_t size = (int64_t) samples.size();
    const int64_t s = std::max<int64_t> (start, 0);
    if (s + chordFrame > size || maxCount <= 0 || ! (sampleRate > 0.0) || ! std::isfinite (sampleRate))
        return {};

    std::vector<float> window ((size_t) chordFrame);
    for (int i = 0; i < chordFrame; ++i)
        window[(size_t) i] = (float) (0.5 - 0.5 * std::cos (2.0 * pi * i / (chordFrame - 1)));

    std::vector<float> spectrum ((size_t) chordBins + 1, 0.0f);
    std::vector<std::complex<float>> frame ((size_t) chordFrame);
    for (int taken = 0; taken < chordFramesMax; ++taken)
    {
        const int64_t at = s + (int64_t) taken * chordHop;
        // The first frame may run past `end`; only later frames must finish by it.
        if (taken > 0 && (at + chordFrame > end || at + chordFrame > size))
            break;
        for (int i = 0; i < chordFrame; ++i)
            frame[(size_t) i] = { samples[(size_t) (at + i)] * window[(size_t) i], 0.0f };
        fft (frame);
        for (int b = 0; b <= chordBins; ++b)
            spectrum[(size_t) b] += std::abs (frame[(size_t) b]);
    }

    const double binWidth = sampleRate / chordFrame;
    const double top = 0.45 * sampleRate;
    std::vector<int> picked;
    double reference = -1.0;
    for (int round = 0; round < maxCount; ++round)
    {
        int winner = -1;
        double best = 0.0;
        for (int m = lowestCandidate; m <= highestCandidate; ++m)
        {
            const double f0 = candidateHz (m);
            double salience = 0.0;
            for (int h = 1; h <= harmonics && h * f0 <= top; ++h)
                salience += peakAt (spectrum, h * f0, binWidth) / std::pow ((double) h, 0.6);
            // A silent spectrum has no winner: every salience is 0.
            const bool eligible = peakAt (spectrum, f0, binWidth) >= 0.08 * salience;
            // Without the fundamental test, a note an octave below a sounding one could win on its
            // even partials alone. On a tie the lower note stays.
            if (eligible && salience > best)
            {
                winner = m;
                best = salience;
            }
        }
        if (winner < 0)
            break;
        // The first pick sets the scale: with a salience of 10, later rounds stop once their best
        // falls below 4.
        if (reference < 0.0)
            reference = best;
        else if (best < 0.4 * reference)
            break;

        picked.push_back (winner);
        // Its partials step back so they cannot win again.
        const double f0 = candidateHz (winner);
        // Weakening rather than clearing leaves something of partials shared with other chord
        // notes.
        for (int h = 1; h <= harmonics; ++h)
        {
            const long centre = std::lround (h * f0 / binWidth);
            for (long b = centre - 2; b <= centre + 2; ++b)
                if (b >= 1 && b <= chordBins)
                    spectrum[(size_t) b] *= 0.15f;
        }
    }

    // The same note can still win twice, so duplicates are removed, which needs sorted input; the
    // result may then hold fewer notes than rounds won.
    std::sort (picked.begin(), picked.end());
    picked.erase (std::unique (picked.begin(), picked.end()), picked.end());
    return picked;
}
} // namespace QuorvelMidiTx
