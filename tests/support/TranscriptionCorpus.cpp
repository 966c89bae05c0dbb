/*
 * Synthesises seeded test lanes sample by sample and records every note as it is placed, so the
 * known notes and the audio come from the same values. The lane functions draw timing, pitch and
 * level from a seeded generator, let addDrumHit or addTone mix the sound into a growing buffer,
 * and push the matching KnownNote. Equal arguments give an equal lane, but the order of the random
 * draws is part of that: an added or moved draw changes everything after it. scoreNotes then
 * compares a transcription with such a list, and Score turns its counts into ratios.
 */
#include "support/TranscriptionCorpus.h"

#include "support/SeededNoise.h"

#include <algorithm>
#include <cmath>

namespace lumbrant::test
{
namespace
{
constexpr double twoPi = 6.283185307179586;

// Equal temperament from A4: note 69 gives 440 Hz, note 57 gives 440 * 2^-1 = 220 Hz.
double noteHz (int note)
{
    return 440.0 * std::exp2 ((note - 69) / 12.0);
}

/** Uniform in lo..hi from the noise generator. */
double between (Noise& random, double lo, double hi)
{
    // Maps a draw of -1 to lo and +1 to hi. Callers that floor the result take 1e-9 off hi, so
    // that a draw at the very top cannot yield one step too many.
    return lo + (hi - lo) * (random.next() * 0.5 + 0.5);
}

// Only grows the buffer, with silence; audio already mixed in is never cut or moved.
void ensureLength (std::vector<float>& audio, size_t frames)
{
    if (audio.size() < frames)
        audio.resize (frames, 0.0f);
}

/** One drum hit of the category added at `at` samples. */
void addDrumHit (std::vector<float>& audio, int category, size_t at, float level, double sr, Noise& noise)
{
    const bool kick = category == 0;
    const bool hat = category == 2 || category == 11 || category == 12;
    // Lengths in seconds, long enough for each decay to die away: the kick falls by a factor e
    // every 90 ms, so after 0.6 s about 0.1 % is left.
    const double length = kick ? 0.6 : (category == 11 ? 0.5 : 0.3);
    const auto frames = (size_t) (length * sr);
    ensureLength (audio, at + frames);

    double phase = 0.0;
    float previousNoise = 0.0f;
    for (size_t i = 0; i < frames; ++i)
    {
        const double t = (double) i / sr;
        double s = 0.0;
        if (kick)
        {
            // A sine falling from 150 Hz to 50 Hz under a 90 ms decay.
            const double hz = 50.0 + 100.0 * std::exp (-t / 0.03);
            // The phase is summed step by step because the pitch changes; sin (2 pi * hz * t) with
            // a falling hz would sweep to wrong frequencies.
            phase += twoPi * hz / sr;
            s = std::sin (phase) * std::exp (-t / 0.09);
        }
        else if (hat)
        {
            // Differentiated noise: bright, no pitch.
            const float white = noise.next();
            s = (white - previousNoise) * 0.5 * std::exp (-t / (category == 11 ? 0.08 : 0.025));
            previousNoise = white;
        }
        else
        {
            // Clap and snare: a noise burst over a short 180 Hz body.
            s = noise.next() * std::exp (-t / 0.05) * 0.7 + std::sin (twoPi * 180.0 * t) * std::exp (-t / 0.04) * 0.4;
        }
        // Added, not assigned: at 120 BPM sixteenths are 0.125 s apart, so a 0.3 s hit still
        // sounds when the next begins. Nothing limits the sum.
        audio[at + i] += (float) (level * s);
    }
}

/** A saw-like note (ten harmonics at 1/h) with an 8 ms attack, a settle to 80 %
    over 50 ms and a release of `release` seconds after `seconds`. */
void addTone (std::vector<float>& audio, int note, double startSeconds, double seconds, double release, float level,
              double sr)
{
    const auto start = (size_t) std::llround (startSeconds * sr);
    const auto frames = (size_t) ((seconds + release) * sr);
    ensureLength (audio, start + frames);
    const double hz = noteHz (note);
    // Keeps harmonics under 0.45 of the sample rate, so none folds back as a false pitch. At 44100
    // Hz, note 69 allows 45 and gets 10; note 108 (4186 Hz) gets 4. The fundamental always stays.
    const int harmonics = std::max (1, std::min (10, (int) (0.45 * sr / hz)));
    for (size_t i = 0; i < frames; ++i)
    {
        const double t = (double) i / sr;
        double envelope = t < 0.008 ? t / 0.008 : 0.8 + 0.2 * std::exp (-(t - 0.008) / 0.05);
        if (t > seconds)
            envelope *= std::max (0.0, 1.0 - (t - seconds) / release);
        // sin (h x) by the recurrence s(h + 1) = 2 cos x s(h) - s(h - 1).
        const double x = twoPi * hz * t;
        const double c2 = 2.0 * std::cos (x);
        // Starts the recurrence at h = 1: previous is sin (0), current is sin (x). It saves a sine
        // call per harmonic.
        double previous = 0.0, current = std::sin (x), s = 0.0;
        for (int h = 1; h <= harmonics; ++h)
        {
            s += current / h;
            const double next = c2 * current - previous;
            previous = current;
            current = next;
        }
        audio[start + i] += (float) (level * envelope * s * 0.5);
    }
}
} // namespace

CorpusLane drumLane (uint32_t seed, int category, double bpm, int bars, double sampleRate)
{
    CorpusLane lane;
    lane.sampleRate = sampleRate;
    lane.bpm = bpm;
    // Two generators, so the noise samples a hit consumes do not shift the rhythm: one seed gives
    // the same hit times and levels for every category.
    Noise random (seed), noise (seed * 7919u + 17u);
    const int note = category == 0 ? 36 : category == 1 ? 39 : category == 2 ? 42 : category == 10 ? 38
                   : category == 11 ? 46 : category == 12 ? 70 : category == 3 ? 60 : 61;
    // A quarter of a beat in seconds, 60 / bpm / 4: 0.125 at 120 BPM.
    const double sixteenth = 15.0 / bpm;
    const int slots = bars * 16;
    for (int k = 0; k < slots; ++k)
    {
        // Beats (k = 0, 4, 8, ...) always get a hit, and the short circuit means they draw nothing
        // here.
        if (k % 4 != 0 && random.next() < 0.0f)
            continue; // about half the off-beat sixteenths
        // The 50 ms lead-in leaves room for the first hit to come early: it lands between 0.042
        // and 0.058 s.
        const double at = std::max (0.0, 0.05 + k * sixteenth + between (random, -0.008, 0.008));
        // -6 to 0 dB is a factor of about 0.5 to 1, so levels run from about 0.4 to 0.8.
        const auto level = (float) std::pow (10.0, between (random, -6.0, 0.0) / 20.0) * 0.8f;
        addDrumHit (lane.audio, category, (size_t) std::llround (at * sampleRate), level, sampleRate, noise);
        // The 0.1 s length is nominal and not the sound's decay; scoreNotes compares starts only.
        lane.notes.push_back ({ at, at + 0.1, note });
    }
    ensureLength (lane.audio, (size_t) ((0.05 + slots * sixteenth + 0.3) * sampleRate));
    return lane;
}

std::vector<float> drumOneShot (int category, float level, double seconds, double sampleRate)
{
    std::vector<float> audio;
    Noise noise (99);
    addDrumHit (audio, category, 0, level, sampleRate, noise);
    // Pads with silence, or cuts the hit off without a fade when `seconds` is shorter than it.
    audio.resize ((size_t) (seconds * sampleRate), 0.0f);
    return audio;
}

CorpusLane melodicLane (uint32_t seed, int lowest, int highest, int count, bool legato, double sampleRate)
{
    CorpusLane lane;
    lane.sampleRate = sampleRate;
    Noise random (seed);
    double t = 0.1;
    int previous = -1;
    for (int i = 0; i < count; ++i)
    {
        // One equal slice per pitch, both ends included: 48..50 draws from 0 to just under 3,
        // which floors to 0, 1 or 2.
        int note = lowest + (int) std::floor (between (random, 0.0, (double) (highest - lowest + 1) - 1.0e-9));
        // A repeated legato pitch would have no audible boundary, so it moves up one, or down one
        // at the top. This needs a range of at least two pitches.
        if (legato && note == previous)
            note = note < highest ? note + 1 : note - 1;
        previous = note;
        const double length = between (random, 0.15, 0.4);
        const auto level = (float) std::pow (10.0, between (random, -6.0, 0.0) / 20.0) * 0.6f;
        // Legato notes overlap their successor by their 10 ms release.
        addTone (lane.audio, note, t, legato ? length : length - 0.02, legato ? 0.01 : 0.02, level, sampleRate);
        // A detached tone fades out exactly at this end (20 ms less hold, 20 ms release); a legato
        // one sounds 10 ms past it.
        lane.notes.push_back ({ t, t + length, note });
        t += length + (legato ? 0.0 : between (random, 0.06, 0.2));
    }
    ensureLength (lane.audio, (size_t) ((t + 0.3) * sampleRate));
    return lane;
}

CorpusLane triadLane (uint32_t seed, double sampleRate)
{
    CorpusLane lane;
    lane.sampleRate = sampleRate;
    Noise random (seed);
    std::vector<int> roots;
    for (int r = 48; r < 60; ++r)
        roots.push_back (r);
    // A Fisher-Yates shuffle: the index drawn is 0..i - 1, never i, thanks to the 1e-9.
    for (size_t i = roots.size(); i > 1; --i)
        std::swap (roots[i - 1], roots[(size_t) between (random, 0.0, (double) i - 1.0e-9)]);

    double t = 0.1;
    for (int root : roots)
    {
        const bool minor = random.next() < 0.0f;
        for (int interval : { 0, minor ? 3 : 4, 7 })
        {
            addTone (lane.audio, root + interval, t, 1.2, 0.03, 0.3f, sampleRate);
            lane.notes.push_back ({ t, t + 1.2, root + interval });
        }
        t += 1.5;
    }
    // The tones of a triad share the very same start value, so the exact comparison falls through
    // to pitch.
    std::sort (lane.notes.begin(), lane.notes.end(), [] (const KnownNote& a, const KnownNote& b)
    {
        return a.start != b.start ? a.start < b.start : a.note < b.note;
    });
    ensureLength (lane.audio, (size_t) ((t + 0.3) * sampleRate));
    return lane;
}

CorpusLane longNoteLane (uint32_t seed, int count, double sampleRate)
{
    CorpusLane lane;
    lane.sampleRate = sampleRate;
    Noise random (seed);
    double t = 0.1;
    for (int i = 0; i < count; ++i)
    {
        // Pitches 45..74; the same one may come twice in a row.
        const int note = 45 + (int) std::floor (between (random, 0.0, 30.0 - 1.0e-9));
        addTone (lane.audio, note, t, 1.5, 0.03, 0.5f, sampleRate);
        lane.notes.push_back ({ t, t + 1.5, note });
        t += 2.0;
    }
    ensureLength (lane.audio, (size_t) ((t + 0.3) * sampleRate));
    return lane;
}

// Harmonic mean, 0 when nothing matched. With 10 known, 8 found and 6 matched: precision 0.75,
// recall 0.6, f1 about 0.67.
double Score::f1() const noexcept
{
    const double p = precision(), r = recall();
    return p + r > 0.0 ? 2.0 * p * r / (p + r) : 0.0;
}

Score scoreNotes (const std::vector<KnownNote>& known, const std::vector<QuorvelMidiTx::Note>& found)
{
    Score score;
    score.known = (int) known.size();
    score.found = (int) found.size();
    std::vector<bool> used (known.size(), false);
    double errorSum = 0.0;
    for (const auto& note : found)
    {
        int best = -1;
        // Starts at the 50 ms limit, so the first candidate has to be nearer than that.
        double bestError = 0.05;
        for (size_t k = 0; k < known.size(); ++k)
        {
            const double error = std::abs (note.start - known[k].start);
            // Among equally near candidates (chord tones) the same pitch is preferred.
            const bool better = error < bestError - 1.0e-9
                             || (error <= bestError + 1.0e-9 && best >= 0 && known[k].note == note.note
                                 && known[(size_t) best].note != note.note);
            // The 1e-9 margin treats chord tones as equally near. For a found 64 against a triad
            // 60, 64, 67: 60 is taken first, 64 replaces it on pitch, and 67 cannot displace 64.
            if (! used[k] && error <= 0.05 && better)
            {
                best = (int) k;
                bestError = error;
            }
        }
        if (best < 0)
            continue;
        // A known note is used up once, so a doubled detection stays unmatched and lowers the
        // precision.
        used[(size_t) best] = true;
        ++score.matched;
        errorSum += bestError;
        if (known[(size_t) best].note == note.note)
            ++score.exactPitch;
    }
    // The mean of absolute errors, early and late alike. 0 also stands for no match at all, so
    // read it together with `matched`.
    score.meanOnsetErrorMs = score.matched > 0 ? errorSum / score.matched * 1000.0 : 0.0;
    return score;
}
} // namespace lumbrant::test
