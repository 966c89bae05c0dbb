/*
 * Builds loops by adding short synthesised hits into a silent buffer at computed times, and builds
 * one-shots and chords sample by sample. For the grid loops, loopFrames fixes the buffer length,
 * slotTime turns a sixteenth slot into seconds, and addCircular mixes the sound in there, wrapping
 * what passes the end. Sounds add up where they overlap and nothing is clipped or normalised.
 * Noise comes from fixed seeds, so equal arguments give equal samples.
 */
#include "support/SignalMakers.h"

#include "support/SeededNoise.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace lumbrant::test
{
namespace
{
constexpr double twoPi = 6.283185307179586476925286766559;

/** Adds a sound into the loop at a start time, wrapping past the end. */
void addCircular (std::vector<float>& loop, double startSeconds, double rate,
                  const std::vector<float>& sound)
{
    const long long length = (long long) loop.size();
    // The modulo below would divide by zero on an empty loop.
    if (length == 0)
        return;
    const long long start = std::llround (startSeconds * rate);
    for (size_t i = 0; i < sound.size(); ++i)
    {
        // The remainder keeps the sign of a negative start, hence the correction: frame -3 in a
        // loop of 100 becomes 97. A sound longer than the loop wraps repeatedly and adds onto
        // itself.
        long long index = (start + (long long) i) % length;
        if (index < 0)
            index += length;
        loop[(size_t) index] += sound[i];
    }
}

std::vector<float> clickSound (double rate, float level, double attackMs)
{
    // A 3 kHz burst with a fast decay: about 10 ms audible.
    const int length = (int) (0.012 * rate);
    std::vector<float> s ((size_t) length);
    for (int i = 0; i < length; ++i)
    {
        const double t = i / rate;
        // An attack of 0 skips the ramp and with it a division by zero. With 0.5 ms, the gain at
        // 0.25 ms is 0.5.
        const double attack = attackMs > 0.0 ? std::min (1.0, 1000.0 * t / attackMs) : 1.0;
        s[(size_t) i] = (float) (level * attack * std::exp (-t / 0.0025) * std::sin (twoPi * 3000.0 * t));
    }
    return s;
}

std::vector<float> kickSound (double rate)
{
    // A click over a pitch drop from 160 Hz to 60 Hz under a short decay.
    // The decay is kept short because a 1.5 ms RMS frame follows the
    // waveform of a low tone, and a long ringing body would read as a train
    // of onsets.
    const int length = (int) (0.15 * rate);
    std::vector<float> s ((size_t) length);
    double phase = 0.0;
    for (int i = 0; i < length; ++i)
    {
        const double t = i / rate;
        const double hz = 60.0 + 100.0 * std::exp (-t / 0.02);
        // The pitch changes from frame to frame, so the phase is summed step by step; multiplying
        // the current hz by t would bend the sweep. The pitch starts at 160 Hz and is near 97 Hz
        // after 20 ms.
        phase += twoPi * hz / rate;
        const double body = std::exp (-t / 0.015) * std::sin (phase);
        const double click = std::exp (-t / 0.002) * std::sin (twoPi * 2500.0 * t);
        s[(size_t) i] = (float) (0.9 * (0.7 * body + 0.3 * click));
    }
    return s;
}

std::vector<float> hatSound (double rate, float level, uint32_t seed)
{
    // Differenced noise (bright), a 0.5 ms attack and a 25 ms decay.
    const int length = (int) (0.08 * rate);
    std::vector<float> s ((size_t) length);
    Noise noise (seed);
    float previous = 0.0f;
    for (int i = 0; i < length; ++i)
    {
        const float white = noise.next();
        const double t = i / rate;
        const double attack = std::min (1.0, t / 0.0005);
        // The difference of two values in -1..1 can reach 2 in size, and the factor 0.5 brings the
        // peak back within level.
        s[(size_t) i] = (float) (level * 0.5 * attack * (white - previous) * std::exp (-t / 0.025));
        previous = white;
    }
    return s;
}

// Note 69 is 440 Hz and twelve notes double it, so 57 gives 220 Hz.
double midiToHz (double midi) { return 440.0 * std::pow (2.0, (midi - 69.0) / 12.0); }
} // namespace

// A 4/4 bar lasts 240 / bpm seconds: one bar at 120 bpm and 44.1 kHz is 2 s or 88200 frames. A
// large negative extraSeconds can make the result negative, which the loop makers clamp to 0.
int loopFrames (const LoopSpec& shape)
{
    return (int) std::llround ((shape.bars * 240.0 / shape.bpm + shape.extraSeconds) * shape.sampleRate);
}

// Slots count on through the bars, so slot 16 opens the second bar. At 120 bpm a sixteenth is
// 0.125 s; slot 3 with swing 0.5 falls at (3 + 0.24) x 0.125 = 0.405 s. Lateness is added in plain
// time and does not scale with tempo.
double slotTime (const LoopSpec& shape, int slot)
{
    const double sixteenth = 15.0 / shape.bpm;
    const double swingShift = slot % 2 != 0 ? 0.48 * shape.swing : 0.0;
    return (slot + swingShift) * sixteenth + shape.lateMs / 1000.0;
}

std::vector<float> clickLoop (const LoopSpec& shape, const std::vector<int>& slotsInBar)
{
    std::vector<float> loop ((size_t) std::max (0, loopFrames (shape)), 0.0f);
    const auto click = clickSound (shape.sampleRate, 0.8f, shape.attackMs);
    for (int bar = 0; bar < shape.bars; ++bar)
        for (int slot : slotsInBar)
            addCircular (loop, slotTime (shape, 16 * bar + slot), shape.sampleRate, click);
    return loop;
}

// A time before 0 or past the end wraps into the loop. A length of 0 or less gives an empty
// vector.
std::vector<float> clicksAt (const std::vector<double>& timesSeconds, double lengthSeconds,
                             double sampleRate, float level)
{
    std::vector<float> loop ((size_t) std::max (0LL, std::llround (lengthSeconds * sampleRate)), 0.0f);
    const auto click = clickSound (sampleRate, level, LoopSpec().attackMs);
    for (double t : timesSeconds)
        addCircular (loop, t, sampleRate, click);
    return loop;
}

std::vector<float> kickHatLoop (const LoopSpec& shape)
{
    std::vector<float> loop ((size_t) std::max (0, loopFrames (shape)), 0.0f);
    const auto kick = kickSound (shape.sampleRate);
    for (int slot = 0; slot < 16 * shape.bars; ++slot)
    {
        const double t = slotTime (shape, slot);
        // Multiples of 4 must be tested first, since they are even too. Hat seeds differ by slot,
        // and the two groups cannot meet: 1000 plus an even slot is even, 2000 plus an odd slot is
        // odd.
        if (slot % 4 == 0)
            addCircular (loop, t, shape.sampleRate, kick);
        else if (slot % 2 == 0)
            addCircular (loop, t, shape.sampleRate, hatSound (shape.sampleRate, 0.3f, 1000u + (uint32_t) slot));
        else
            addCircular (loop, t, shape.sampleRate, hatSound (shape.sampleRate, 0.15f, 2000u + (uint32_t) slot));
    }
    return loop;
}

std::vector<float> noiseOneShot (double seconds, double sampleRate)
{
    const int length = (int) std::llround (seconds * sampleRate);
    std::vector<float> s ((size_t) std::max (0, length), 0.0f);
    Noise noise (77u);
    for (int i = 0; i < length; ++i)
        s[(size_t) i] = (float) (0.5 * noise.next() * std::exp (-(i / sampleRate) / 0.3));
    return s;
}

std::vector<float> sineOneShot (double hz, double seconds, double sampleRate)
{
    const int length = (int) std::llround (seconds * sampleRate);
    std::vector<float> s ((size_t) std::max (0, length), 0.0f);
    const double start = 0.02;
    for (int i = 0; i < length; ++i)
    {
        // Time runs from the onset, so the sine starts at phase 0 there and earlier frames stay
        // silent.
        const double t = i / sampleRate - start;
        if (t < 0.0)
            continue;
        const double attack = std::min (1.0, t / 0.005);
        s[(size_t) i] = (float) (0.7 * attack * std::exp (-t / 0.8) * std::sin (twoPi * hz * t));
    }
    return s;
}

// The root must lie in 0..11. For root 9 in minor the bars are A minor, D minor, E major and A
// minor.
std::vector<float> chordLoop (int root, bool minor, double bpm, double sampleRate)
{
    const double barSeconds = 240.0 / bpm;
    // Rounded per bar, so the four bars are equally long. The total can differ slightly from
    // loopFrames: at 124 bpm and 44.1 kHz it is 4 x 85355 = 341420, against 341419.
    const int barFrames = (int) std::llround (barSeconds * sampleRate);
    std::vector<float> loop ((size_t) (4 * barFrames), 0.0f);

    // Chord roots in semitones above the key's tonic, and whether each is minor.
    const int degrees[4] = { 0, 5, 7, 0 };
    // The third chord is major in both modes, which gives a minor key its raised leading note.
    const bool chordMinor[4] = { minor, minor, false, minor };

    for (int bar = 0; bar < 4; ++bar)
    {
        const int chordRoot = (root + degrees[bar]) % 12;
        std::vector<double> notes;
        notes.push_back (36 + chordRoot); // bass, C2 .. B2
        // Each note is folded into 60..71, so chords may appear inverted: A minor becomes 69, 60,
        // 64.
        for (int interval : { 0, chordMinor[bar] ? 3 : 4, 7 })
            notes.push_back (60 + (chordRoot + interval) % 12);

        for (size_t v = 0; v < notes.size(); ++v)
        {
            const double hz = midiToHz (notes[v]);
            const double level = v == 0 ? 0.35 : 0.22;
            for (int i = 0; i < barFrames; ++i)
            {
                const double t = i / sampleRate;
                // The 10 ms ramps at both ends of the bar bring each chord to about zero, so a
                // chord change makes no click that could pass for an onset. Between them the level
                // settles towards 60 %.
                const double envelope = std::min (1.0, t / 0.01) * (0.6 + 0.4 * std::exp (-t / 0.3))
                                        * std::min (1.0, (barSeconds - t) / 0.01);
                double tone = 0.0;
                for (int h = 1; h <= 3; ++h)
                    tone += std::sin (twoPi * hz * h * t) / h;
                loop[(size_t) (bar * barFrames + i)] += (float) (level * envelope * tone);
            }
        }
    }
    return loop;
}

std::vector<float> chordsOverDrumsLoop (double bpm, double sampleRate)
{
    LoopSpec drumShape;
    drumShape.bpm = bpm;
    drumShape.bars = 4;
    drumShape.sampleRate = sampleRate;
    auto mix = chordLoop (9, true, bpm, sampleRate);
    const auto drums = kickHatLoop (drumShape);
    // The two loops are rounded differently and may differ by a few frames, so the mix stops at
    // the shorter; any frames left over keep the unscaled chords.
    for (size_t i = 0; i < mix.size() && i < drums.size(); ++i)
        mix[i] = 0.6f * mix[i] + 0.5f * drums[i];
    return mix;
}

std::vector<std::vector<float>> toStereo (const std::vector<float>& mono)
{
    std::vector<float> right (mono);
    for (auto& x : right)
        x *= 0.9f;
    return { mono, right };
}
} // namespace lumbrant::test
