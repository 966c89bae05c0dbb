/*
 * Reduces a sample to a root pitch class, a minor flag and a cents offset, and turns a detected
 * and a target key into a transposition. analyse mixes the channels into one buffer that both
 * detectors read. For a one-shot, monoPitch gathers several yin readings first, and chromaKey
 * takes over when they do not settle on a pitch. Findings travel through a Result whose valid flag
 * says whether the root may be used. keyShift touches no audio and works from such fields alone.
 */
#include "analysis/Key.h"

#include "analysis/AnalysisMath.h"

#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <cmath>

namespace QuorvelKey
{
namespace
{
constexpr double twoPi = 6.283185307179586476925286766559;
} // namespace

Result analyse (const float* const* channels, int channelCount, int frames,
                double sampleRate, bool oneShot)
{
    Result result;
    // The negated comparison also turns away a NaN rate, which a plain "less than 8000" test would
    // let through.
    if (channels == nullptr || channelCount <= 0 || frames < 4096
        || ! (sampleRate >= 8000.0) || ! std::isfinite (sampleRate))
        return result;
    for (int c = 0; c < channelCount; ++c)
        if (channels[c] == nullptr)
            return result;

    // Only the first 30 s are looked at.
    const int length = std::min (QuorvelAnalysisMath::truncToInt (30.0 * sampleRate), frames);
    std::vector<float> mono ((size_t) length, 0.0f);
    for (int i = 0; i < length; ++i)
    {
        float sum = 0.0f;
        for (int c = 0; c < channelCount; ++c)
            sum += channels[c][i];
        mono[(size_t) i] = sum / (float) channelCount;
    }

    if (oneShot && detail::monoPitch (mono, sampleRate, result))
        return result;

    result = Result();
    // The return value can be dropped because out.valid carries the same answer. A weak match
    // still leaves its root and confidence in the result, so callers must test valid first.
    detail::chromaKey (mono, sampleRate, result);
    return result;
}

double keyShift (int detectedRoot, bool detectedMinor, bool centsValid, double cents,
                 int targetRoot, bool targetMinor) noexcept
{
    // A major key's relative minor lies 9 semitones up.
    const auto minorRoot = [] (int root, bool minor)
    { return QuorvelAnalysisMath::wrapMod (minor ? root : root + 9, 12); };
    // Example: C major to G major compares relative minors 9 and 4. The difference of -5 wraps to
    // 7, and since 7 is above 6 the shift becomes -5, the shorter way round.
    const int d = QuorvelAnalysisMath::wrapMod (minorRoot (targetRoot, targetMinor) - minorRoot (detectedRoot, detectedMinor), 12);
    double shift = d <= 6 ? d : d - 12;
    // A sample measured 20 cents sharp gets 0.2 taken off, so -5 becomes -5.2. With the clamp the
    // full result can span -5.5 to +6.5 semitones.
    if (centsValid && std::isfinite (cents))
        shift -= std::clamp (cents, -50.0, 50.0) / 100.0;
    return shift;
}

namespace detail
{
bool yin (const std::vector<float>& mono, int start, int window, double rate,
          double& f0, double& aperiodicity)
{
    // Lags up to one period of 30 Hz, in samples.
    const int tauMax = QuorvelAnalysisMath::truncToInt (rate / 30.0);
    // The window must hold at least two of the longest lags: one part is the compared stretch, the
    // other the room to slide it.
    if (start < 0 || window <= 0 || tauMax < 1 || window - tauMax < tauMax
        || (long long) start + window > (long long) mono.size())
        return false;

    // Each lag compares the same number of sample pairs, so the sums can be weighed against each
    // other, and x[j + tau] stays inside the window even at tauMax.
    const int span = window - tauMax;
    const float* x = mono.data() + start;
    std::vector<double> d ((size_t) tauMax + 1, 0.0);
    for (int tau = 1; tau <= tauMax; ++tau)
    {
        const float* y = x + tau;
        // Four partial sums keep the double accumulation pipelined.
        double s0 = 0.0, s1 = 0.0, s2 = 0.0, s3 = 0.0;
        int j = 0;
        for (; j + 3 < span; j += 4)
        {
            const double e0 = (double) x[j] - (double) y[j];
            const double e1 = (double) x[j + 1] - (double) y[j + 1];
            const double e2 = (double) x[j + 2] - (double) y[j + 2];
            const double e3 = (double) x[j + 3] - (double) y[j + 3];
            s0 += e0 * e0;
            s1 += e1 * e1;
            s2 += e2 * e2;
            s3 += e3 * e3;
        }
        for (; j < span; ++j)
        {
            const double e = (double) x[j] - (double) y[j];
            s0 += e * e;
        }
        d[(size_t) tau] = (s0 + s1) + (s2 + s3);
    }

    // Cumulative mean normalised difference.
    std::vector<double> normalised ((size_t) tauMax + 1, 1.0);
    double running = 0.0;
    for (int tau = 1; tau <= tauMax; ++tau)
    {
        running += d[(size_t) tau];
        // Divides the difference by the mean of all differences up to this lag. Differences 4, 4,
        // 1 give 1 * 3 / 9 = 0.33 at lag 3. Silence stays at 1.0 and so reads as not periodic.
        normalised[(size_t) tau] = running > 1e-12 ? d[(size_t) tau] * tau / running : 1.0;
    }

    // Shortest lag of about 1 ms (1000 Hz).
    const int tauMin = std::max (2, QuorvelAnalysisMath::truncToInt (rate / 1000.0));
    if (tauMin >= tauMax)
        return false;

    int best = -1;
    // Takes the first dip under 0.15, not the deepest, because multiples of the true period match
    // just as well and would read octaves too low. The comparison with the next lag walks down to
    // the bottom of that dip.
    for (int tau = tauMin; tau <= tauMax - 1; ++tau)
    {
        if (normalised[(size_t) tau] < 0.15 && normalised[(size_t) tau] <= normalised[(size_t) tau + 1])
        {
            best = tau;
            break;
        }
    }
    // With no clear dip the lowest value wins, however poor. The aperiodicity handed back lets
    // monoPitch turn it down.
    if (best < 0)
    {
        best = tauMin;
        for (int tau = tauMin + 1; tau <= tauMax - 1; ++tau)
            if (normalised[(size_t) tau] < normalised[(size_t) best])
                best = tau;
    }
    // A minimum at the shortest lag may belong to a slope that continues outside the range, so it
    // is no reading. Passing this test also guarantees both neighbours used below.
    if (! (best > tauMin && best < tauMax))
        return false;

    const double a = d[(size_t) best - 1];
    const double b = d[(size_t) best];
    const double c = d[(size_t) best + 1];
    const double den = a - 2.0 * b + c;
    // Vertex of a parabola through the three differences, for a period between whole samples.
    // Values 4, 1, 2 give 0.5 * 2 / 4 = 0.25, so lag 100 at 44100 Hz reads 439.9 Hz instead of
    // 441.
    double shift = std::abs (den) > 1e-12 ? 0.5 * (a - c) / den : 0.0;
    shift = std::clamp (shift, -1.0, 1.0);

    f0 = rate / (best + shift);
    aperiodicity = normalised[(size_t) best];
    return true;
}

bool monoPitch (const std::vector<float>& mono, double rate, Result& out)
{
    const int window = rate > 50000.0 ? 8192 : 4096;
    if (mono.empty() || (long long) mono.size() < (long long) window + 64)
        return false;

    float peak = 0.0f;
    for (float x : mono)
        peak = std::max (peak, std::abs (x));
    if (peak < 1e-4f)
        return false;
    // The onset is the first sample to reach a tenth of the peak. The peak itself qualifies, so
    // the search stops inside the buffer.
    size_t onset = 0;
    while (onset < mono.size() && std::abs (mono[onset]) < 0.1f * peak)
        ++onset;

    // Windows from 30 ms to 600 ms after the onset, in seconds.
    static constexpr double offsets[] = { 0.03, 0.06, 0.1, 0.15, 0.25, 0.4, 0.6 };
    std::vector<double> pitches;
    double bestAperiodicity = 1.0;
    for (double offset : offsets)
    {
        // Computed in 64 bits and checked before the cast to int. A start inside the buffer whose
        // window runs past the end is refused by yin.
        const long long start = (long long) onset + QuorvelAnalysisMath::truncToInt (offset * rate);
        if (start > (long long) mono.size())
            continue;
        double f0 = 0.0, aperiodicity = 1.0;
        if (yin (mono, (int) start, window, rate, f0, aperiodicity)
            && aperiodicity < 0.2 && f0 > 28.0 && f0 < 1200.0)
        {
            pitches.push_back (f0);
            bestAperiodicity = std::min (bestAperiodicity, aperiodicity);
        }
    }
    if (pitches.size() < 2)
        return false;

    std::sort (pitches.begin(), pitches.end());
    const double median = pitches[pitches.size() / 2];
    std::vector<double> agreeing;
    // The median agrees with itself, so two entries mean one other window backs it. Pitches 110,
    // 110.4 and 220 have median 110.4; 220 is an octave off and drops out, and 110.4 is kept.
    for (double f : pitches)
        if (std::abs (12.0 * std::log2 (f / median)) < 0.5)
            agreeing.push_back (f);
    if (agreeing.size() < 2)
        return false;

    const double f = agreeing[agreeing.size() / 2];
    // MIDI scale, with A at 440 Hz as 69. 445 Hz gives 69.196: note 69, pitch class 9 and about
    // +19.6 cents.
    const double midi = 69.0 + 12.0 * std::log2 (f / 440.0);
    const long long note = QuorvelAnalysisMath::roundHalfAway (midi);
    out.root = QuorvelAnalysisMath::wrapMod (note, 12);
    out.cents = (midi - (double) note) * 100.0;
    out.valid = true;
    out.centsValid = true;
    out.minor = false;
    out.confidence = 1.0 - bestAperiodicity;
    return true;
}

double profileCorrelation (const double (&chroma)[12], const double (&profile)[12], int root)
{
    double meanChroma = 0.0, meanProfile = 0.0;
    for (int i = 0; i < 12; ++i)
    {
        meanChroma += chroma[i];
        meanProfile += profile[i];
    }
    meanChroma /= 12.0;
    meanProfile /= 12.0;

    double cross = 0.0, varChroma = 0.0, varProfile = 0.0;
    for (int i = 0; i < 12; ++i)
    {
        // Rotates the chroma instead of the profile: for root 9, profile[0] meets chroma[9] and
        // profile[3] meets chroma[0].
        const double c = chroma[QuorvelAnalysisMath::wrapMod ((long long) root + i, 12)] - meanChroma;
        const double p = profile[i] - meanProfile;
        cross += c * p;
        varChroma += c * c;
        varProfile += p * p;
    }
    // The small term keeps a flat chroma, whose variance is zero, at a score of 0 instead of
    // dividing by zero.
    return cross / std::sqrt (varProfile * varChroma + 1e-12);
}

bool chromaKey (const std::vector<float>& mono, double rate, Result& out)
{
    // Krumhansl-Kessler probe-tone profiles, from the tonic upwards in semitones.
    static constexpr double major[12] = { 6.35, 2.23, 3.48, 2.33, 4.38, 4.09, 2.52, 5.19, 2.39, 3.66, 2.29, 2.88 };
    static constexpr double minorP[12] = { 6.33, 2.68, 3.52, 5.38, 2.60, 3.53, 2.54, 4.75, 3.98, 2.69, 3.34, 3.17 };

    const int n = (int) std::min (mono.size(), (size_t) INT_MAX);
    if (n < 4096 || ! (rate >= 8000.0) || ! std::isfinite (rate))
        return false;

    constexpr int order = 14;
    constexpr int size = 1 << order; // 16384 points
    constexpr int hop = size / 2;
    constexpr int half = size / 2;
    // Input shorter than one transform still gets one zero-padded frame. For longer input, a tail
    // of less than one hop after the last full frame is not read.
    const int frameCount = std::max (0, (n - size) / hop) + 1;

    // Spectral bins of 30 Hz and 5 kHz.
    const int kMin = std::max (2, (int) std::ceil (491520.0 / rate));
    // The cap of 8190 keeps the right neighbour k + 1 within the 8192 magnitudes. It takes effect
    // at low rates: 8000 Hz would otherwise give 10240.
    const int kMax = std::min (8190, QuorvelAnalysisMath::truncToInt (81920000.0 / rate));

    std::vector<float> window ((size_t) size);
    // Hann window with period size. At a hop of half that length, overlapping windows add up to
    // one, so neighbouring frames weigh the samples they share evenly.
    for (int i = 0; i < size; ++i)
        window[(size_t) i] = (float) (0.5 * (1.0 - std::cos (twoPi * i / size)));

    // Frames loud enough to count, by their start sample.
    std::vector<int> starts;
    for (int frame = 0; frame < frameCount; ++frame)
    {
        const int t = frame * hop;
        const int available = std::max (0, std::min (size, n - t));
        double energy = 0.0;
        for (int i = 0; i < available; ++i)
            energy += (double) mono[(size_t) (t + i)] * (double) mono[(size_t) (t + i)];
        // addPeaks scales each spectrum by its own largest magnitude, so a nearly silent frame
        // would count as much as a loud one if it got in.
        if (energy >= 1e-6)
            starts.push_back (t);
    }

    double chroma[12] = {};
    const auto addPeaks = [&] (const std::vector<float>& magnitude)
    {
        float largest = 0.0f;
        for (int k = 0; k < half; ++k)
            largest = std::max (largest, magnitude[(size_t) k]);
        if (! (largest > 0.0f))
            return;

        for (int k = kMin; k <= kMax; ++k)
        {
            const float m = magnitude[(size_t) k];
            // The left test allows equality and the right one does not, so a plateau of equal bins
            // counts once, at its last bin.
            if (m < 0.03f * largest || m < magnitude[(size_t) k - 1] || ! (m > magnitude[(size_t) k + 1]))
                continue;

            // Peak frequency from a parabola through the log magnitudes.
            const double l = std::log (magnitude[(size_t) k - 1] + 1e-12);
            const double c = std::log (m + 1e-12);
            const double r = std::log (magnitude[(size_t) k + 1] + 1e-12);
            const double den = l - 2.0 * c + r;
            // Needed for low notes: at 44100 Hz a bin is about 2.7 Hz wide, while a semitone at 30
            // Hz is only about 1.8 Hz.
            double delta = std::abs (den) > 1e-12 ? 0.5 * (l - r) / den : 0.0;
            delta = std::clamp (delta, -0.5, 0.5);
            const double frequency = (k + delta) * rate / size;

            const long long note = QuorvelAnalysisMath::roundHalfAway (12.0 * std::log2 (frequency / 440.0) + 69.0);
            const int pitchClass = QuorvelAnalysisMath::wrapMod (note, 12);
            // High partials count half: they are mostly overtones.
            const double weight = frequency <= 2000.0 ? 1.0 : 0.5;
            // The square root lifts quiet peaks: one at 4 percent of the largest adds 0.2, or 0.1
            // above 2000 Hz.
            chroma[pitchClass] += std::sqrt ((double) m / (double) largest) * weight;
        }
    };

    // Two real frames share one complex transform: the first as the real
    // part, the second as the imaginary part, separated afterwards by the
    // transform's symmetry. This halves the transforms and gives the same
    // spectra, up to rounding, as one transform per frame.
    juce::dsp::FFT fft (order);
    std::vector<juce::dsp::Complex<float>> input ((size_t) size), spectrum ((size_t) size);
    std::vector<float> first ((size_t) half), second ((size_t) half);
    std::vector<float> re ((size_t) size), im ((size_t) size);
    // Windowed frame from start t, zero-padded past the end of the signal.
    const auto windowed = [&] (int t, std::vector<float>& frame)
    {
        const int available = t < 0 ? 0 : std::max (0, std::min (size, n - t));
        for (int i = 0; i < available; ++i)
            frame[(size_t) i] = mono[(size_t) (t + i)] * window[(size_t) i];
        // re and im are reused for each pair, so the rest must be cleared of the previous frame. A
        // start of -1 clears the whole frame.
        std::fill (frame.begin() + available, frame.end(), 0.0f);
    };

    for (size_t f = 0; f < starts.size(); f += 2)
    {
        const int a = starts[f];
        const int b = f + 1 < starts.size() ? starts[f + 1] : -1;
        windowed (a, re);
        windowed (b, im);
        for (int i = 0; i < size; ++i)
            input[(size_t) i] = { re[(size_t) i], im[(size_t) i] };
        fft.perform (input.data(), spectrum.data(), false);

        for (int k = 0; k < half; ++k)
        {
            const auto z = spectrum[(size_t) k];
            // The modulo maps bin 0 onto itself; without it the index would be one past the end.
            const auto mirror = spectrum[(size_t) ((size - k) % size)];
            // A = (Z[k] + conj Z[N-k]) / 2 and B = (Z[k] - conj Z[N-k]) / 2i.
            const float aRe = z.real() + mirror.real(), aIm = z.imag() - mirror.imag();
            // The division by i only turns the phase, so the magnitude below can leave it out.
            const float bRe = z.real() - mirror.real(), bIm = z.imag() + mirror.imag();
            first[(size_t) k] = 0.5f * std::sqrt (aRe * aRe + aIm * aIm);
            second[(size_t) k] = 0.5f * std::sqrt (bRe * bRe + bIm * bIm);
        }
        addPeaks (first);
        // An odd last frame has an empty partner. Its spectrum could hold rounding residue, which
        // addPeaks would scale up to full-size peaks.
        if (b >= 0)
            addPeaks (second);
    }

    double total = 0.0;
    for (double value : chroma)
        total += value;
    // No peak was counted. out is left untouched, so analyse returns the default Result.
    if (total < 1e-6)
        return false;

    double best = std::max (-2.0, profileCorrelation (chroma, major, 0));
    int bestRoot = 0;
    bool bestMinor = false;
    for (int root = 0; root < 12; ++root)
    {
        const double majorScore = profileCorrelation (chroma, major, root);
        // Strict comparisons keep the earlier candidate on a tie: the lower root, and major before
        // minor on the same root.
        if (majorScore > best)
        {
            best = majorScore;
            bestRoot = root;
            bestMinor = false;
        }
        const double minorScore = profileCorrelation (chroma, minorP, root);
        if (minorScore > best)
        {
            best = minorScore;
            bestRoot = root;
            bestMinor = true;
        }
    }

    out.valid = best >= 0.5;
    out.centsValid = false;
    out.root = bestRoot;
    out.minor = bestMinor;
    out.cents = 0.0;
    out.confidence = best;
    return out.valid;
}
} // namespace detail
} // namespace QuorvelKey
