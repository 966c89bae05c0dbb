// The loop render itself: output lengths and refusals, pitch, attacks on the
// new sixteenths (on-grid, displaced and steadily late hits), a seamless loop
// point, the grid residual measure, its diagnostics, and the abort flag.

#include "analysis/AbortFlag.h"
#include "analysis/Onset.h"
#include "analysis/TransposeLoop.h"
#include "support/LoopFixtures.h"
#include "support/SignalMakers.h"
#include "support/StretchSignals.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace lumbrant::test;
using QuorvelLoopRender::transposeLoop;

namespace
{
constexpr double rate = 44100.0;

/** Two bars of a steady tone at 120 BPM (4 s) by default. */
std::vector<float> toneLoop (double hz, double sampleRate = rate, double seconds = 4.0)
{
    std::vector<float> tone ((size_t) std::llround (seconds * sampleRate));
    for (size_t i = 0; i < tone.size(); ++i)
        tone[i] = (float) std::cos (6.283185307179586 * hz * (double) i / sampleRate);
    return tone;
}
} // namespace

TEST (TransposeLoop, OutputLengthFollowsTheTempoOrRefuses)
{
    struct Case
    {
        const char* what;
        int channels, frames;
        double sampleRate, semis, fileBpm, target;
        int expectedFrames;  // -1: no render
        int expectedChannels;
    };
    const Case cases[] = {
        { "stereo 120 -> 128", 2, 176400, rate, 0.0, 120.0, 128.0, 165375, 2 },
        { "mono 120 -> 96", 1, 176400, rate, 0.0, 120.0, 96.0, 220500, 1 },
        { "three channels keep two", 3, 176400, rate, 0.0, 120.0, 128.0, 165375, 2 },
        { "shift without target keeps the length", 1, 176400, rate, 2.0, 120.0, 0.0, 176400, 1 },
        { "shift and tempo", 2, 176400, rate, 3.0, 120.0, 128.0, 165375, 2 },
        { "no target, no shift: nothing", 1, 176400, rate, 0.0, 120.0, 0.0, -1, 0 },
        { "no file tempo keeps the length", 1, 176400, rate, 0.0, 0.0, 128.0, 176400, 1 },
        // Too short to stretch (7500 < 8192): the loop stays as it is.
        { "8000 frames at 8 kHz", 1, 8000, 8000.0, 0.0, 120.0, 128.0, 8000, 1 },
        // Already at the host tempo and too short to analyse: a copy.
        { "12000 frames at 8 kHz", 1, 12000, 8000.0, 0.0, 128.0, 128.0, 12000, 1 },
        // Too short to shift: nothing.
        { "3000 frames shifted", 1, 3000, 8000.0, 2.0, 120.0, 128.0, -1, 0 },
        // A stretch by 2 with +8 semitones needs an intermediate over 3 times
        // the input, which the stretch refuses.
        { "refused shift", 1, 88200, rate, 8.0, 120.0, 60.0, -1, 0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto tone = toneLoop (220.0, c.sampleRate, c.frames / c.sampleRate);
        const auto source = bufferOf (std::vector<std::vector<float>> ((size_t) c.channels, tone));
        const auto render = transposeLoop (source, c.semis, c.fileBpm, c.target, c.sampleRate, nullptr, 0.0, false);
        if (c.expectedFrames < 0)
        {
            EXPECT_EQ (render, nullptr);
            continue;
        }
        ASSERT_NE (render, nullptr);
        EXPECT_EQ (render->getNumSamples(), c.expectedFrames);
        EXPECT_EQ (render->getNumChannels(), c.expectedChannels);
    }
}

TEST (TransposeLoop, BadInputGivesNoRenderAndNoCrash)
{
    const auto tone = bufferOf ({ toneLoop (220.0) });
    const juce::AudioBuffer<float> empty;
    EXPECT_EQ (transposeLoop (empty, 2.0, 120.0, 128.0, rate, nullptr, 0.0, true), nullptr);
    EXPECT_EQ (transposeLoop (tone, 2.0, 120.0, 128.0, 0.0, nullptr, 0.0, true), nullptr);

    // Non-finite arguments count as none: a NaN shift is no shift.
    double align = 99.0;
    const auto render = transposeLoop (tone, std::nan (""), 120.0, 128.0, rate, &align, std::nan (""), true);
    ASSERT_NE (render, nullptr);
    EXPECT_EQ (render->getNumSamples(), 165375);

    // A target so slow that the output could not be held: the loop stays as it is.
    const auto unchanged = transposeLoop (tone, 0.0, 120.0, 1.0e-12, rate, nullptr, 0.0, false);
    ASSERT_NE (unchanged, nullptr);
    EXPECT_EQ (unchanged->getNumSamples(), tone.getNumSamples());
}

TEST (TransposeLoop, ShiftMovesThePitch)
{
    struct Case
    {
        double semis, target, expectedHz;
    };
    const Case cases[] = {
        { 12.0, 0.0, 440.0 },
        { 12.0, 128.0, 440.0 },
        { 0.0, 128.0, 220.0 },
        { -5.0, 128.0, 220.0 * std::pow (2.0, -5.0 / 12.0) },
    };
    const auto source = bufferOf (toStereo (toneLoop (220.0)));
    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::to_string (c.semis) + " semitones, target " + std::to_string (c.target));
        const auto render = transposeLoop (source, c.semis, 120.0, c.target, rate, nullptr, 0.0, false);
        ASSERT_NE (render, nullptr);
        const auto mono = monoOf (*render);
        const int n = (int) mono.size();
        const double hz = stretch::measureFrequency (mono, n / 10, n - n / 10, rate);
        EXPECT_NEAR (hz, c.expectedHz, 0.005 * c.expectedHz);
    }
}

TEST (TransposeLoop, AttacksLandOnTheNewSixteenths)
{
    // Clicks with a 0.5 ms attack on 8th notes of two bars at 120 BPM: on the
    // grid, steadily late, or each displaced by up to 6 ms (the downbeat too).
    LoopSpec clicks;
    clicks.bars = 2;
    LoopSpec late = clicks;
    late.lateMs = 4.0;
    const std::vector<int> eighths = { 0, 2, 4, 6, 8, 10, 12, 14 };
    const double displacementsMs[] = { 5.0, -3.0, 4.0, -2.0, 0.0, 6.0, 2.5, -4.5 };
    std::vector<double> displacedTimes;
    for (int i = 0; i < 16; ++i)
        displacedTimes.push_back (slotTime (clicks, 2 * i) + displacementsMs[i % 8] / 1000.0);
    const auto displaced = clicksAt (displacedTimes, 4.0, rate);

    struct Case
    {
        const char* what;
        std::vector<std::vector<float>> channels;
        double semis;
        bool percussive;
    };
    const Case cases[] = {
        { "on-grid clicks", toStereo (clickLoop (clicks, eighths)), 0.0, true },
        { "on-grid clicks shifted", toStereo (clickLoop (clicks, eighths)), 3.0, true },
        { "clicks 4 ms late", { clickLoop (late, eighths) }, 0.0, true },
        { "displaced clicks", toStereo (displaced), 0.0, true },
        { "displaced clicks, not percussive", { displaced }, 0.0, false },
        { "displaced clicks shifted", { displaced }, 3.0, true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto source = bufferOf (c.channels);
        const auto render = transposeLoop (source, c.semis, 120.0, 128.0, rate, nullptr, 0.0, c.percussive);
        ASSERT_NE (render, nullptr);
        ASSERT_EQ (render->getNumSamples(), 165375);

        const auto attacks = attacksOf (monoOf (*render), rate);
        EXPECT_EQ (attacks.size(), 16u);
        EXPECT_LT (worstAttackOffGridMs (attacks, render->getNumSamples(), 32, rate), 1.0);
    }
}

TEST (TransposeLoop, OnGridKitKeepsItsDownbeat)
{
    // A kick on every beat from the very first sample: its downbeat must stay
    // at the start of the render, not move by the onset envelope's lag.
    LoopSpec kit;
    kit.bars = 2;
    const auto source = bufferOf (toStereo (kickHatLoop (kit)));
    const auto render = transposeLoop (source, 0.0, 120.0, 128.0, rate, nullptr, 0.0, false);
    ASSERT_NE (render, nullptr);

    // The kicks alone: the render's level over the first samples of each beat.
    const auto mono = monoOf (*render);
    const int beat = render->getNumSamples() / 8;
    for (int b = 0; b < 8; ++b)
    {
        SCOPED_TRACE ("beat " + std::to_string (b));
        int first = -1;
        for (int i = -200; i < 400 && first < 0; ++i)
        {
            const int at = (b * beat + i + (int) mono.size()) % (int) mono.size();
            if (std::abs (mono[(size_t) at]) > 0.05f)
                first = i;
        }
        ASSERT_GE (first, -200);
        EXPECT_LT (std::abs (first) * 1000.0 / rate, 1.0);
    }
}

TEST (TransposeLoop, LateDownbeatIsSeenAndMovedOntoTheGrid)
{
    // The downbeat 5 ms late, in the loop's first frames: the onsets read the
    // loop circularly, so it is found (first, at about 5 ms) and anchored like
    // every other hit instead of staying late.
    LoopSpec clicks;
    clicks.bars = 2;
    std::vector<double> times;
    for (int i = 0; i < 16; ++i)
        times.push_back (slotTime (clicks, 2 * i) + (i == 0 ? 0.005 : 0.0) + (i == 5 ? -0.004 : 0.0));
    const auto loop = clicksAt (times, 4.0, rate);

    const auto onsets = QuorvelTempo::onsetStarts (loop.data(), (int) loop.size(), rate);
    ASSERT_EQ (onsets.size(), 16u);
    EXPECT_NEAR (onsets.front().first, 0.005, 0.0015);

    const auto render = transposeLoop (bufferOf ({ loop }), 0.0, 120.0, 128.0, rate, nullptr, 0.0, true);
    ASSERT_NE (render, nullptr);
    const auto attacks = attacksOf (monoOf (*render), rate);
    ASSERT_EQ (attacks.size(), 16u);
    EXPECT_LT (worstAttackOffGridMs (attacks, render->getNumSamples(), 32, rate), 1.0);
}

TEST (TransposeLoop, LoopOfWholePeriodsHasNoStepAtItsSeam)
{
    struct Case
    {
        double hz, semis, fileBpm, target, sampleRate, seconds;
    };
    const Case cases[] = {
        { 220.0, 0.0, 120.0, 128.0, rate, 4.0 },   // stretched
        { 220.0, 12.0, 120.0, 0.0, rate, 4.0 },    // shifted
        { 55.0, 3.0, 120.0, 128.0, rate, 4.0 },    // both
        { 2205.0, -7.0, 120.0, 100.0, rate, 4.0 },
        // Too short to analyse, so without anchors: a 0.3 % change is resampled.
        { 1000.0, 0.0, 160.0, 160.5, 8000.0, 1.5 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::to_string (c.hz) + " Hz, " + std::to_string (c.semis) + " semitones, target "
                      + std::to_string (c.target));
        const auto tone = stretch::makeSine (c.hz, (int) std::llround (c.seconds * c.sampleRate), c.sampleRate);
        const auto render = transposeLoop (bufferOf ({ tone }), c.semis, c.fileBpm, c.target, c.sampleRate,
                                           nullptr, 0.0, false);
        ASSERT_NE (render, nullptr);

        // A smooth loop bends across its seam no more than anywhere inside:
        // the second difference there stays within that of the rest.
        const float* x = render->getReadPointer (0);
        const int n = render->getNumSamples();
        const auto bend = [x, n] (int j) { return std::abs (x[(j + n - 1) % n] - 2.0f * x[j] + x[(j + 1) % n]); };
        float largestBend = 0.0f;
        for (int j = 1; j < n - 1; ++j)
            largestBend = std::max (largestBend, bend (j));
        EXPECT_LE (std::max (bend (0), bend (n - 1)), 1.5f * largestBend);
    }
}

TEST (TransposeLoop, ResampledLoopFollowsItsToneAcrossTheSeam)
{
    // A 0.3 % tempo change of a loop too short to analyse is resampled, which
    // keeps the number of periods: the ideal result is known. The samples round
    // the seam (a crest of the cosine) follow it as closely as the middle does,
    // which they would not if the kernel lost the samples beyond either end.
    constexpr double sampleRate = 8000.0, periods = 1500.0;
    std::vector<float> tone (12000);
    for (size_t i = 0; i < tone.size(); ++i)
        tone[i] = (float) std::cos (6.283185307179586 * periods * (double) i / (double) tone.size());
    const auto render = transposeLoop (bufferOf ({ tone }), 0.0, 160.0, 160.5, sampleRate, nullptr, 0.0, false);
    ASSERT_NE (render, nullptr);
    const int n = render->getNumSamples();
    ASSERT_EQ (n, 11963);

    const auto error = [&render, n] (int j)
    { return std::abs (render->getSample (0, j) - std::cos (6.283185307179586 * periods * j / n)); };
    double middle = 0.0, seam = 0.0;
    for (int j = n / 2 - 200; j < n / 2 + 200; ++j)
        middle = std::max (middle, error (j));
    for (int j = 0; j < 40; ++j)
        seam = std::max ({ seam, error (j), error (n - 1 - j) });
    EXPECT_LE (seam, 3.0 * middle + 1.0e-5);
}

TEST (TransposeLoop, GridResidualMeasuresSteadyLateness)
{
    // Clicks 3 ms late, the first on the loop's first samples. Attack starts
    // are read about 0.5 ms early for these clicks.
    LoopSpec late;
    late.bars = 2;
    late.bpm = 128.0;
    late.lateMs = 3.0;
    const auto buffer = bufferOf ({ clickLoop (late) });
    juce::AudioBuffer<float> silence (1, 100000);
    silence.clear();

    QuorvelLoopRender::TransposeJob job (buffer, 0.0, 128.0, 128.0, rate, nullptr, 0.0, true);
    for (bool percussive : { true, false })
    {
        const auto measured = job.gridResidualMs (buffer, percussive, false);
        EXPECT_EQ (measured.hits, 8);
        EXPECT_NEAR (measured.residualMs, 2.5, 0.7);
        EXPECT_NEAR (measured.biasMs, measured.residualMs, 0.1);
        EXPECT_DOUBLE_EQ (measured.coherence, 1.0);
    }

    // Nothing to hear, or too short to measure: all zero.
    const auto none = job.gridResidualMs (silence, true, false);
    EXPECT_EQ (none.hits, 0);
    EXPECT_EQ (none.residualMs, 0.0);
    juce::AudioBuffer<float> shortBuffer (1, 16000);
    shortBuffer.clear();
    EXPECT_EQ (job.gridResidualMs (shortBuffer, true, false).hits, 0);
}

TEST (TransposeLoop, AlignmentRotatesSteadilyLateAttacksOntoTheGrid)
{
    LoopSpec late;
    late.bars = 2;
    late.bpm = 128.0;
    late.lateMs = 5.0;
    const auto source = bufferOf ({ clickLoop (late) });
    double alignMs = 0.0;
    QuorvelLoopRender::TransposeJob job (source, 0.0, 128.0, 128.0, rate, &alignMs, 0.0, true);

    const auto aligned = job.alignLoopToGrid (std::make_shared<juce::AudioBuffer<float>> (source), false);
    EXPECT_NEAR (alignMs, 4.5, 0.7);
    EXPECT_LT (worstAttackOffGridMs (attacksOf (monoOf (*aligned), rate), aligned->getNumSamples(), 32, rate), 1.0);
}

TEST (TransposeLoop, DiagnosticsDescribeTheLastRender)
{
    const auto loose = stretch::makeHitLoop (120.0, 2, rate, 1, 6.0, stretch::HitSound::click);
    const auto source = bufferOf (loose.channels);

    QuorvelLoopRender::resetLoopRenderDiagnostics();
    EXPECT_EQ (gGridFirstErr, -1.0);
    ASSERT_NE (transposeLoop (source, 0.0, 120.0, 128.0, rate, nullptr, 0.0, true), nullptr);
    EXPECT_GE (gGridFirstErr, 0.0);
    EXPECT_GE (gGridBestErr, 0.0);
    EXPECT_LE (gGridBestErr, gGridFirstErr + 1e-9);
    EXPECT_EQ (gDispState, 1);
    EXPECT_LT (std::abs (gDispMedian), 3.0);

    // A transposition without a target is neither measured nor corrected.
    QuorvelLoopRender::resetLoopRenderDiagnostics();
    ASSERT_NE (transposeLoop (source, 2.0, 120.0, 0.0, rate, nullptr, 0.0, true), nullptr);
    EXPECT_EQ (gGridFirstErr, -1.0);
    EXPECT_EQ (gDispState, 0);
}

TEST (TransposeLoop, RaisedAbortFlagGivesNoRender)
{
    const auto source = bufferOf (toStereo (toneLoop (220.0)));
    std::atomic<bool> stop { true };
    {
        const QuorvelAbort::ScopedJob job (&stop, 8);
        EXPECT_EQ (transposeLoop (source, 3.0, 120.0, 128.0, rate, nullptr, 0.0, false), nullptr);
        EXPECT_EQ (transposeLoop (source, 0.0, 120.0, 128.0, rate, nullptr, 0.0, false), nullptr);
    }
    // The same job with the flag down renders in full.
    stop = false;
    const QuorvelAbort::ScopedJob job (&stop, 8);
    EXPECT_NE (transposeLoop (source, 3.0, 120.0, 128.0, rate, nullptr, 0.0, false), nullptr);
}

