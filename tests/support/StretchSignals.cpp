/*
 * Synthesises test loops whose hit times and pitches are known in advance, and measures how far a
 * rendered loop strays from them. The loop makers fill a HitLoop with audio and, beside it, the
 * attack and sixteenth of each hit; that record gives both the time map for a stretch and the grid
 * its result is judged on. Timing checks rest on findAttacks, pitch checks on averaged spectra or
 * zero crossings. Loops count as circular: tails wrap to the start, and the attack search looks
 * back across the end. Random generators are seeded afresh for each loop, so equal arguments give
 * equal audio.
 */
#include "support/StretchSignals.h"

#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <cmath>
#include <random>

namespace lumbrant::test::stretch
{
namespace
{
constexpr double twoPi = 6.283185307179586;

// Uniform in -1..1 from a fixed-seed generator, the same on every platform.
double nextSigned (std::mt19937& generator)
{
    // Scales the raw 32-bit output by hand, because the standard fixes the generator's sequence
    // but not the algorithms of its distributions. An output of 0 gives -1, 2^31 gives 0, and the
    // largest stays just below 1.
    return 2.0 * (double) generator() / 4294967296.0 - 1.0;
}

// Level of a hit t seconds after its attack: 1 at the attack, falling with
// `decay` seconds and reaching exact silence at `length` seconds.
double envelope (double t, double decay, double length)
{
    if (t >= length)
        return 0.0;
    // The half cosine runs from 1 at the attack to 0 at `length`, pulling the exponential, which
    // alone never reaches zero, down without a step.
    return std::exp (-t / decay) * 0.5 * (1.0 + std::cos (twoPi * 0.5 * t / length));
}

struct Hit
{
    std::vector<float> samples;
    float left = 1.0f, right = 1.0f;
};

// Renders one hit with its attack at sample 0. The generator comes by reference and moves on with
// each noisy hit, so later snares and hats continue its sequence instead of repeating one burst.
Hit makeHit (HitSound sound, int slot, double sampleRate, std::mt19937& noise)
{
    Hit hit;
    const auto render = [&] (double length, auto&& value)
    {
        hit.samples.resize ((size_t) std::ceil (length * sampleRate));
        for (size_t i = 0; i < hit.samples.size(); ++i)
            hit.samples[i] = (float) value ((double) i / sampleRate);
    };

    if (sound == HitSound::click)
    {
        render (0.03, [] (double t) { return std::cos (twoPi * 3000.0 * t) * envelope (t, 0.006, 0.03); });
        return hit;
    }

    // The kit repeats every eight sixteenths: in one bar, 0 and 8 are kicks, 4 and 12 snares, 2
    // and 10 bass notes, and the other ten hats.
    switch (slot % 8)
    {
        case 0: // kick: a falling sine sweep
        {
            double phase = 0.0, previous = 0.0;
            render (0.09, [&] (double t)
            {
                // The pitch falls from 150 Hz towards 50 Hz, so the phase is summed step by step.
                // That needs `render` to call with t rising from 0, where the phase is 0 and the
                // cosine starts at its peak.
                phase += twoPi * (50.0 + 100.0 * std::exp (-t / 0.03)) * (t - previous);
                previous = t;
                return 0.9 * std::cos (phase) * envelope (t, 0.05, 0.09);
            });
            break;
        }
        case 4: // snare: noise over a body tone, a little left
            render (0.08, [&] (double t)
            {
                const double body = 0.4 * std::cos (twoPi * 190.0 * t);
                return 0.7 * (0.6 * nextSigned (noise) + body) * envelope (t, 0.03, 0.08);
            });
            hit.left = 1.0f;
            hit.right = 0.8f;
            break;
        case 2: // plucked bass, left
            render (0.1, [] (double t) { return 0.6 * std::cos (twoPi * 110.0 * t) * envelope (t, 0.04, 0.1); });
            hit.left = 1.0f;
            hit.right = 0.5f;
            break;
        default: // closed hat: bright noise, right
            render (0.035, [&] (double t) { return 0.5 * nextSigned (noise) * envelope (t, 0.01, 0.035); });
            hit.left = 0.6f;
            hit.right = 1.0f;
            break;
    }
    return hit;
}
} // namespace

std::vector<const float*> HitLoop::pointers() const
{
    // The pointers look into this loop's own storage, so they go stale once a channel is resized
    // or the loop is destroyed.
    std::vector<const float*> result;
    for (const auto& channel : channels)
        result.push_back (channel.data());
    return result;
}

std::vector<float> mixDown (const std::vector<std::vector<float>>& channels)
{
    if (channels.empty())
        return {};
    std::vector<float> mono (channels.front().size(), 0.0f);
    for (const auto& channel : channels)
        for (size_t i = 0; i < mono.size() && i < channel.size(); ++i)
            mono[i] += channel[i] / (float) channels.size();
    return mono;
}

HitLoop makeHitLoop (double bpm, int bars, double sampleRate, int channelCount, double looseMs, HitSound sound)
{
    HitLoop loop;
    loop.sampleRate = sampleRate;
    loop.sixteenths = 16 * bars;
    loop.frames = (int) std::llround (bars * 4 * 60.0 / bpm * sampleRate);
    loop.channels.assign ((size_t) std::max (1, channelCount), std::vector<float> ((size_t) loop.frames, 0.0f));

    // Timing and noise draw from separate generators, so a kit loop and a click loop with the same
    // settings have the same attacks.
    std::mt19937 pattern (7), noise (11);
    // Taken from the rounded length, so the sixteenths fill the loop exactly: one bar at 120 bpm
    // and 44100 Hz is 88200 frames, a step of 5512.5.
    const double step = (double) loop.frames / loop.sixteenths;
    for (int slot = 0; slot < loop.sixteenths; ++slot)
    {
        double offsetMs = looseMs * nextSigned (pattern);
        if (slot == 0)
            offsetMs = std::abs (offsetMs); // the loop starts on its first hit or before it
        // Keep looseMs under half a sixteenth: attacks then stay in rising order and never fall
        // below 0, which the wrapped index further down depends on.
        const int attack = (int) std::llround (slot * step + offsetMs * 0.001 * sampleRate);
        loop.attacks.push_back (attack);
        loop.slots.push_back (slot);

        const Hit hit = makeHit (sound, slot, sampleRate, noise);
        for (size_t ch = 0; ch < loop.channels.size(); ++ch)
        {
            // Mono takes the hit at full level and ignores its panning.
            const float gain = loop.channels.size() == 1 ? 1.0f : (ch == 0 ? hit.left : hit.right);
            for (size_t i = 0; i < hit.samples.size(); ++i)
                loop.channels[ch][(size_t) ((attack + (long long) i) % loop.frames)] += gain * hit.samples[i];
        }
    }
    return loop;
}

std::vector<QuorvelTempo::WarpAnchor> anchorsOnGrid (const HitLoop& loop)
{
    // Each pair holds the grid position first and the attack second. Slot 4 of 16 with its attack
    // at 22150 of 88200 frames gives 0.25 and about 0.2511. The attacks are doubles, so the
    // division keeps its fraction.
    std::vector<QuorvelTempo::WarpAnchor> anchors;
    for (size_t i = 0; i < loop.attacks.size(); ++i)
        anchors.push_back ({ (double) loop.slots[i] / loop.sixteenths, loop.attacks[i] / loop.frames });
    return anchors;
}

std::vector<int> findAttacks (const std::vector<float>& signal, float threshold, int quietFrames)
{
    std::vector<int> attacks;
    // The signal is a loop: the quiet run before its first sample is its end.
    int quiet = 0;
    for (auto it = signal.rbegin(); it != signal.rend() && std::abs (*it) < threshold; ++it)
        ++quiet;
    for (size_t i = 0; i < signal.size(); ++i)
    {
        if (std::abs (signal[i]) < threshold)
        {
            ++quiet;
            continue;
        }
        // With a threshold of 0.5 and quietFrames of 3, the signal 1 0 0 0 1 0 0 0 gives attacks 0
        // and 4; the first counts because of the three quiet samples at the end. quietFrames must
        // outlast the dips inside a ringing hit, or its later swings count as new attacks.
        if (quiet >= quietFrames)
            attacks.push_back ((int) i);
        quiet = 0;
    }
    return attacks;
}

double worstGridErrorMs (const HitLoop& loop, const std::vector<float>& render)
{
    if (render.empty() || loop.sixteenths <= 0)
        return 1.0e9;
    float peak = 0.0f;
    for (float v : render)
        peak = std::max (peak, std::abs (v));
    // In a silent render the threshold is 0 and no sample lies below it, so no attack is found and
    // the error comes out huge.
    const auto attacks = findAttacks (render, 0.15f * peak, (int) (0.005 * loop.sampleRate));

    const double frames = (double) render.size();
    double worst = 0.0;
    for (int slot : loop.slots)
    {
        const double wanted = slot * frames / loop.sixteenths;
        double nearest = 1.0e9;
        for (int attack : attacks)
        {
            const double distance = std::abs (attack - wanted);
            // Distance is measured round the loop: an attack 10 samples before the end is 10
            // samples from slot 0, not almost a whole loop away.
            nearest = std::min (nearest, std::min (distance, frames - distance));
        }
        worst = std::max (worst, nearest);
    }
    return worst * 1000.0 / loop.sampleRate;
}

HitLoop makeChordBassLoop (double bpm, double sampleRate)
{
    HitLoop loop;
    loop.sampleRate = sampleRate;
    loop.sixteenths = 32;
    loop.frames = (int) std::llround (2 * 4 * 60.0 / bpm * sampleRate);
    loop.channels.assign (1, std::vector<float> ((size_t) loop.frames, 0.0f));
    auto& out = loop.channels[0];

    const double barSeconds = 4 * 60.0 / bpm;
    const int barFrames = loop.frames / 2;
    const double chords[2][3] = { { 110.0, 130.8128, 164.8138 },   // A2 C3 E3
                                  { 174.6141, 220.0, 261.6256 } }; // F3 A3 C4
    for (int bar = 0; bar < 2; ++bar)
    {
        for (double hz : chords[bar])
        {
            for (int i = 0; i < barFrames; ++i)
            {
                // A 60 ms rise and a fade over the bar's last 20 ms bring each chord to zero at
                // both ends, so neither the chord change nor the loop point adds a click that
                // could pass for an attack.
                const double t = i / sampleRate;
                const double level = 0.12 * std::min (1.0, t / 0.06) * std::exp (-t / 2.5)
                                     * std::min (1.0, (barSeconds - t) / 0.02);
                double tone = 0.0;
                for (int h = 1; h <= 3; ++h)
                    tone += std::sin (twoPi * hz * h * t) / h;
                out[(size_t) (bar * barFrames + i)] += (float) (level * tone);
            }
        }
    }

    const double beatFrames = (double) loop.frames / 8.0;
    const int noteFrames = (int) (0.45 * sampleRate);
    for (int beat = 0; beat < 8; ++beat)
    {
        const int attack = (int) std::llround (beat * beatFrames);
        loop.attacks.push_back (attack);
        // Only every fourth sixteenth holds a note, so worstGridErrorMs checks these eight and
        // ignores the rest.
        loop.slots.push_back (4 * beat);
        for (int i = 0; i < noteFrames; ++i)
        {
            const double t = i / sampleRate;
            const double bass = 0.35 * std::min (1.0, t / 0.002) * std::exp (-t / 0.15) * std::sin (twoPi * 110.0 * t)
                                * std::min (1.0, (0.45 - t) / 0.02);
            const double click = 0.3 * std::exp (-t / 0.0015) * std::sin (twoPi * 5000.0 * t);
            // Above about 133 bpm a beat is shorter than the 0.45 s note, so neighbouring notes
            // overlap and add up, and the last one wraps into the first.
            out[(size_t) ((attack + i) % loop.frames)] += (float) (bass + click);
        }
    }
    return loop;
}

std::vector<double> strongestPeaksHz (const std::vector<float>& signal, double sampleRate, int count)
{
    // Power spectra of Hann-windowed frames, averaged: a note repeated on every
    // beat shows as one peak at its pitch, not as a comb of lines the beat
    // apart.
    constexpr int order = 14, size = 1 << order, hop = size / 4;
    juce::dsp::FFT fft (order);
    std::vector<double> power ((size_t) size / 2, 0.0);
    // Twice the frame size, since the transform works in place and needs that room. It leaves its
    // output here, hence the clearing before each frame.
    std::vector<float> data ((size_t) (2 * size));
    // Only whole frames are used: a signal under 16384 samples gives no peaks, and a leftover
    // shorter than a hop is dropped.
    for (size_t start = 0; start + size <= signal.size(); start += hop)
    {
        std::fill (data.begin(), data.end(), 0.0f);
        for (int i = 0; i < size; ++i)
            data[(size_t) i] = signal[start + (size_t) i] * (float) (0.5 - 0.5 * std::cos (twoPi * i / size));
        fft.performFrequencyOnlyForwardTransform (data.data(), true);
        for (int k = 0; k < size / 2; ++k)
            power[(size_t) k] += (double) data[(size_t) k] * data[(size_t) k];
    }

    // Local maxima, refined by a parabola through the log powers of the bin and
    // its neighbours.
    struct Peak
    {
        double hz, level;
    };
    std::vector<Peak> maxima;
    const double binHz = sampleRate / size;
    for (int k = 2; k < size / 2 - 1; ++k)
    {
        const double a = power[(size_t) k - 1], b = power[(size_t) k], c = power[(size_t) k + 1];
        // Strict on one side only, so two equal neighbouring bins count as one peak, not two or
        // none.
        if (! (b > a && b >= c && b > 0.0))
            continue;
        const double la = std::log (a + 1.0e-30), lb = std::log (b), lc = std::log (c + 1.0e-30);
        const double denominator = la - 2.0 * lb + lc;
        // Log powers 0, 2 and 1 give a denominator of -3 and an offset of 1/6 bin towards the
        // stronger neighbour.
        const double offset = denominator < 0.0 ? 0.5 * (la - lc) / denominator : 0.0;
        maxima.push_back ({ (k + offset) * binHz, b });
    }
    std::sort (maxima.begin(), maxima.end(), [] (const Peak& x, const Peak& y) { return x.level > y.level; });

    std::vector<double> peaks;
    for (const auto& peak : maxima)
    {
        if ((int) peaks.size() >= count)
            break;
        bool sideLobe = false;
        // Three bins are about 8 Hz at 44100 Hz, so a real tone that close to a stronger one is
        // dropped as well.
        for (double kept : peaks)
            sideLobe = sideLobe || std::abs (peak.hz - kept) < 3.0 * binHz;
        if (! sideLobe)
            peaks.push_back (peak.hz);
    }
    return peaks;
}

double worstPeakMismatch (const std::vector<double>& peaks, const std::vector<double>& wanted)
{
    double worst = 0.0;
    for (double hz : peaks)
    {
        // The check runs one way: a wanted pitch that no peak comes near adds nothing. 112.2 Hz
        // against 110 Hz gives 0.02; empty `peaks` give 0, empty `wanted` 1e9.
        double nearest = 1.0e9;
        for (double w : wanted)
            nearest = std::min (nearest, std::abs (hz / w - 1.0));
        worst = std::max (worst, nearest);
    }
    return worst;
}

std::vector<int> clickAttacks (const std::vector<float>& signal, double sampleRate)
{
    // Two second-order Butterworth high-passes at 3 kHz (24 dB an octave), so
    // the chords' partials (below 1 kHz) fall under a hundredth. Each runs
    // round the loop twice and keeps the second pass: the loop wraps.
    const double w = twoPi * 3000.0 / sampleRate, alpha = std::sin (w) / (2.0 * std::sqrt (0.5));
    const double a0 = 1.0 + alpha;
    const double b0 = (1.0 + std::cos (w)) / 2.0 / a0, b1 = -(1.0 + std::cos (w)) / a0, b2 = b0;
    const double a1 = -2.0 * std::cos (w) / a0, a2 = (1.0 - alpha) / a0;
    std::vector<float> clicks (signal);
    for (int stage = 0; stage < 2; ++stage)
    {
        // Both passes must read the unfiltered input, while `clicks` is overwritten. The filter
        // memory sits outside the pass loop, so the second pass starts as if the loop had already
        // been playing.
        const std::vector<float> in (clicks);
        double x1 = 0.0, x2 = 0.0, y1 = 0.0, y2 = 0.0;
        for (int pass = 0; pass < 2; ++pass)
        {
            for (size_t i = 0; i < in.size(); ++i)
            {
                const double y = b0 * in[i] + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
                x2 = x1;
                x1 = in[i];
                y2 = y1;
                y1 = y;
                clicks[i] = (float) y;
            }
        }
    }
    float peak = 0.0f;
    for (float v : clicks)
        peak = std::max (peak, std::abs (v));
    return findAttacks (clicks, 0.15f * peak, (int) (0.005 * sampleRate));
}

std::vector<float> makeSine (double hz, int frames, double sampleRate)
{
    std::vector<float> result ((size_t) std::max (frames, 0));
    for (size_t i = 0; i < result.size(); ++i)
        result[i] = (float) std::sin (twoPi * hz * (double) i / sampleRate);
    return result;
}

double measureFrequency (const std::vector<float>& signal, int begin, int end, double sampleRate)
{
    // Each step reads the sample before it, so index 0 cannot be the first.
    begin = std::max (begin, 1);
    end = std::min (end, (int) signal.size());
    double first = -1.0, last = -1.0;
    int crossings = 0;
    for (int i = begin; i < end; ++i)
    {
        const float before = signal[(size_t) i - 1], now = signal[(size_t) i];
        if (before < 0.0f && now >= 0.0f)
        {
            // Values of -0.25 and 0.75 cross a quarter of the way between the two samples. The
            // divisor is never 0, as `before` is negative and `now` is not.
            const double at = (i - 1) + before / (double) (before - now);
            if (crossings == 0)
                first = at;
            last = at;
            ++crossings;
        }
    }
    if (crossings < 2 || last <= first)
        return 0.0;
    // n crossings span n - 1 cycles: three at 100, 200 and 300 give 2 * 44100 / 200 = 441 Hz.
    return (crossings - 1) * sampleRate / (last - first);
}
} // namespace lumbrant::test::stretch
