/*
 * Synthesises mono test sounds as float vectors and writes such vectors to sound files.
 * makeCategorySound picks a generator: the one-shots are shaped tones or filtered noise, and the
 * loops place notes, hits or chords on a grid of fixed length. Noise comes from fixed seeds, so a
 * sound at a given rate is the same on each call. Each sound is scaled to one common peak as its
 * last step, after any mixing.
 */
#include "support/CategorySignals.h"

#include "support/SampleFiles.h"

#include <algorithm>
#include <cmath>

namespace lumbrant::test
{
namespace
{
constexpr double twoPi = 6.283185307179586476925286766559;

// Resonant band-pass (constant peak gain), for formants and noise bands.
struct BandPass
{
    // All coefficients are divided by a0 here, so process needs no division. The x1 coefficient of
    // this filter is zero and is left out. The centre must lie below half the rate and q above
    // zero.
    BandPass (double centreHz, double q, double rate)
    {
        const double w = twoPi * centreHz / rate;
        const double alpha = std::sin (w) / (2.0 * q);
        const double a0 = 1.0 + alpha;
        b0 = alpha / a0;
        b2 = -alpha / a0;
        a1 = -2.0 * std::cos (w) / a0;
        a2 = (1.0 - alpha) / a0;
    }

    double process (double x) noexcept
    {
        const double y = b0 * x + b2 * x2 - a1 * y1 - a2 * y2;
        // The older values move first; setting x1 before x2 would lose the previous sample.
        x2 = x1; x1 = x; y2 = y1; y1 = y;
        return y;
    }

    double b0, b2, a1, a2;
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
};

// Two cascaded one-pole high-passes.
struct HighPass
{
    // a is the pole of each stage and 1 - a its smoothing step: 7000 Hz at 44100 gives a of about
    // 0.37 and a step of about 0.63.
    HighPass (double cornerHz, double rate) : a (std::exp (-twoPi * cornerHz / rate)) {}

    double process (double x) noexcept
    {
        // l1 follows the low part of the input, and what remains is the high part. The second
        // stage does the same to that remainder.
        l1 += (x - l1) * (1.0 - a);
        const double h1 = x - l1;
        l2 += (h1 - l2) * (1.0 - a);
        return h1 - l2;
    }

    double a;
    double l1 = 0, l2 = 0;
};

// Rounds to the nearest sample, halves away from zero: 0.125 s at 44100 Hz is 5512.5 and becomes
// 5513. The loops multiply this rounded step, so their grid stays even.
int samplesFor (double seconds, double rate) { return (int) std::lround (seconds * rate); }

void normalise (std::vector<float>& x, float peak = 0.8f)
{
    float largest = 0.0f;
    for (float v : x)
        largest = std::max (largest, std::abs (v));
    // Silence is left as it is, which also avoids a division by zero.
    if (largest > 0.0f)
        for (auto& v : x)
            v *= peak / largest;
}

// Adds one sound into x at sample offset start (clipped at the end).
void mixIn (std::vector<float>& x, const std::vector<float>& sound, int start, float gain)
{
    // start must not be negative, since it is cast to an unsigned index below.
    for (size_t i = 0; i < sound.size() && start + (int) i < (int) x.size(); ++i)
        x[(size_t) start + i] += gain * sound[i];
}

std::vector<float> kick (double rate)
{
    std::vector<float> x ((size_t) samplesFor (0.45, rate));
    double phase = 0.0;
    for (size_t i = 0; i < x.size(); ++i)
    {
        const double t = (double) i / rate;
        const double freq = 50.0 + 100.0 * std::exp (-t / 0.03);
        // The pitch falls from 150 Hz towards 50 Hz, so the phase is summed sample by sample; sin
        // (twoPi * freq * t) would bend the pitch further than freq says. The 2 ms ramp in the
        // next line avoids a click at the start.
        phase += twoPi * freq / rate;
        x[i] = (float) (std::sin (phase) * std::exp (-t / 0.12) * std::min (1.0, t / 0.002));
    }
    normalise (x);
    return x;
}

std::vector<float> noiseHit (double rate, double seconds, double decaySeconds, double highPassHz, int seed)
{
    juce::Random random (seed);
    HighPass highPass (highPassHz, rate);
    std::vector<float> x ((size_t) samplesFor (seconds, rate));
    for (size_t i = 0; i < x.size(); ++i)
    {
        const double t = (double) i / rate;
        const double noise = random.nextDouble() * 2.0 - 1.0;
        x[i] = (float) (highPass.process (noise) * std::exp (-t / decaySeconds));
    }
    normalise (x);
    return x;
}

std::vector<float> clap (double rate)
{
    juce::Random random (11);
    BandPass band (1500.0, 1.2, rate);
    std::vector<float> x ((size_t) samplesFor (0.3, rate));
    for (size_t i = 0; i < x.size(); ++i)
    {
        const double t = (double) i / rate;
        // Three quick hand hits 10 ms apart over the room tail.
        double envelope = 0.6 * std::exp (-t / 0.06);
        // Each hit adds its own 3 ms decay once its time has come: at t = 0.015 the hits at 0 and
        // 0.01 sound, and the one at 0.02 doesn't yet.
        for (double hit : { 0.0, 0.01, 0.02 })
            if (t >= hit)
                envelope += std::exp (-(t - hit) / 0.003);
        x[i] = (float) (band.process (random.nextDouble() * 2.0 - 1.0) * envelope);
    }
    normalise (x);
    return x;
}

std::vector<float> perc (double rate)
{
    std::vector<float> x ((size_t) samplesFor (0.3, rate));
    for (size_t i = 0; i < x.size(); ++i)
    {
        const double t = (double) i / rate;
        x[i] = (float) (std::sin (twoPi * 350.0 * t) * std::exp (-t / 0.05) * std::min (1.0, t / 0.001));
    }
    normalise (x);
    return x;
}

// Returned without normalising, so that the caller scales once: bassLoop after all notes are
// mixed, makeCategorySound for the single note. The envelope rises over 10 ms and reaches zero at
// `seconds`, so a note ends without a click.
std::vector<float> bassNote (double rate, double hz, double seconds)
{
    std::vector<float> x ((size_t) samplesFor (seconds, rate));
    for (size_t i = 0; i < x.size(); ++i)
    {
        const double t = (double) i / rate;
        const double tone = std::sin (twoPi * hz * t) + 0.3 * std::sin (twoPi * 2.0 * hz * t);
        const double envelope = std::min (1.0, t / 0.01) * std::min (1.0, (seconds - t) / 0.02) * std::exp (-t / 3.0);
        x[i] = (float) (tone * envelope);
    }
    return x;
}

std::vector<float> downlifter (double rate)
{
    juce::Random random (23);
    std::vector<float> x ((size_t) samplesFor (3.0, rate));
    double low1 = 0.0, low2 = 0.0;
    for (size_t i = 0; i < x.size(); ++i)
    {
        const double t = (double) i / rate;
        // The corner slides from 4300 Hz to about 630 Hz over the 3 seconds, so the smoothing step
        // g has to be worked out anew for each sample.
        const double corner = 4000.0 * std::exp (-t / 1.2) + 300.0;
        const double g = 1.0 - std::exp (-twoPi * corner / rate);
        low1 += (random.nextDouble() * 2.0 - 1.0 - low1) * g;
        low2 += (low1 - low2) * g;
        x[i] = (float) (low2 * std::exp (-t / 1.0));
    }
    normalise (x);
    return x;
}

std::vector<float> bassLoop (double rate)
{
    // Eighth notes at 120 bpm: A1, A1, C2, A1, E2, A1, G1, A1 per bar.
    const double notes[] = { 55.0, 55.0, 65.41, 55.0, 82.41, 55.0, 49.0, 55.0 };
    const int eighth = samplesFor (0.25, rate);
    std::vector<float> x ((size_t) eighth * 16);
    // Sixteen eighths make two bars, the pattern played twice. A note lasts 0.24 s in a slot of
    // 0.25 s, which leaves 10 ms of silence before the next.
    for (int n = 0; n < 16; ++n)
        mixIn (x, bassNote (rate, notes[n % 8], 0.24), n * eighth, 1.0f);
    normalise (x);
    return x;
}

std::vector<float> hatLoop (double rate)
{
    const int sixteenth = samplesFor (0.125, rate);
    std::vector<float> x ((size_t) sixteenth * 32);
    // Each hit has its own seed, so no hit is a copy of another, and every second one is quieter
    // at 0.6.
    for (int n = 0; n < 32; ++n)
        mixIn (x, noiseHit (rate, 0.1, 0.02, 7000.0, 100 + n), n * sixteenth, n % 2 == 0 ? 1.0f : 0.6f);
    normalise (x);
    return x;
}

std::vector<float> chordLoop (double rate)
{
    // Two bars: A minor (A3 C4 E4) then F major (F3 A3 C4), band-limited saws.
    const double chords[2][3] = { { 220.0, 261.63, 329.63 }, { 174.61, 220.0, 261.63 } };
    const int bar = samplesFor (2.0, rate);
    std::vector<float> x ((size_t) bar * 2);
    for (int c = 0; c < 2; ++c)
    {
        for (int i = 0; i < bar; ++i)
        {
            const double t = (double) i / rate;
            double sum = 0.0;
            // Six harmonics at 1/h approximate a saw. The highest is 6 * 329.63, about 1978 Hz, so
            // nothing folds back at the usual audio rates.
            for (double hz : chords[c])
                for (int h = 1; h <= 6; ++h)
                    sum += std::sin (twoPi * hz * h * t) / h;
            // t starts again with each bar, so both chords fade in over 20 ms and out over the
            // last 50 ms, and the change between them doesn't click.
            const double envelope = std::min (1.0, t / 0.02) * std::min (1.0, (2.0 - t) / 0.05);
            x[(size_t) (c * bar + i)] = (float) (sum * envelope);
        }
    }
    normalise (x);
    return x;
}

std::vector<float> vocalPhrase (double rate)
{
    // A glottal pulse train through three formants, in syllables of "ah" and "ee".
    const double formants[2][3] = { { 730.0, 1090.0, 2440.0 }, { 270.0, 2290.0, 3010.0 } };
    const int syllable = samplesFor (0.5, rate);
    std::vector<float> x ((size_t) syllable * 8);
    for (int s = 0; s < 8; ++s)
    {
        const auto& f = formants[s % 2];
        // New filters for each syllable, so no ringing of the last vowel runs into the next.
        BandPass f1 (f[0], 8.0, rate), f2 (f[1], 10.0, rate), f3 (f[2], 12.0, rate);
        double phase = 0.0;
        for (int i = 0; i < syllable; ++i)
        {
            const double t = (double) i / rate;
            const double pitch = 180.0 * (1.0 + 0.03 * std::sin (twoPi * 5.0 * t));
            phase += pitch / rate;
            // phase counts cycles, so it reaches 1 once per period, about every 245 samples for
            // 180 Hz at 44100. The test must come before the wrap in the next line, which takes
            // the whole cycle away.
            const double pulse = phase >= 1.0 ? 1.0 : 0.0;
            phase -= std::floor (phase);
            const double voiced = f1.process (pulse) + 0.6 * f2.process (pulse) + 0.3 * f3.process (pulse);
            // Half a sine over the syllable, squared below: zero at the start, full at 0.25 s and
            // back to zero at 0.5 s.
            const double envelope = std::sin (juce::MathConstants<double>::pi * t / 0.5);
            x[(size_t) (s * syllable + i)] = (float) (voiced * envelope * envelope);
        }
    }
    normalise (x);
    return x;
}

std::vector<float> drumLoop (double rate)
{
    const int sixteenth = samplesFor (0.125, rate);
    std::vector<float> x ((size_t) sixteenth * 32);
    // The kick and the clap are made once and reused, while each hat in the loop is made anew with
    // its own seed.
    const auto kickHit = kick (rate);
    const auto clapHit = clap (rate);
    for (int n = 0; n < 32; ++n)
    {
        if (n % 4 == 0)
            mixIn (x, kickHit, n * sixteenth, 0.7f);
        // Steps 4, 12, 20 and 28 are the second and fourth beat of each bar, where the clap lands
        // on top of a kick. The hats fall halfway between the beats.
        if (n % 8 == 4)
            mixIn (x, clapHit, n * sixteenth, 1.0f);
        if (n % 4 == 2)
            mixIn (x, noiseHit (rate, 0.1, 0.03, 7000.0, 200 + n), n * sixteenth, 1.0f);
    }
    normalise (x);
    return x;
}
} // namespace

std::vector<float> makeCategorySound (CategorySound sound, double sampleRate)
{
    switch (sound)
    {
        case CategorySound::kick:        return kick (sampleRate);
        case CategorySound::clap:        return clap (sampleRate);
        case CategorySound::closedHat:   return noiseHit (sampleRate, 0.12, 0.015, 7000.0, 31);
        case CategorySound::openHat:     return noiseHit (sampleRate, 0.8, 0.15, 7000.0, 37);
        case CategorySound::perc:        return perc (sampleRate);
        case CategorySound::bassNote:
        {
            auto x = bassNote (sampleRate, 55.0, 1.5);
            normalise (x);
            return x;
        }
        case CategorySound::downlifter:  return downlifter (sampleRate);
        case CategorySound::bassLoop:    return bassLoop (sampleRate);
        case CategorySound::hatLoop:     return hatLoop (sampleRate);
        case CategorySound::chordLoop:   return chordLoop (sampleRate);
        case CategorySound::vocalPhrase: return vocalPhrase (sampleRate);
        case CategorySound::drumLoop:    return drumLoop (sampleRate);
    }
    // Reached only by a value outside the cases above, which gives an empty sound.
    return {};
}

bool writeSoundFile (const juce::File& file, const std::vector<float>& samples, double sampleRate, int channels)
{
    // Every channel gets the same samples. A negative count becomes zero first, as the cast to
    // size_t would turn it into a huge one.
    return writeSampleFile (file, Channels ((size_t) std::max (channels, 0), samples), sampleRate, SampleFormat::wav, 24);
}
} // namespace lumbrant::test
