#include "export/Transcription.h"

#include "analysis/AnalysisMath.h"
#include "export/PitchAnalysis.h"

#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>

// Units: sample positions are ints in the input's rate sr; frames are 128-sample
// hops (frame k is centred on sample 128 k); times of notes are seconds.

namespace QuorvelMidiTx
{
namespace
{
using QuorvelAnalysisMath::pi;
using QuorvelAnalysisMath::truncToInt;

constexpr int hop = 128;
constexpr int frameSize = 1024;
constexpr int frameOrder = 10;
constexpr int halfFrame = frameSize / 2;
constexpr int shortestInput = 2048;
constexpr int decimation = 4;
constexpr int yinHop = 192;      // decimated samples between pitch windows
constexpr int yinHalfWindow = 256;
constexpr double gateRatio = 0.003981071; // -48 dB under the loudest frame

int roundToInt (double x) noexcept
{
    return (int) QuorvelAnalysisMath::roundHalfAway (x);
}

/** Level, onset strength and brightness of every 1024-sample frame, hop 128. */
struct FrameFeatures
{
    std::vector<float> rms, flux, centroid;
    int count = 0; // NF
    int last = 0;  // t = NF - 1
};

/** ln (y) for y >= 1, to a few float ulps, in a form the compiler vectorises:
    the exponent from the bits, the mantissa brought into [0.707, 1.414) and its
    logarithm from the atanh series 2 (s + s^3/3 + ... + s^9/9), s = (m - 1)/(m + 1). */
inline float logAtLeastOne (float y) noexcept
{
    uint32_t bits;
    std::memcpy (&bits, &y, sizeof bits);
    float exponent = (float) ((int) (bits >> 23) - 127);
    const uint32_t mantissaBits = (bits & 0x007FFFFFu) | 0x3F800000u;
    float m;
    std::memcpy (&m, &mantissaBits, sizeof m);
    const bool high = m > 1.41421356f;
    m = high ? m * 0.5f : m;
    exponent = high ? exponent + 1.0f : exponent;
    const float s = (m - 1.0f) / (m + 1.0f);
    const float s2 = s * s;
    const float series = s * (2.0f + s2 * (2.0f / 3.0f + s2 * (2.0f / 5.0f + s2 * (2.0f / 7.0f + s2 * (2.0f / 9.0f)))));
    return series + exponent * 0.693147181f;
}

FrameFeatures measureFrames (const std::vector<float>& x, double sr)
{
    const int n = (int) x.size();
    FrameFeatures f;
    f.count = n / hop + 1;
    f.last = f.count - 1;
    f.rms.assign ((size_t) f.count, 0.0f);
    f.flux.assign ((size_t) f.count, 0.0f);
    f.centroid.assign ((size_t) f.count, 0.0f);

    std::vector<float> window ((size_t) frameSize);
    for (int i = 0; i < frameSize; ++i)
        window[(size_t) i] = (float) (0.5 - 0.5 * std::cos (2.0 * pi * i / (frameSize - 1)));

    // The engine's FFTW-backed real transform, in place on the first 1024 values
    // (it writes 1026); one plan for the whole input.
    const juce::dsp::FFT transform (frameOrder);
    std::vector<float> data ((size_t) frameSize * 2);
    std::vector<float> magnitude ((size_t) halfFrame + 1, 0.0f);
    std::vector<float> level ((size_t) halfFrame + 1, 0.0f), logPrevious ((size_t) halfFrame + 1, 0.0f);
    std::vector<float> binHz ((size_t) halfFrame + 1);
    for (int b = 0; b <= halfFrame; ++b)
        binHz[(size_t) b] = (float) (b * sr / frameSize);

    for (int k = 0; k < f.count; ++k)
    {
        const int first = k * hop - halfFrame;
        float* d = data.data();
        float squares[8] = {}; // eight running sums the compiler keeps in vector lanes
        if (first >= 0 && first + frameSize <= n)
        {
            const float* source = x.data() + first;
            for (int i = 0; i < frameSize; i += 8)
                for (int j = 0; j < 8; ++j)
                {
                    const float v = source[i + j];
                    squares[j] += v * v;
                    d[i + j] = v * window[(size_t) (i + j)];
                }
        }
        else
        {
            for (int i = 0; i < frameSize; ++i)
            {
                const int at = first + i;
                const float v = (at >= 0 && at < n) ? x[(size_t) at] : 0.0f;
                squares[i & 7] += v * v;
                d[i] = v * window[(size_t) i];
            }
        }
        double sumSquares = 0.0;
        for (float part : squares)
            sumSquares += part;
        f.rms[(size_t) k] = (float) std::sqrt (sumSquares / frameSize);

        transform.performRealOnlyForwardTransform (d, true);

        for (int b = 1; b <= halfFrame; ++b)
        {
            const float re = d[2 * b], im = d[2 * b + 1];
            magnitude[(size_t) b] = std::sqrt (re * re + im * im);
        }
        for (int b = 1; b <= halfFrame; ++b)
            level[(size_t) b] = logAtLeastOne (1.0f + 100.0f * magnitude[(size_t) b]);

        float flux = 0.0f, weighted = 0.0f, total = 0.0f;
        for (int b = 1; b <= halfFrame; ++b)
        {
            const float before = std::max (std::max (logPrevious[(size_t) b - 1], logPrevious[(size_t) b]),
                                           logPrevious[(size_t) std::min (b + 1, halfFrame)]);
            flux += std::max (0.0f, level[(size_t) b] - before);
            weighted += binHz[(size_t) b] * magnitude[(size_t) b];
            total += magnitude[(size_t) b];
        }
        f.flux[(size_t) k] = flux;
        f.centroid[(size_t) k] = total > 0.0f ? weighted / total : 0.0f;
        std::swap (level, logPrevious); // bin 0 of both stays 0
    }
    return f;
}

float largestIn (const std::vector<float>& values, int from, int to) noexcept // [from, to]
{
    float best = 0.0f;
    for (int i = std::max (from, 0); i <= to && i < (int) values.size(); ++i)
        best = std::max (best, values[(size_t) i]);
    return best;
}

float largestAbs (const std::vector<float>& x, int from, int to) noexcept // [from, to)
{
    float best = 0.0f;
    for (int i = std::max (from, 0); i < to && i < (int) x.size(); ++i)
        best = std::max (best, std::abs (x[(size_t) i]));
    return best;
}

/** The rules that depend on the category and the rate. */
struct Settings
{
    bool drum = false;
    int spacing = 0;       // W: minimum spacing of attacks, samples
    int spacingFrames = 0; // ceil (W / 128)
    int block = 1;         // 1 ms, samples
};

/** Drum method: the first loudest sample within 30 ms of the frame, moved back in
    1-ms blocks while the block before it still holds a tenth of that peak. */
int drumAttack (const std::vector<float>& x, double sr, int j, const Settings& settings) noexcept
{
    const int n = (int) x.size();
    const int reach = truncToInt (0.03 * sr);
    const int lo = std::max (hop * j - reach, 0);
    const int hi = std::min (hop * j + reach, n - 1);
    if (lo > hi)
        return hop * j;

    int p = lo;
    float peak = 0.0f;
    for (int i = lo; i <= hi; ++i)
        if (std::abs (x[(size_t) i]) > peak)
        {
            peak = std::abs (x[(size_t) i]);
            p = i;
        }
    if (! (peak > 0.0f))
        return hop * j;

    while (p - settings.block >= lo && largestAbs (x, p - settings.block, p) >= 0.1f * peak)
        p -= settings.block;
    return p;
}

/** Attacks of the candidate frames (step by step: flux peaks that stand out of
    their neighbourhood, are loud enough and not an echo of a louder past). */
std::vector<int> detectAttacks (const std::vector<float>& x, double sr, FrameFeatures& f, float gate,
                                const Settings& settings)
{
    const int n = (int) x.size();
    const int t = f.last;
    auto& flux = f.flux;
    const auto& rms = f.rms;

    // Frames that run past the input's end are no onset.
    for (int k = 0; k < f.count; ++k)
        if ((long long) hop * k + halfFrame > n)
            flux[(size_t) k] = 0.0f;

    // Scale by the 99th percentile of the positive flux, capped at 1.5. With no
    // positive flux at all there is nothing to scale.
    std::vector<float> positive;
    for (float v : flux)
        if (v > 0.0f)
            positive.push_back (v);
    if (! positive.empty())
    {
        const auto index = (size_t) truncToInt ((double) (positive.size() - 1) * 0.99);
        std::nth_element (positive.begin(), positive.begin() + (long) index, positive.end());
        const float scale = positive[index];
        if (scale > 0.0f)
            for (auto& v : flux)
                v = std::min (v / scale, 1.5f);
    }

    std::vector<int> kept;
    if (t <= 0)
        return kept;

    int lastCandidate = -settings.spacingFrames;
    const int walkReach = truncToInt (0.2 * sr / hop);
    const int melodicGap = truncToInt (0.08 * sr);
    const int searchLength = truncToInt (0.25 * sr);

    for (int j = 0; j < t; ++j)
    {
        const float v = flux[(size_t) j];
        if (v < 0.03f)
            continue;
        if (largestIn (flux, j - 3, std::min (j + 3, t)) > v)
            continue;
        {
            const int from = std::max (j - 12, 0), to = std::min (j + 3, t);
            double sum = 0.0;
            for (int i = from; i <= to; ++i)
                sum += flux[(size_t) i];
            if (v < sum / (to - from + 1) + 0.05)
                continue;
        }
        const float ahead = largestIn (rms, j, std::min (j + 4, t));
        if (ahead < 4.0f * gate)
            continue;
        if (j >= 9 && 1.25f * largestIn (rms, std::max (j - 16, 0), j - 9) > ahead)
            continue;
        if (j - lastCandidate < settings.spacingFrames)
            continue;
        lastCandidate = j;

        if (! settings.drum)
        {
            // A melodic note may swell: walk back over the rise, and when the level
            // there is well under the peak frame's, take the first millisecond that
            // reaches 6 % of the loudest sample that follows.
            int a = j;
            const float floor = std::max (0.05f * rms[(size_t) j], gate);
            while (a > std::max (j - walkReach, 0) && rms[(size_t) a - 1] <= 1.02f * rms[(size_t) a]
                   && rms[(size_t) a - 1] >= floor)
                --a;

            if (a < j && rms[(size_t) a] < 0.7f * rms[(size_t) j])
            {
                const int s = std::max (hop * a - halfFrame, 0);
                const int e = std::min (hop * a + searchLength, n);
                const float threshold = 0.06f * largestAbs (x, s, e);
                int attack = hop * a;
                for (int b = s; b + settings.block <= e; b += settings.block)
                    if (largestAbs (x, b, b + settings.block) >= threshold)
                    {
                        attack = b;
                        break;
                    }
                if (! kept.empty() && attack - kept.back() < melodicGap)
                    continue;
                kept.push_back (attack);
                continue;
            }
        }

        const int attack = drumAttack (x, sr, j, settings);
        if (! kept.empty() && attack - kept.back() < settings.spacing)
            continue;
        kept.push_back (attack);
    }
    return kept;
}

/** The known hit times first, then the detected attacks not within 40 ms of an
    entry; sorted and without duplicates. */
std::vector<int> attackList (const std::vector<int>& detected, const std::vector<double>& hitTimes, double sr, int n)
{
    std::vector<int> list;
    if (hitTimes.empty())
    {
        list = detected;
    }
    else
    {
        for (double h : hitTimes)
        {
            // Times that are not numbers or lie outside the input are dropped.
            if (! std::isfinite (h))
                continue;
            const double at = std::round (h * sr);
            if (at >= 0.0 && at < (double) n)
                list.push_back ((int) at);
        }
        const int near = truncToInt (0.04 * sr);
        for (int a : detected)
        {
            const bool close = std::any_of (list.begin(), list.end(), [&] (int b) { return std::abs (a - b) < near; });
            if (! close)
                list.push_back (a);
        }
    }
    std::sort (list.begin(), list.end());
    list.erase (std::unique (list.begin(), list.end()), list.end());
    return list;
}

struct Seg
{
    int start = 0, end = 0; // samples
    double level = -100.0;  // dB of the segment's loudest early frame
    int firstFrame = 0;     // q: the frame of the attack
};

std::vector<Seg> segmentsOf (const std::vector<int>& attacks, const FrameFeatures& f, double sr, int n, float gate,
                             bool drum)
{
    const auto& rms = f.rms;
    const int early = truncToInt (0.06 * sr / hop) + 1;
    const float ratio = (float) std::pow (10.0, drum ? -1.25 : -1.75);
    const int shortest = truncToInt (0.015 * sr);

    std::vector<Seg> segments;
    for (size_t i = 0; i < attacks.size(); ++i)
    {
        const int a = attacks[i];
        const int bound = i + 1 < attacks.size() ? attacks[i + 1] : n;
        const int q = a / hop;
        const int qEnd = std::min (q + early, f.count);
        float loudest = -1.0f;
        int c = q;
        for (int k = q; k < qEnd; ++k)
            if (rms[(size_t) k] > loudest)
            {
                loudest = rms[(size_t) k];
                c = k;
            }
        if (loudest < gate)
            continue;

        const float releaseLevel = ratio * loudest;
        int release = bound;
        for (int k = c + 1; k <= f.last && (long long) hop * k < bound; ++k)
            if (rms[(size_t) k] < releaseLevel && (k == f.last || rms[(size_t) k + 1] < releaseLevel))
            {
                release = hop * k;
                break;
            }

        Seg seg;
        seg.start = a;
        seg.end = std::min (std::max (a + shortest, release), bound);
        seg.level = loudest > 0.0f ? std::max (20.0 * std::log10 ((double) loudest), -100.0) : -100.0;
        seg.firstFrame = q;
        segments.push_back (seg);
    }
    return segments;
}

int velocityOf (double level, double loudest) noexcept
{
    const double v = juce::jlimit (0.0, 1.0, (level - loudest + 30.0) / 30.0);
    return std::min (roundToInt (v * 107.0 + 20.0), 127);
}

int drumNote (int category, const Seg& seg, const FrameFeatures& f, double sr) noexcept
{
    switch (category)
    {
        case 0: return 36;
        case 1: return 39;
        case 2: return 42;
        case 3: return 60;
        case 4: return 61;
        case 10: return 38;
        case 11: return 46;
        case 12: return 70;
        default: break;
    }
    // Top loop: the brightness of its first 40 ms picks kick, snare or hat.
    const int q = seg.firstFrame;
    const int qEnd = std::min (q + truncToInt (0.04 * sr / hop) + 1, f.count);
    double sum = 0.0;
    for (int k = q; k < qEnd; ++k)
        sum += f.centroid[(size_t) k];
    const double centroid = qEnd > q ? sum / (qEnd - q) : 0.0;
    if (centroid < 300.0)
        return 36;
    if (centroid < 2500.0)
        return 38;
    return (double) (seg.end - seg.start) / sr > 0.15 ? 46 : 42;
}

/** The 65-tap windowed-sinc low-pass and decimation by 4, to sr / 4. */
std::vector<float> decimate (const std::vector<float>& x)
{
    constexpr int taps = 65, centre = 32;
    double h[taps];
    double sum = 0.0;
    for (int j = 0; j < taps; ++j)
    {
        const int m = j - centre;
        const double sinc = m == 0 ? 0.225 : std::sin (0.225 * pi * m) / (pi * m);
        const double blackman = 0.42 - 0.5 * std::cos (2.0 * pi * j / 64.0) + 0.08 * std::cos (4.0 * pi * j / 64.0);
        h[j] = sinc * blackman;
        sum += h[j];
    }
    float coefficients[taps];
    for (int j = 0; j < taps; ++j)
        coefficients[j] = (float) (h[j] / sum);

    const int n = (int) x.size();
    std::vector<float> y ((size_t) (n / decimation));
    for (int k = 0; k < (int) y.size(); ++k)
    {
        const int first = decimation * k - centre;
        float acc = 0.0f;
        if (first >= 0 && first + taps <= n)
        {
            const float* p = x.data() + first;
            for (int j = 0; j < taps; ++j)
                acc += p[j] * coefficients[j];
        }
        else
        {
            for (int j = 0; j < taps; ++j)
            {
                const int at = first + j;
                if (at >= 0 && at < n)
                    acc += x[(size_t) at] * coefficients[j];
            }
        }
        y[(size_t) k] = acc;
    }
    return y;
}

struct PitchFrame // F
{
    double time = 0.0;  // seconds
    double pitch = 0.0; // MIDI
};

struct PitchRun // G
{
    double start = 0.0, end = 0.0;
    int note = 0;
};

/** The pitch frames of one melodic segment, and how many windows were analysed. */
std::vector<PitchFrame> trackPitch (const std::vector<float>& decimated, double d, double start, double end,
                                    int& windows)
{
    std::vector<PitchFrame> frames;
    windows = 0;
    const double duration = end - start;
    const double offset = std::min (duration / 4.0, 0.025);
    const int64_t c0 = (int64_t) ((start + offset) * d);
    if (end - 0.005 > (double) c0 / d)
    {
        for (int64_t c = c0; (double) c / d < end - 0.005; c += yinHop)
        {
            ++windows;
            const auto [pitch, aperiodicity] = yin (decimated, d, c - yinHalfWindow);
            if (pitch > 0.0 && aperiodicity < 0.25)
                frames.push_back ({ (double) c / d, pitch });
        }
    }
    else
    {
        // Too short for a window past the onset: one window from the start.
        windows = 1;
        const auto [pitch, aperiodicity] = yin (decimated, d, (int64_t) (d * start));
        if (pitch > 0.0 && aperiodicity < 0.3)
            frames.push_back ({ start, pitch });
    }
    return frames;
}

/** Runs of one note over the median-smoothed frames, with blips under 60 ms
    absorbed into the run before them. */
std::vector<PitchRun> runsOf (const std::vector<PitchFrame>& frames)
{
    constexpr double shortestRun = 0.06;
    const int count = (int) frames.size();
    std::vector<int> notes ((size_t) count);
    std::vector<double> window;
    for (int k = 0; k < count; ++k)
    {
        window.clear();
        for (int i = std::max (k - 2, 0); i <= std::min (k + 2, count - 1); ++i)
            window.push_back (frames[(size_t) i].pitch);
        std::sort (window.begin(), window.end());
        notes[(size_t) k] = juce::jlimit (0, 127, roundToInt (window[window.size() / 2]));
    }

    std::vector<PitchRun> runs;
    for (int k = 0; k < count; ++k)
    {
        if (! runs.empty() && runs.back().note == notes[(size_t) k])
            runs.back().end = frames[(size_t) k].time;
        else
            runs.push_back ({ frames[(size_t) k].time, frames[(size_t) k].time, notes[(size_t) k] });
    }

    std::vector<PitchRun> merged;
    for (const auto& run : runs)
    {
        if (! merged.empty() && (run.end - run.start < shortestRun || run.note == merged.back().note))
            merged.back().end = run.end;
        else
            merged.push_back (run);
    }

    if (merged.size() >= 2 && merged[0].end - merged[0].start < shortestRun)
    {
        merged[1].start = merged[0].start;
        merged.erase (merged.begin());
    }
    return merged;
}
} // namespace

bool isDrumCategory (int category) noexcept
{
    return category >= 0 && category < 13 && ((0x1E1F >> category) & 1) != 0;
}

std::vector<Note> transcribe (const std::vector<float>& input, double sampleRate, int category,
                              const std::vector<double>& hitTimes, double tempo, Stats* stats)
{
    // Samples that are not numbers would poison every spectrum after them: they
    // count as silence.
    std::vector<float> cleaned;
    const bool finite = std::all_of (input.begin(), input.end(), [] (float v) { return std::isfinite (v); });
    if (! finite)
    {
        cleaned = input;
        for (auto& v : cleaned)
            if (! std::isfinite (v))
                v = 0.0f;
    }
    const std::vector<float>& mono = finite ? input : cleaned;
    const double sr = sampleRate;
    const int n = mono.size() < (size_t) (INT_MAX / 2) ? (int) mono.size() : 0;

    if (stats != nullptr)
    {
        float peak = 0.0f;
        for (float s : mono)
            peak = std::max (peak, std::abs (s));
        stats->peakDb = peak > 0.0f ? (float) std::max (20.0 * std::log10 ((double) peak), -100.0) : -100.0f;
        stats->duration = sr > 0.0 ? (double) mono.size() / sr : 0.0;
    }
    if (n < shortestInput || ! (sr > 0.0) || ! std::isfinite (sr))
        return {};

    Settings settings;
    settings.drum = isDrumCategory (category);
    const double spacing = (settings.drum ? 0.035 : 0.08) * sr;
    settings.spacing = truncToInt (spacing);
    settings.spacingFrames = (int) std::ceil (spacing / hop);
    settings.block = std::max (truncToInt (0.001 * sr), 1);

    FrameFeatures f = measureFrames (mono, sr);
    const float loudestFrame = *std::max_element (f.rms.begin(), f.rms.end());
    if (! (loudestFrame >= 0.00001f))
        return {};
    const float gate = (float) gateRatio * loudestFrame;

    const auto detected = detectAttacks (mono, sr, f, gate, settings);
    const auto attacks = attackList (detected, hitTimes, sr, n);
    if (stats != nullptr)
        stats->attacks = (int) attacks.size();
    if (attacks.empty())
        return {};

    const auto segments = segmentsOf (attacks, f, sr, n, gate, settings.drum);
    if (segments.empty())
        return {};
    double loudest = -100.0;
    for (const auto& seg : segments)
        loudest = std::max (loudest, seg.level);

    std::vector<Note> notes;
    if (settings.drum)
    {
        // A sixteenth at the tempo; a tempo that is too slow, or not a tempo at
        // all, gives the slowest sixteenth's 0.375 s.
        const double length = (std::isfinite (tempo) && tempo >= 40.0) ? 15.0 / std::min (tempo, 240.0) : 0.375;
        for (const auto& seg : segments)
        {
            Note note;
            note.start = seg.start / sr;
            note.end = std::min (note.start + length, seg.end / sr);
            if (! (note.end > note.start))
                note.end = note.start + 0.01;
            note.note = drumNote (category, seg, f, sr);
            note.velocity = velocityOf (seg.level, loudest);
            notes.push_back (note);
        }
        return notes;
    }

    const int melodicCategory = category & ~8;
    const double d = sr / decimation;
    const auto decimated = decimate (mono);
    const int chordOffset = truncToInt (0.03 * sr);
    const int chordReach = truncToInt (0.5 * sr);
    std::vector<int> melodicNotes;
    std::vector<size_t> placeholders;

    for (const auto& seg : segments)
    {
        const double start = seg.start / sr, end = seg.end / sr;
        const int velocity = velocityOf (seg.level, loudest);

        if (melodicCategory == 6 && seg.end - seg.start >= chordOffset + 8192)
        {
            const auto chord = chordPitches (mono, sr, seg.start + chordOffset, std::min (seg.start + chordReach, seg.end), 4);
            if (chord.size() >= 2)
            {
                for (int pitch : chord)
                {
                    notes.push_back ({ start, end, pitch, velocity });
                    melodicNotes.push_back (pitch);
                }
                continue;
            }
        }

        int windows = 0;
        const auto frames = trackPitch (decimated, d, start, end, windows);
        if (frames.empty() || 100 * (int) frames.size() < 35 * windows)
        {
            placeholders.push_back (notes.size());
            notes.push_back ({ start, end, -1, velocity });
            continue;
        }

        const auto runs = runsOf (frames);
        for (size_t i = 0; i < runs.size(); ++i)
        {
            const double from = i == 0 ? start : runs[i].start;
            const double to = i + 1 < runs.size() ? runs[i + 1].start : end;
            if (to - from < 0.02)
                continue;
            notes.push_back ({ from, to, runs[i].note, velocity });
            melodicNotes.push_back (runs[i].note);
        }
    }

    // Unpitched segments take the lane's typical note.
    int typical = 60;
    if (! melodicNotes.empty())
    {
        auto sorted = melodicNotes;
        std::sort (sorted.begin(), sorted.end());
        typical = sorted[sorted.size() / 2];
    }
    for (size_t index : placeholders)
        notes[index].note = typical;

    std::sort (notes.begin(), notes.end(), [] (const Note& a, const Note& b)
    {
        return a.start != b.start ? a.start < b.start : a.note < b.note;
    });

    // A note that still sounds when the same pitch starts again ends 1 ms before it.
    for (size_t i = 0; i < notes.size(); ++i)
        for (size_t j = i + 1; j < notes.size() && notes[j].start < notes[i].end; ++j)
            if (notes[j].note == notes[i].note && notes[j].start > notes[i].start)
                notes[i].end = notes[j].start - 0.001;

    notes.erase (std::remove_if (notes.begin(), notes.end(), [] (const Note& note)
    {
        return note.note < 0 || ! (note.start < note.end);
    }), notes.end());
    return notes;
}
} // namespace QuorvelMidiTx
