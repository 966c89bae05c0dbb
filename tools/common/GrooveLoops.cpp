/*
 * Synthesises drum, bass, chord and voice loops from sine waves and seeded noise, and writes a
 * loop as a stereo WAV. grooveLoop builds a grid of sixteenths, chooses start positions by sound,
 * has addVoice mix each hit into one mono buffer and normalises the sum. The noise generator is
 * seeded from the arguments and shared by the hits of a loop, so hits differ from each other while
 * equal arguments repeat the same loop.
 */
#include "common/GrooveLoops.h"

#include "common/WavOutput.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace lumbrant::groove
{
namespace
{
constexpr double twoPi = 6.283185307179586;

using Signal = std::vector<float>;

/** Deterministic white noise in -1..1. */
struct Noise
{
    // Must not start at zero: the shifts and xors would keep it there and every sample would be
    // -1.
    uint32_t state;
    float next() noexcept
    {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return (float) state / 2147483648.0f - 1.0f;
    }
};

/** The frames of one loop and the start of its sixteenths. */
struct Grid
{
    double bpm, rate;
    int bars;
    // A bar is four beats, or 240 / bpm seconds: one bar at 120 bpm and 48000 Hz is 2 s, 96000
    // frames.
    int frames() const { return (int) std::lround (bars * 240.0 / bpm * rate); }
    // Each start is computed from k itself, so rounding errors do not add up along the loop. At
    // 120 bpm and 48000 Hz a step is 6000 frames.
    int sixteenth (int k) const { return (int) std::lround (k * 15.0 / bpm * rate); }
};

/** Adds `seconds` of voice(t) at frame start; tails wrap round to the loop's start. */
void addVoice (Signal& out, double rate, int start, double seconds, const std::function<double (double)>& voice)
{
    // The voice is called once per sample in rising order. The kick, hat and clap rely on that,
    // because they carry phase or filter state from one call to the next.
    const int n = (int) (seconds * rate);
    for (int i = 0; i < n; ++i)
        out[(size_t) ((start + i) % (int) out.size())] += (float) voice (i / rate);
}

/** Harmonics 1..count with amplitudes 1/h, a 5 ms attack and an exponential decay. */
double tone (double hz, double t, int count, double decaySeconds)
{
    double sum = 0.0;
    for (int h = 1; h <= count; ++h)
        sum += std::sin (twoPi * hz * h * t) / h;
    return std::min (1.0, t / 0.005) * std::exp (-t / decaySeconds) * sum;
}

void addKick (Signal& out, double rate, int start, double detune)
{
    double phase = 0.0;
    addVoice (out, rate, start, 0.35, [&phase, rate, detune] (double t)
    {
        // The pitch falls from 150 Hz towards 50 Hz, so the phase is summed sample by sample;
        // multiplying a changing frequency by t would give a different sweep.
        phase += twoPi * detune * (50.0 + 100.0 * std::exp (-t / 0.04)) / rate;
        return 0.9 * std::exp (-t / 0.09) * std::sin (phase);
    });
}

void addHat (Signal& out, double rate, int start, double level, double decaySeconds, Noise& noise)
{
    double previous = 0.0, previous2 = 0.0;
    // Six decay times take the level down to about 0.25 %, so the cut at the end is not heard as a
    // click.
    addVoice (out, rate, start, 6.0 * decaySeconds, [&] (double t)
    {
        const double x = noise.next();
        const double bright = x - 2.0 * previous + previous2; // second difference
        previous2 = previous;
        previous = x;
        return level * 0.45 * std::exp (-t / decaySeconds) * bright;
    });
}

void addClap (Signal& out, double rate, int start, double centreHz, Noise& noise)
{
    // Coefficients of a band-pass filter around centreHz with a Q of 1; the x and y pairs hold its
    // last two inputs and outputs.
    const double w = twoPi * centreHz / rate, alpha = std::sin (w) / 2.0, a0 = 1.0 + alpha;
    double x1 = 0.0, x2 = 0.0, y1 = 0.0, y2 = 0.0;
    addVoice (out, rate, start, 0.25, [&] (double t)
    {
        const double x = noise.next();
        const double y = (alpha * x - alpha * x2 + 2.0 * std::cos (w) * y1 - (1.0 - alpha) * y2) / a0;
        x2 = x1; x1 = x; y2 = y1; y1 = y;
        // The envelope restarts every 11 ms until 30 ms, which gives three quick bursts at 0, 11
        // and 22 ms on top of the longer tail.
        const double bursts = t < 0.03 ? std::exp (-std::fmod (t, 0.011) / 0.004) : 0.0;
        return 2.2 * (bursts + std::exp (-t / 0.06)) * y;
    });
}

void normalise (Signal& signal)
{
    float peak = 0.0f;
    for (float s : signal)
        peak = std::max (peak, std::abs (s));
    // A silent loop is left alone, which avoids dividing by zero; otherwise the loudest sample
    // ends at 0.8.
    if (peak > 0.0f)
        for (auto& s : signal)
            s *= 0.8f / peak;
}

} // namespace

int categoryOf (GrooveSound sound)
{
    switch (sound)
    {
        case GrooveSound::kick:    return 0;
        case GrooveSound::clap:    return 1;
        case GrooveSound::hat:     return 2;
        case GrooveSound::perc:    return 3;
        case GrooveSound::bass:    return 5;
        case GrooveSound::synth:   return 6;
        case GrooveSound::vocal:   return 7;
        case GrooveSound::topLoop: return 9;
    }
    return -1;
}

std::vector<float> grooveLoop (GrooveSound sound, double bpm, int bars, double rate, int variant)
{
    // Zero or negative bars count as one, so the buffer that addVoice wraps around has a length.
    const Grid grid { bpm, rate, std::max (1, bars) };
    Signal out ((size_t) grid.frames(), 0.0f);
    Noise noise { 0x9e3779b9u + 7919u * (uint32_t) variant + 104729u * (uint32_t) sound };
    // Each variant step is a quarter tone and the cycle repeats after five: variant 4 gives a
    // factor of about 1.122, variant 5 is back at 1.
    const double detune = std::pow (2.0, (variant % 5) / 24.0); // up to a whole tone higher
    const int sixteenths = grid.bars * 16;

    switch (sound)
    {
        case GrooveSound::kick:
            for (int k = 0; k < sixteenths; k += 4)
                addKick (out, rate, grid.sixteenth (k), detune);
            break;

        case GrooveSound::clap:
            // Steps 4 and 12 of each bar, the second and fourth beats.
            for (int k = 4; k < sixteenths; k += 8)
                addClap (out, rate, grid.sixteenth (k), 1500.0 * detune, noise);
            break;

        case GrooveSound::hat:
            // The beats themselves stay free; the step halfway between two beats is louder than
            // the odd ones.
            for (int k = 0; k < sixteenths; ++k)
                if (k % 2 == 1 || k % 4 == 2)
                    addHat (out, rate, grid.sixteenth (k), k % 4 == 2 ? 0.7 : 0.3, 0.02, noise);
            break;

        case GrooveSound::perc:
        {
            // Odd and even variants differ in both rhythm and base pitch.
            const int slots[2][4] = { { 3, 6, 11, 14 }, { 2, 7, 10, 15 } };
            const double hz = (variant % 2 == 0 ? 350.0 : 520.0) * detune;
            for (int bar = 0; bar < grid.bars; ++bar)
                for (int slot : slots[variant % 2])
                    addVoice (out, rate, grid.sixteenth (bar * 16 + slot), 0.3,
                              [hz] (double t) { return 0.8 * std::exp (-t / 0.07) * std::sin (twoPi * hz * t); });
            break;
        }

        case GrooveSound::bass:
        {
            // A minor in eighths: A A C A E A G D (shifted up by the variant's semitones).
            const double notes[8] = { 55.0, 55.0, 65.41, 55.0, 82.41, 55.0, 49.0, 73.42 };
            const double shift = std::pow (2.0, (variant % 3) / 12.0);
            for (int k = 0; k < grid.bars * 8; ++k)
            {
                const double hz = notes[k % 8] * shift;
                // A note lasts 95 % of an eighth, 0.2375 s of 0.25 s at 120 bpm, leaving a short
                // gap before the next.
                addVoice (out, rate, grid.sixteenth (k * 2), 30.0 / bpm * 0.95,
                          [hz] (double t) { return 0.45 * tone (hz, t, 4, 0.35); });
            }
            break;
        }

        case GrooveSound::synth:
        {
            const double chords[2][3] = { { 220.0, 261.63, 329.63 }, { 174.61, 220.0, 261.63 } };
            for (int k = 1; k < grid.bars * 8; k += 2)
            {
                // k counts eighths, so k / 8 is the bar, and the two chords alternate bar by bar.
                const auto& chord = chords[(k / 8) % 2];
                addVoice (out, rate, grid.sixteenth (k * 2), 0.2, [&chord, detune] (double t)
                {
                    return 0.22 * (tone (chord[0] * detune, t, 3, 0.12) + tone (chord[1] * detune, t, 3, 0.12)
                                   + tone (chord[2] * detune, t, 3, 0.12));
                });
            }
            break;
        }

        case GrooveSound::vocal:
            // Sung syllables on a 220 Hz voice, one a beat, with a slow vibrato.
            for (int k = 0; k < sixteenths; k += 4)
                addVoice (out, rate, grid.sixteenth (k), 0.3, [detune] (double t)
                {
                    const double hz = 220.0 * detune * (1.0 + 0.01 * std::sin (twoPi * 5.0 * t));
                    // Half a sine over the syllable's 0.3 s starts and ends at zero, so there is
                    // no click at either end.
                    const double envelope = std::sin (juce::MathConstants<double>::pi * std::min (1.0, t / 0.3));
                    return 0.4 * envelope * (std::sin (twoPi * hz * t) + 0.6 * std::sin (twoPi * 2 * hz * t)
                                             + 0.5 * std::sin (twoPi * 3 * hz * t) + 0.3 * std::sin (twoPi * 4 * hz * t));
                });
            break;

        case GrooveSound::topLoop:
            for (int k = 0; k < sixteenths; ++k)
            {
                // The kick takes the steps the hat leaves out, so the two never start together.
                if (k % 4 == 0)
                    addKick (out, rate, grid.sixteenth (k), detune);
                if (k % 2 == 1 || k % 4 == 2)
                    addHat (out, rate, grid.sixteenth (k), k % 4 == 2 ? 0.9 : 0.5, 0.025, noise);
            }
            break;
    }

    // Overlapping voices can add up beyond full scale, so the level is set only after everything
    // is mixed.
    normalise (out);
    return out;
}

juce::String writeStereoLoop (const juce::File& file, const std::vector<float>& mono, double sampleRate)
{
    juce::AudioBuffer<float> audio (2, (int) mono.size());
    for (int i = 0; i < (int) mono.size(); ++i)
    {
        audio.setSample (0, i, mono[(size_t) i]);
        // The right channel is slightly quieter, so the two channels of a non-silent loop are not
        // identical.
        audio.setSample (1, i, 0.95f * mono[(size_t) i]);
    }
    return wav::writeWav (file, audio, sampleRate);
}
} // namespace lumbrant::groove
