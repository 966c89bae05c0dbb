// Audio-to-MIDI transcription: the edge values of the attack, segment, velocity
// and note rules, the guards against bad input, and the accuracy goals on the
// seeded synthesised corpus.

#include "export/Transcription.h"
#include "support/SampleFiles.h"
#include "support/SignalMakers.h"
#include "support/TranscriptionCorpus.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace lumbrant::test;
using QuorvelMidiTx::Note;
using QuorvelMidiTx::Stats;

namespace
{
// Builds signals with known notes, sends them through run into transcribe at a fixed 44.1 kHz, and
// compares the notes and Stats that come back. The category picks the route: the drum categories
// give fixed-length hits, 5 and 7 follow one pitch at a time, and 6 looks for chords. Attacks come
// from the given hit times, or are detected in the audio when that list is empty. The early tests
// pin single rules on small hand-made signals; the later ones pool scores over seeded lanes, so
// their results repeat from run to run.
constexpr double sr = 44100.0;

std::vector<Note> run (const std::vector<float>& x, int category, const std::vector<double>& hits = {},
                       double tempo = 120.0, Stats* stats = nullptr)
{
    return QuorvelMidiTx::transcribe (x, sr, category, hits, tempo, stats);
}

/** Kick one-shots (the corpus's kick, peak `level`) at the given times. */
std::vector<float> kicksAt (const std::vector<double>& times, double seconds, float level = 0.8f)
{
    auto hit = drumOneShot (0, 1.0f, 0.6);
    // The one-shot's own peak is measured so that `level` becomes the true peak of each kick.
    // Kicks that overlap add up and can exceed it.
    float peak = 0.0f;
    for (float v : hit)
        peak = std::max (peak, std::abs (v));
    std::vector<float> x ((size_t) (seconds * sr), 0.0f);
    for (double t : times)
    {
        // Rounds instead of truncating, since a product such as t * sr can land just below the
        // intended sample.
        const auto at = (size_t) std::llround (t * sr);
        // A kick that starts near the end is cut at the buffer's edge, and one placed after it
        // adds nothing.
        for (size_t i = 0; i < hit.size() && at + i < x.size(); ++i)
            x[at + i] += hit[i] / peak * level;
    }
    return x;
}

/** A saw-like tone of `hz` from `start` for `seconds`, silent around it. */
std::vector<float> toneAt (double hz, double start, double seconds, double total, float level = 0.5f)
{
    std::vector<float> x ((size_t) (total * sr), 0.0f);
    const auto first = (size_t) (start * sr);
    // A tone longer than the buffer is cut without its release; DrumNoteLengthFollowsTheTempo
    // relies on that.
    for (size_t i = 0; i < (size_t) (seconds * sr) && first + i < x.size(); ++i)
    {
        const double t = (double) i / sr;
        // A 5 ms rise gives a clear attack and a 10 ms fall avoids a click at the release. Because
        // t stays below `seconds`, neither factor goes negative.
        const double envelope = std::min (1.0, t / 0.005) * std::min (1.0, (seconds - t) / 0.01);
        double s = 0.0;
        for (int h = 1; h <= 6; ++h)
            s += std::sin (6.283185307179586 * hz * h * t) / h;
        x[first + i] = (float) (level * envelope * s * 0.5);
    }
    return x;
}
} // namespace

TEST (Transcription, ShortAndSilentInputsGiveNoNotes)
{
    Stats stats;
    // A marker value: input too short to analyse must still fill in duration and peak but leave
    // this field alone.
    stats.attacks = 5;
    // One sample below 2048. It is loud, so the length alone has to be what stops it.
    std::vector<float> shortInput (2047, 0.5f);
    EXPECT_TRUE (run (shortInput, 0, {}, 120.0, &stats).empty());
    EXPECT_NEAR (stats.duration, 2047.0 / sr, 1e-12);
    // 20 log10(0.5) is -6.02 dB.
    EXPECT_NEAR (stats.peakDb, -6.02f, 0.01f);
    EXPECT_EQ (stats.attacks, 5); // left as the caller set it

    const std::vector<float> silence (44100, 0.0f);
    EXPECT_TRUE (run (silence, 5, {}, 120.0, &stats).empty());
    // Silence reports a floor of -100 dB, not minus infinity.
    EXPECT_EQ (stats.peakDb, -100.0f);
    EXPECT_TRUE (run ({}, 0, {}, 120.0, &stats).empty());
    EXPECT_EQ (stats.duration, 0.0);
}

TEST (Transcription, KnownHitsGiveDrumNotesAndHideNearbyAttacks)
{
    const std::vector<double> hits { 0.0, 0.5, 1.0, 1.5 };
    auto x = kicksAt (hits, 2.0);
    // A second, detected attack 30 ms after the third hit.
    mixInto (x, kicksAt ({ 1.03 }, 2.0, 0.8f));
    Stats stats;
    const auto notes = run (x, 0, hits, 120.0, &stats);
    ASSERT_EQ (notes.size(), 4u);
    // The extra attack at 1.03 s is absorbed by the known hit at 1.0 s, so it counts neither as a
    // note nor as an attack.
    EXPECT_EQ (stats.attacks, 4);
    for (size_t i = 0; i < notes.size(); ++i)
    {
        EXPECT_EQ (notes[i].note, 36);
        EXPECT_DOUBLE_EQ (notes[i].start, hits[i]);
        // An upper limit only: at 120 bpm a drum note is at most a quarter of a beat, 0.5 / 4 =
        // 0.125 s.
        EXPECT_LE (notes[i].end - notes[i].start, 0.125 + 1e-12);
        EXPECT_GT (notes[i].end, notes[i].start);
    }
}

TEST (Transcription, DrumAttacksTooCloseMergeAndVelocitiesSpanTheirRange)
{
    // 20 ms apart: one note.
    const auto pair = kicksAt ({ 0.2, 0.22 }, 1.0);
    EXPECT_EQ (run (pair, 0).size(), 1u);

    // The loudest gets 127, one 30 dB (or more) below it 20.
    auto x = kicksAt ({ 0.1 }, 2.0, 0.9f);
    // 30 dB down is a factor of 0.0316, a peak near 0.028.
    mixInto (x, kicksAt ({ 1.0 }, 2.0, 0.9f * (float) std::pow (10.0, -30.0 / 20.0)));
    // Passing the hit times keeps this about velocity: the quiet kick need not be found by the
    // detector.
    const auto notes = run (x, 0, { 0.1, 1.0 });
    ASSERT_EQ (notes.size(), 2u);
    EXPECT_EQ (notes[0].velocity, 127);
    EXPECT_EQ (notes[1].velocity, 20);
}

TEST (Transcription, DrumNoteLengthFollowsTheTempo)
{
    // A drum sound that holds past the input's end, so its segment outlasts any
    // of these note lengths.
    const auto held = toneAt (200.0, 0.1, 2.0, 1.5);
    struct Case { double tempo, length; };
    // The length is 15 / tempo seconds with the tempo held to 40 to 240: 120 gives 0.125, while 30
    // becomes 40 and gives 0.375. NaN, zero and negative tempos end at the same 0.375 as the lower
    // limit.
    const Case cases[] = { { 120.0, 0.125 }, { 30.0, 0.375 }, { 300.0, 15.0 / 240.0 }, { 240.0, 15.0 / 240.0 },
                           { std::numeric_limits<double>::quiet_NaN(), 0.375 }, { 0.0, 0.375 }, { -90.0, 0.375 } };
    for (const auto& c : cases)
    {
        const auto notes = run (held, 0, { 0.1 }, c.tempo);
        ASSERT_EQ (notes.size(), 1u) << c.tempo;
        EXPECT_NEAR (notes[0].end - notes[0].start, c.length, 1e-9) << c.tempo;
    }
}

TEST (Transcription, BadHitTimesAndSamplesAreIgnored)
{
    const auto x = kicksAt ({ 0.5 }, 1.0);
    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    Stats stats;
    // The good hit comes last, so a bad entry must be skipped and not end the list. The input is
    // 1.0 s long, which makes 1.0 the first time that is too late.
    const auto notes = run (x, 0, { nan, inf, -inf, -0.2, 1.0, 5.0, 0.5 }, 120.0, &stats);
    ASSERT_EQ (notes.size(), 1u);
    EXPECT_DOUBLE_EQ (notes[0].start, 0.5);
    EXPECT_EQ (stats.attacks, 1);

    // Samples that are not numbers count as silence.
    auto poisoned = x;
    // Spread over the whole signal, including the kick itself, so one bad sample leaking into a
    // running sum or a peak would spoil the result.
    for (size_t i = 0; i < poisoned.size(); i += 97)
        poisoned[i] = std::numeric_limits<float>::quiet_NaN();
    poisoned[3] = std::numeric_limits<float>::infinity();
    // No hit times here: the detector has to find the kick in the damaged signal by itself.
    const auto still = run (poisoned, 0);
    ASSERT_EQ (still.size(), 1u);
    EXPECT_NEAR (still[0].start, 0.5, 0.005);
}

TEST (Transcription, HeldBassNoteAndUnpitchedSegments)
{
    // 110 Hz from 0.2 s to 1.2 s: one note 45 from the attack to the release.
    const auto bass = toneAt (110.0, 0.2, 1.0, 2.0);
    const auto notes = run (bass, 5);
    ASSERT_EQ (notes.size(), 1u);
    EXPECT_EQ (notes[0].note, 45);
    // Without given hits the start is an estimate, so it gets a tolerance where the known-hit
    // tests demand equality.
    EXPECT_NEAR (notes[0].start, 0.2, 0.01);
    EXPECT_NEAR (notes[0].end, 1.2, 0.03);

    // A noise burst among pitched notes takes their median; alone it is 60.
    auto mixed = toneAt (110.0, 0.2, 0.5, 3.0);
    mixInto (mixed, toneAt (220.0, 1.0, 0.5, 3.0));
    auto burst = noiseOneShot (0.4, sr);
    // Appended at 3.0 s, well after the second tone ends at 1.5 s, so the burst forms a segment of
    // its own.
    mixed.insert (mixed.end(), burst.begin(), burst.end());
    const auto withBurst = run (mixed, 5);
    ASSERT_EQ (withBurst.size(), 3u);
    EXPECT_EQ (withBurst[2].note, withBurst[1].note); // median of {45, 57}: the upper middle
    // With no pitched neighbour there is no median to borrow, which leaves the fixed 60.
    const auto alone = run (noiseOneShot (0.4, sr), 7);
    ASSERT_EQ (alone.size(), 1u);
    EXPECT_EQ (alone[0].note, 60);
}

TEST (Transcription, SynthChordsGiveOneNotePerPitch)
{
    auto chord = toneAt (220.0, 0.1, 1.0, 1.5, 0.3f);
    mixInto (chord, toneAt (277.18, 0.1, 1.0, 1.5, 0.3f));
    mixInto (chord, toneAt (329.63, 0.1, 1.0, 1.5, 0.3f));
    const auto notes = run (chord, 6);
    ASSERT_EQ (notes.size(), 3u);
    // 220, 277.18 and 329.63 Hz are notes 57, 61 and 64, expected from lowest to highest.
    EXPECT_EQ (notes[0].note, 57);
    EXPECT_EQ (notes[1].note, 61);
    EXPECT_EQ (notes[2].note, 64);
    for (const auto& n : notes)
    {
        // Exact equality holds because the notes of a chord share one segment; only the pitch
        // differs.
        EXPECT_EQ (n.start, notes[0].start);
        EXPECT_EQ (n.end, notes[0].end);
        EXPECT_EQ (n.velocity, notes[0].velocity);
    }
    // The same chord on a bass lane is pitch-tracked: one note.
    EXPECT_EQ (run (chord, 5).size(), 1u);
}

TEST (Transcription, DrumOnsetsMeetTheAccuracyGoal)
{
    Score total;
    double errorSum = 0.0;
    int round = 0;
    for (int category : { 0, 1, 2, 10, 12 })
        for (double bpm : { 96.0, 120.0, 140.0 })
        {
            // The running round gives each of the 15 category and tempo pairs its own seed, 100 to
            // 114. Reordering the loops changes which audio each pair gets.
            const auto lane = drumLane ((uint32_t) (100 + round++), category, bpm, 2);
            const auto notes = run (lane.audio, category, {}, bpm);
            const auto score = scoreNotes (lane.notes, notes);
            // Only the pitch of matched hits is tested here; missed and surplus hits are left to
            // the F1 goal below.
            EXPECT_EQ (score.exactPitch, score.matched) << category;
            total.known += score.known;
            total.found += score.found;
            total.matched += score.matched;
            // Turns each lane's mean back into a sum, so the final figure is a mean over hits and
            // not over lanes.
            errorSum += score.meanOnsetErrorMs * score.matched;
        }
    // The lower bound of 1 avoids dividing by zero when nothing matched, and the F1 check then
    // reports the failure.
    const double meanError = errorSum / std::max (total.matched, 1);
    std::cout << "drum onsets: F1 " << total.f1() << ", mean onset error " << meanError << " ms over " << total.known
              << " hits\n";
    EXPECT_GE (total.f1(), 0.97);
    EXPECT_LE (meanError, 5.0);
}

TEST (Transcription, SequencedDrumsAreExact)
{
    for (int category : { 0, 1, 2 })
    {
        const auto lane = drumLane ((uint32_t) (200 + category), category, 120.0, 2);
        std::vector<double> hits;
        // Hit times are rounded to whole samples, and the notes must return exactly those times,
        // not the unrounded corpus ones.
        for (const auto& n : lane.notes)
            hits.push_back (std::round (n.start * sr) / sr);
        const auto notes = run (lane.audio, category, hits);
        ASSERT_EQ (notes.size(), hits.size()) << category;
        for (size_t i = 0; i < notes.size(); ++i)
        {
            EXPECT_DOUBLE_EQ (notes[i].start, hits[i]);
            EXPECT_EQ (notes[i].note, lane.notes[i].note);
        }
    }
}

TEST (Transcription, MelodicLinesMeetTheAccuracyGoals)
{
    struct Case { const char* name; int category, lowest, highest; bool legato; double f1; };
    const Case cases[] = {
        { "detached bass", 5, 36, 55, false, 0.9 },
        { "detached lead", 7, 60, 84, false, 0.9 },
        { "legato bass", 5, 36, 55, true, 0.85 },
        { "legato lead", 7, 60, 84, true, 0.85 },
    };
    for (const auto& c : cases)
    {
        Score total;
        // Counts from three seeds are pooled before scoring, so a single weak line can be offset
        // by the others.
        for (uint32_t seed = 1; seed <= 3; ++seed)
        {
            const auto lane = melodicLane (seed * 31u, c.lowest, c.highest, 20, c.legato);
            const auto score = scoreNotes (lane.notes, run (lane.audio, c.category));
            total.known += score.known;
            total.found += score.found;
            total.matched += score.matched;
            total.exactPitch += score.exactPitch;
        }
        std::cout << c.name << ": F1 " << total.f1() << ", exact pitch " << total.exactShare() << "\n";
        EXPECT_GE (total.f1(), c.f1) << c.name;
        // Connected notes are held only to their lower F1 goal; the exact pitch share is required
        // just where notes are detached.
        if (! c.legato)
            EXPECT_GE (total.exactShare(), 0.95) << c.name;
    }
}

TEST (Transcription, CleanTriadsAndNoPhantomChords)
{
    const auto triads = triadLane (11);
    const auto notes = run (triads.audio, 6);
    int exact = 0;
    // The corpus stores each triad as three consecutive notes, so k is the first note of a chord.
    for (size_t k = 0; k < triads.notes.size(); k += 3)
    {
        std::vector<int> want { triads.notes[k].note, triads.notes[k + 1].note, triads.notes[k + 2].note };
        // Collects each note starting within 50 ms of the chord. The vectors must match in order
        // and size, so a missing, surplus or misordered pitch loses the whole triad.
        std::vector<int> got;
        for (const auto& n : notes)
            if (std::abs (n.start - triads.notes[k].start) < 0.05)
                got.push_back (n.note);
        exact += got == want ? 1 : 0;
    }
    EXPECT_EQ (exact, 12);

    // Single notes on the chord route: a harmonic taken for a second pitch would raise the count
    // above the corpus's.
    const auto single = longNoteLane (12, 8);
    const auto found = run (single.audio, 6);
    EXPECT_EQ (found.size(), single.notes.size());
    const auto score = scoreNotes (single.notes, found);
    // With the counts already equal, this requires every note to be right.
    EXPECT_EQ (score.exactPitch, (int) single.notes.size());
}


