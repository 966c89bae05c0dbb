/*
 * Checks the tempo and pitch renderer along with the resampler, the warp and the overlap search,
 * using generated sines, noise, chords and drum hits. Most tests pass channel pointers, a target
 * length, a shift in semitones and optional anchors to renderTempoPitch, then measure the length,
 * frequency, attack times or loop seam of the vectors it fills. A refused request returns false
 * and empties the output, whereas an aborted one still returns true at full length with silence.
 * The abort tests set up a ScopedJob on the rendering thread before the render starts.
 */
#include "analysis/AbortFlag.h"
#include "analysis/Stretch.h"
#include "support/LoopFixtures.h"
#include "support/StretchSignals.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <random>
#include <thread>

using namespace lumbrant::test::stretch;
using Channels = std::vector<std::vector<float>>;

namespace
{
constexpr double rate = 44100.0;

// The result borrows the channels' memory, so the channels must outlive it and must not be resized
// while it is in use.
std::vector<const float*> pointersOf (const Channels& channels)
{
    std::vector<const float*> result;
    for (const auto& channel : channels)
        result.push_back (channel.data());
    return result;
}

// Anchors spread evenly over the loop (identity map).
std::vector<QuorvelTempo::WarpAnchor> evenAnchors (int count)
{
    // Positions are fractions of the loop: 8 anchors lie at 0, 0.125 and so on up to 0.875, with
    // none at 1.0. A count of 0 gives an empty list.
    std::vector<QuorvelTempo::WarpAnchor> anchors;
    for (int i = 0; i < count; ++i)
        anchors.push_back ({ (double) i / count, (double) i / count });
    return anchors;
}

// A start at or past the end also gives true, so callers check the size first.
bool allZero (const std::vector<float>& v, size_t from)
{
    for (size_t i = from; i < v.size(); ++i)
        if (v[i] != 0.0f)
            return false;
    return true;
}
} // namespace

TEST (QuorvelStretch, RenderGivesExactLengthOrRefuses)
{
    enum class SameAs { nothing, plainResample, noAnchors };
    struct Case
    {
        const char* what;
        int inFrames, outFrames;
        double semitones;
        int anchorCount; // 0 passes no anchor list
        bool ok;
        SameAs sameAs;
    };
    // The stretch depends on length and shift together. For +3, 37083 frames times 1.1892 is about
    // 44099, almost the input length, so only resampling is left to do. Doubling the length with
    // +7 needs 2 * 1.4983 = 2.997, just under the warp's limit of 3, while +8 needs 3.17 and is
    // refused. 44101 frames are a change of only 0.0023 %, which does not count as one.
    const Case cases[] = {
        { "input too short", 4095, 44100, 0.0, 0, false, SameAs::nothing },
        { "output too short", 44100, 4095, 0.0, 0, false, SameAs::nothing },
        { "change under 0.005 %", 44100, 44101, 0.0, 0, false, SameAs::nothing },
        { "0.2 % longer is resampled", 44100, 44188, 0.0, 0, true, SameAs::plainResample },
        { "three anchors are ignored", 100000, 125000, 0.0, 3, true, SameAs::noAnchors },
        { "tempo change with anchors", 88200, 82688, 0.0, 8, true, SameAs::nothing },
        { "octave up at equal length", 44100, 44100, 12.0, 0, true, SameAs::nothing },
        { "shift within 0.2 % of the input", 44100, 37083, 3.0, 0, true, SameAs::nothing },
        { "twice as long, +7 (ratio 2.997)", 44100, 88200, 7.0, 0, true, SameAs::nothing },
        { "twice as long, +8 (ratio 3.17)", 44100, 88200, 8.0, 0, false, SameAs::nothing },
        { "shift of a loop too short to stretch", 6000, 6000, 2.0, 0, false, SameAs::nothing },
        { "shift that is not a number", 44100, 44100, std::nan (""), 0, false, SameAs::nothing },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const Channels input { makeSine (330.0, c.inFrames, rate), makeSine (495.0, c.inFrames, rate) };
        const auto pointers = pointersOf (input);
        const auto anchors = evenAnchors (c.anchorCount);

        // The vector starts with stale content, so the check for an empty result shows that a
        // refusal clears it.
        Channels out { { 1.0f } };
        const bool ok = QuorvelStretch::renderTempoPitch (pointers.data(), 2, c.inFrames, c.outFrames, c.semitones, out,
                                                          c.anchorCount > 0 ? &anchors : nullptr, rate);
        ASSERT_EQ (ok, c.ok);
        if (! ok)
        {
            EXPECT_TRUE (out.empty());
            continue;
        }
        ASSERT_EQ (out.size(), 2u);
        for (const auto& channel : out)
            EXPECT_EQ (channel.size(), (size_t) c.outFrames);

        if (c.sameAs == SameAs::plainResample)
        {
            // Exact equality is asked for: a change this small must take the plain resampler's
            // path, with no overlap-add on top.
            std::vector<float> resampled;
            QuorvelStretch::resampleSinc (input[0], c.inFrames, resampled, c.outFrames);
            EXPECT_EQ (out[0], resampled);
        }
        if (c.sameAs == SameAs::noAnchors)
        {
            // A list too short to be used must leave no trace, so the output has to equal a render
            // without any list, sample for sample.
            Channels plain;
            ASSERT_TRUE (QuorvelStretch::renderTempoPitch (pointers.data(), 2, c.inFrames, c.outFrames, 0.0, plain, nullptr, rate));
            EXPECT_EQ (out, plain);
        }
    }
}

TEST (QuorvelStretch, WarpAcceptsLengthRatiosFromPointThreeToThree)
{
    struct Case
    {
        int inFrames, outFrames;
        bool ok;
    };
    // In the last two rows the ratios are about 1.95 and 0.51, well within the limits, so the
    // length of 8191 alone causes the refusal, once as input and once as output.
    const Case cases[] = {
        { 30000, 9000, true }, { 30000, 8999, false }, // 0.3 and just under
        { 10000, 30000, true }, { 10000, 30001, false }, // 3 and just over
        { 8191, 16000, false }, { 16000, 8191, false },  // under 8192 frames
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::to_string (c.inFrames) + " -> " + std::to_string (c.outFrames));
        const auto input = makeSine (220.0, c.inFrames, rate);
        const float* pointer = input.data();
        Channels out;
        ASSERT_EQ (QuorvelStretch::wsolaWarp (&pointer, 1, c.inFrames, out, c.outFrames, {}, rate), c.ok);
        if (c.ok)
        {
            ASSERT_EQ (out.size(), 1u);
            EXPECT_EQ (out[0].size(), (size_t) c.outFrames);
        }
    }
}

TEST (QuorvelStretch, SearchKeepsTheReferencePhaseNearTheMap)
{
    struct Case
    {
        const char* what;
        double hz;        // 0 for silence, < 0 for noise
        int referenceAway; // reference start minus expected start
        int lo, hi;        // search range around expected
        int wanted;        // result minus expected
    };
    // A tone matches its reference once per period, and the match nearest to the map has to win.
    // At 220 Hz the period is about 200 samples, so 90 late competes with 110 early; at 110 Hz it
    // is about 401, so 150 early competes with 251 late. Silence gives no preference, and in the
    // empty range the low bound exceeds the high one; both fall back to the expected start.
    const Case cases[] = {
        { "noise continuing exactly", -1.0, 0, -512, 512, 0 },
        { "noise continuing 40 samples late", -1.0, 40, -512, 512, 40 },
        { "220 Hz, in phase 90 samples late", 220.0, 90, -512, 512, 90 },
        { "110 Hz, in phase 150 samples early", 110.0, -150, -512, 512, -150 },
        { "silence follows the map", 0.0, 300, -512, 512, 0 },
        { "short range in full", 220.0, 10, -12, 11, 10 },
        { "empty range", 220.0, 0, 5, -5, 0 },
    };
    const int expected = 20000;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        std::vector<float> signal = c.hz > 0.0 ? makeSine (c.hz, 40000, rate) : std::vector<float> (40000, 0.0f);
        if (c.hz < 0.0)
        {
            // The seed is fixed, so the signal is the same on each run. Noise has a single good
            // match, unlike a tone, and dividing by 2^32 puts it between -0.5 and 0.5.
            std::mt19937 noise (5);
            for (auto& v : signal)
                v = (float) noise() / 4294967296.0f - 0.5f;
        }
        const int found = QuorvelStretch::wsolaBestStart (signal.data(), expected + c.lo, expected + c.hi,
                                                          expected + c.referenceAway, expected, 2048);
        // One sample of leeway is allowed, since the period of a tone is not a whole number of
        // samples.
        EXPECT_NEAR (found - expected, c.wanted, 1);
    }
}

TEST (QuorvelStretch, ResamplerHandlesDegenerateSizes)
{
    struct Case
    {
        size_t inputSize;
        int inFrames, outFrames;
        size_t outSize;
    };
    const Case cases[] = {
        { 1000, 1000, 0, 0 },    // nothing asked for
        { 1000, 1000, -5, 0 },   // negative length
        { 1, 1, 300, 300 },      // a single input sample gives silence
        { 100, 5000, 200, 200 }, // claims more input than it holds
    };
    for (const auto& c : cases)
    {
        // The output starts with 7 samples, so each row also shows that old content is replaced
        // and not added to.
        std::vector<float> in (c.inputSize, 0.5f), out (7, 1.0f);
        QuorvelStretch::resampleSinc (in, c.inFrames, out, c.outFrames);
        ASSERT_EQ (out.size(), c.outSize);
        // This holds for the single-sample row only: one sample gives nothing to interpolate
        // between. For the row that claims too much input, just the output length is checked.
        if (c.inFrames < 2)
        {
            EXPECT_TRUE (allZero (out, 0));
        }
    }
}

TEST (QuorvelStretch, ShiftMovesPitchBySemitones)
{
    struct Case
    {
        double semitones;
        int inFrames, outFrames;
        double inHz, wantedHz;
        double anchorEveryMs; // 0: no anchors
    };
    // Length and shift are independent: 88200 to 82688 frames is a tempo change from 120 to 128
    // BPM, yet +3 semitones must still multiply the pitch by 2^(3/12) = 1.1892 and by nothing
    // else.
    const Case cases[] = {
        { 12.0, 88200, 88200, 220.0, 440.0, 0.0 },             // octave up, same length
        { 3.0, 88200, 82688, 220.0, 220.0 * 1.189207115, 0.0 }, // +3 while 120 -> 128 BPM
        { -7.0, 88200, 88200, 440.0, 440.0 * 0.667419927, 0.0 },
        { 5.0, 88200, 88200, 55.0, 55.0 * 1.334839854, 0.0 },   // bass: periods longer than the
        { 1.0, 88200, 82688, 110.0, 110.0 * 1.059463094, 0.0 }, // search's pull
        // A steady tone whose ripples were taken for onsets 41 ms apart.
        { 0.0, 176400, 165375, 220.0, 220.0, 41.0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::to_string (c.semitones) + " semitones from " + std::to_string (c.inHz) + " Hz");
        const auto input = makeSine (c.inHz, c.inFrames, rate);
        const float* pointer = input.data();
        std::vector<QuorvelTempo::WarpAnchor> anchors;
        // Source and target positions are equal, so these anchors ask for an even stretch.
        // Starting at 2 ms and repeating every 41 ms, they must not bend the pitch of the tone.
        // With a spacing of 0 the loop does not run.
        for (double t = 0.002; c.anchorEveryMs > 0.0 && t < c.inFrames / rate; t += 0.001 * c.anchorEveryMs)
            anchors.push_back ({ t * rate / c.inFrames, t * rate / c.inFrames });

        Channels out;
        ASSERT_TRUE (QuorvelStretch::renderTempoPitch (&pointer, 1, c.inFrames, c.outFrames, c.semitones, out,
                                                       anchors.empty() ? nullptr : &anchors, rate));
        ASSERT_EQ (out.size(), 1u);
        // The first and last tenths are left out, so the edges do not disturb the measurement. The
        // tolerance of 0.5 % is about 9 cents, far less than the 100 of a semitone.
        const double hz = measureFrequency (out[0], c.outFrames / 10, c.outFrames * 9 / 10, rate);
        EXPECT_NEAR (hz, c.wantedHz, 0.005 * c.wantedHz);
    }
}

TEST (QuorvelStretch, AnchorsPutAttacksOnTheNewSixteenths)
{
    struct Case
    {
        double fromBpm, toBpm, semitones;
        int channels;
        HitSound sound;
    };
    const Case cases[] = {
        { 120.0, 128.0, 0.0, 1, HitSound::click },
        { 120.0, 128.0, 3.0, 1, HitSound::click },
        { 120.0, 128.0, 0.0, 2, HitSound::kit },
        { 120.0, 104.0, -2.0, 2, HitSound::kit },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::to_string (c.toBpm) + " BPM, " + std::to_string (c.semitones) + " semitones");
        // Two bars played up to 8 ms off the grid, anchored back onto it.
        const auto loop = makeHitLoop (c.fromBpm, 2, rate, c.channels, 8.0, c.sound);
        const auto anchors = anchorsOnGrid (loop);
        const auto pointers = loop.pointers();
        // A faster tempo gives fewer frames: 176400 frames taken from 120 to 128 BPM become
        // 165375.
        const int outFrames = (int) std::llround (loop.frames * c.fromBpm / c.toBpm);

        Channels out;
        ASSERT_TRUE (QuorvelStretch::renderTempoPitch (pointers.data(), c.channels, loop.frames, outFrames, c.semitones,
                                                       out, &anchors, rate));
        // The hits start up to 8 ms off the grid, so an even stretch could not reach 1 ms; the
        // anchors have to move the attacks.
        EXPECT_LE (worstGridErrorMs (loop, mixDown (out)), 1.0);
    }
}

TEST (QuorvelStretch, ChordLoopKeepsItsPitchAtEveryTempoAndShift)
{
    // Sustained chords over a bass note on every beat: overlap-add frames that
    // are not aligned on the waveform turn a tempo change into a pitch change
    // on such a loop, which a plain tone or a drum loop does not show.
    const auto loop = makeChordBassLoop (120.0, rate);
    const auto anchors = anchorsOnGrid (loop);
    const auto pointers = loop.pointers();
    // Ten peaks are kept from the source but five are taken from each render, because stretching
    // can change which partials are strongest without changing their pitch.
    const auto sourcePeaks = strongestPeaksHz (loop.channels[0], rate, 10);
    ASSERT_EQ (sourcePeaks.size(), 10u);

    for (double ratio : { 0.85, 0.93, 1.0, 1.07, 1.15 }) // host tempo / loop tempo
    {
        for (double shift : { -5.0, -2.0, 0.0, 3.0, 5.0 })
        {
            SCOPED_TRACE ("tempo x " + std::to_string (ratio) + ", " + std::to_string (shift) + " semitones");
            // The ratio is host tempo over loop tempo, so dividing by it makes the render shorter
            // when the host is faster.
            const int outFrames = (int) std::llround (loop.frames / ratio);
            Channels out;
            // One combination has ratio 1.0 and shift 0, which changes neither length nor pitch.
            // It must still render here, as the anchors are a request of their own.
            ASSERT_TRUE (QuorvelStretch::renderTempoPitch (pointers.data(), 1, loop.frames, outFrames, shift, out,
                                                           &anchors, rate));
            ASSERT_EQ (out.size(), 1u);

            std::vector<double> wanted;
            for (double hz : sourcePeaks)
                wanted.push_back (hz * std::pow (2.0, shift / 12.0));
            EXPECT_LE (worstPeakMismatch (strongestPeaksHz (out[0], rate, 5), wanted), 0.005);

            const auto attacks = clickAttacks (out[0], rate);
            // The loop has eight beats and each must show one attack. A lost or doubled click
            // changes the count even if all the others sit on the grid.
            EXPECT_EQ (attacks.size(), 8u);
            EXPECT_LE (lumbrant::test::worstAttackOffGridMs (attacks, outFrames, 32, rate), 1.0);
        }
    }
}

TEST (QuorvelStretch, RenderedLoopHasNoStepAtItsSeam)
{
    struct Case
    {
        int inFrames, outFrames;
        double periods;   // whole periods of the sine in the loop
        double semitones; // -1000 resamples alone; otherwise a full render
    };
    // Marks the rows that call the resampler directly. It is assigned and compared as the same
    // constant, so the test for equality is exact.
    constexpr double resampleOnly = -1000.0;
    const Case cases[] = {
        { 44100, 40000, 441.0, resampleOnly }, // shrink: band-limited
        { 44100, 48000, 441.0, resampleOnly }, // grow
        { 44100, 44188, 57.0, resampleOnly },
        { 88200, 66150, 1500.0, resampleOnly },
        { 88200, 82688, 440.0, 0.0 }, // stretched
        { 88200, 100000, 110.0, 0.0 },
        { 88200, 88200, 220.0, 12.0 }, // shifted
        { 88200, 82688, 55.0, 3.0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::to_string (c.inFrames) + " -> " + std::to_string (c.outFrames) + ", "
                      + std::to_string (c.semitones) + " semitones");
        // A whole number of periods makes the source itself seamless, so a jump at the seam of the
        // output must come from the rendering. 441 periods in 44100 frames are a 441 Hz tone.
        const auto input = makeSine (c.periods * rate / c.inFrames, c.inFrames, rate);
        std::vector<float> out;
        if (c.semitones == resampleOnly)
        {
            QuorvelStretch::resampleSinc (input, c.inFrames, out, c.outFrames);
        }
        else
        {
            const float* pointer = input.data();
            Channels rendered;
            ASSERT_TRUE (QuorvelStretch::renderTempoPitch (&pointer, 1, c.inFrames, c.outFrames, c.semitones, rendered, nullptr, rate));
            out = rendered[0];
        }
        ASSERT_EQ (out.size(), (size_t) c.outFrames);

        // When the loop repeats, the last sample is followed by the first, so that step may be no
        // larger than the largest one inside the loop, plus 1 %.
        float largestStep = 0.0f;
        for (size_t j = 1; j < out.size(); ++j)
            largestStep = std::max (largestStep, std::abs (out[j] - out[j - 1]));
        EXPECT_LE (std::abs (out.front() - out.back()), largestStep * 1.01f);

        if (c.semitones == resampleOnly)
        {
            // Both ends follow the ideal sine as closely as the middle does.
            for (int j : { 0, 1, 2, 8, 16, c.outFrames / 2, c.outFrames - 17, c.outFrames - 2, c.outFrames - 1 })
            {
                // The output keeps the same number of periods over its new length, which gives the
                // phase at sample j. A resampler that took the outside of the loop as silence
                // would sag at the first and last positions listed.
                const double ideal = std::sin (6.283185307179586 * c.periods * j / c.outFrames);
                EXPECT_NEAR (out[(size_t) j], ideal, 0.01) << "at output sample " << j;
            }
        }
    }
}

TEST (QuorvelStretch, RaisedAbortFlagEndsTheRenderEarly)
{
    const auto loop = makeHitLoop (120.0, 2, rate, 2, 0.0, HitSound::kit);
    const auto pointers = loop.pointers();
    // Already raised before the render begins, so the earliest point at which each path looks at
    // it can be checked exactly.
    std::atomic<bool> stop { true };
    // Remains in force for every row, since it lives until the end of the test.
    QuorvelAbort::ScopedJob job (&stop, 8);

    struct Case
    {
        const char* what;
        int outFrames;
        double semitones;
        size_t silentFrom; // the first frame is laid before the first abort test
    };
    // An extra 100 frames are too small a change for stretching, so this row goes through the
    // resampler alone and is silent from the start, as the shifted one is. Only the stretch leaves
    // its first frame behind.
    const Case cases[] = {
        { "stretch", 200000, 0.0, 1024 },
        { "shift", loop.frames, 4.0, 0 }, // the resampler stops before its first output
        { "small change", loop.frames + 100, 0.0, 0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        Channels out;
        // An aborted render still reports success and keeps the requested length. A caller that
        // needs to know whether the audio is complete has to look at the flag itself.
        ASSERT_TRUE (QuorvelStretch::renderTempoPitch (pointers.data(), 2, loop.frames, c.outFrames, c.semitones, out, nullptr, rate));
        ASSERT_EQ (out.size(), 2u);
        for (const auto& channel : out)
        {
            ASSERT_EQ (channel.size(), (size_t) c.outFrames);
            EXPECT_TRUE (allZero (channel, c.silentFrom));
        }
    }
}

TEST (QuorvelStretch, AbortRaisedMidRenderLeavesTheRestSilent)
{
    // A minute of a looped kit bar, long enough that the flag is raised
    // while the stretch is still running.
    const auto bar = makeHitLoop (120.0, 1, rate, 1, 0.0, HitSound::kit);
    const int inFrames = bar.frames * 30;
    std::vector<float> input ((size_t) inFrames);
    for (int i = 0; i < inFrames; ++i)
        input[(size_t) i] = bar.channels[0][(size_t) (i % bar.frames)];
    const int outFrames = inFrames * 3 / 2;

    std::atomic<bool> stop { false }, started { false };
    bool ok = false;
    Channels out;
    std::thread worker ([&]
    {
        // The job is set up on the thread that renders, and before "started" is set, so the flag
        // cannot be raised until the render is under its control.
        QuorvelAbort::ScopedJob job (&stop, 8);
        started = true;
        const float* pointer = input.data();
        ok = QuorvelStretch::renderTempoPitch (&pointer, 1, inFrames, outFrames, 0.0, out, nullptr, rate);
    });
    while (! started)
        std::this_thread::yield();
    // Gives the stretch time to lay down some audio; raised at once, the flag could leave an
    // output with nothing in it.
    std::this_thread::sleep_for (std::chrono::milliseconds (20));
    stop = true;
    // "ok" and "out" are plain variables written by the worker, so they may be read only after
    // this join.
    worker.join();

    ASSERT_TRUE (ok);
    ASSERT_EQ (out.size(), 1u);
    ASSERT_EQ (out[0].size(), (size_t) outFrames);
    // The two checks together place the abort: the last tenth must be untouched, so the render
    // ended early, while some sound must exist, so it had begun.
    EXPECT_TRUE (allZero (out[0], (size_t) outFrames * 9 / 10));
    EXPECT_FALSE (allZero (out[0], 0));
}
