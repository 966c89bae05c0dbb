// Tempo fitting from names and durations, tempo refinement from onsets, the
// attack finder and the attack-to-grid offset.

#include "analysis/Tempo.h"
#include "support/SignalMakers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

using namespace QuorvelTempo;
using lumbrant::test::LoopSpec;

namespace
{
const float* data (const std::vector<float>& v) { return v.data(); }
// Samples equal frames here because the loops passed in hold a single channel.
int frameCount (const std::vector<float>& v) { return (int) v.size(); }
} // namespace

// 0.0 stands for "no tempo found". Digits directly before the word are tried first, then those
// after it. A number of two or more digits in front settles the matter even when it is out of
// range, so "45bpm loop 128" gives 0 while "5bpm 128" goes on to 128.
TEST (TempoNames, bpmFromNameReadsTheTempoBesideTheWord)
{
    struct Case { const char* text; double expected; };
    // The three-digit limit works from the side nearest the word: 1120 in front keeps its last
    // three digits, 120, and 1280 behind keeps its first three, 128. Both 60 and 200 are accepted
    // as tempos.
    const Case cases[] = {
        { "dusty keys 120bpm am", 120.0 },
        { "kit 1120bpm", 120.0 },             // only the three nearest digits count
        { "slow 45bpm loop 128", 0.0 },       // out of range, the number after is not tried
        { "perc bpm_128 loop", 128.0 },
        { "a 250 bpm then 90bpm", 90.0 },     // the second occurrence wins
        { "top-loop_95-bpm", 95.0 },
        { "bpm 200", 200.0 },
        { "bpm - 60", 60.0 },
        { "bpm", 0.0 },
        { "bpm__", 0.0 },
        { "5bpm 128", 128.0 },                // one digit is no number: look forward
        { "00bpm", 0.0 },
        { "bpm1280", 128.0 },
        { "", 0.0 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (bpmFromName (c.text), c.expected) << c.text;
}

// The number beside "bpm" leads even when it stands later in the name, and the others follow in
// reading order. Vectors are compared whole, so order, repeats and extra entries all count.
TEST (TempoNames, bpmHintsPutTheExplicitTempoFirstWithoutRepeats)
{
    struct Case { const char* text; std::vector<double> expected; };
    // Numbers without the word face a narrower range than explicit ones: 70 and 180 pass while 65
    // and 181 are dropped. The explicit reader accepts 60 and 200.
    const Case cases[] = {
        { "house 90 drums 128bpm", { 128.0, 90.0 } },
        { "loop 128 128bpm", { 128.0 } },
        { "loop 7 1234 65 181 70 180", { 70.0, 180.0 } },
        { "break_174_2", { 174.0 } },
        { "kick", {} },
    };
    for (const auto& c : cases)
        EXPECT_EQ (bpmHints (c.text), c.expected) << c.text;
}

TEST (TempoFit, fitLoopFollowsItsPasses)
{
    struct Case
    {
        // A bar of four beats lasts 240 / BPM seconds, so 4.3 s at 120 BPM is 2.15 bars.
        double duration, host;
        std::vector<double> hints;
        int bars;
        // In the strict and near passes the tempo is recomputed from the length, bars * 240 /
        // duration: 4.08 s as 2 bars gives 117.65, not the hinted 120. In the loose pass the hint
        // itself stays, since the audio is to be cut or padded to fit it.
        double bpm;
        bool named;
        // Deviation is the distance from the chosen bar count, relative to that count: 2.15 bars
        // against 2 gives 0.075, and 2.45 against 3 gives 0.1833. It is 1.0 where no hint was
        // used. Target is the length in seconds to cut or pad to, 0 meaning the length stays.
        double deviation, target;
    };
    // In the 6 s row three bars would give 120 BPM, nearer to the host's 128, yet four bars at 160
    // are expected: the duration pass does not take just any bar count. In the 3.85 s row the hint
    // 100 gives 1.60 bars and fails, while 125 gives 2.005 and fits.
    const Case cases[] = {
        { 4.0, 124.0, { 120.0 }, 2, 120.0, true, 0.0, 0.0 },                   // strict pass
        { 4.3, 124.0, { 120.0 }, 2, 120.0, true, 0.075, 4.0 },                 // loose pass, cut
        { 4.9, 124.0, { 120.0 }, 3, 120.0, true, 0.1833333, 6.0 },             // loose pass, padded to 3 bars
        { 6.0, 128.0, {}, 4, 160.0, false, 1.0, 0.0 },                         // duration pass
        { 3.85, 124.0, { 100.0, 125.0 }, 2, 480.0 / 3.85, true, 0.0026, 0.0 }, // second hint, strict
        { 4.08, 124.0, { 120.0 }, 2, 480.0 / 4.08, true, 0.02, 0.0 },          // near pass
        { 8.0, 0.0, {}, 4, 120.0, false, 1.0, 0.0 },                           // no host: 120
        { 0.0, 120.0, {}, 1, 240.0 / 0.05, false, 1.0, 0.0 },                  // clamped to 0.05 s
    };
    for (const auto& c : cases)
    {
        const LoopFit fit = fitLoop (c.duration, c.host, c.hints);
        SCOPED_TRACE (c.duration);
        EXPECT_EQ (fit.bars, c.bars);
        EXPECT_NEAR (fit.bpm, c.bpm, 1e-9);
        EXPECT_EQ (fit.named, c.named);
        // Looser than the other tolerances because the table holds rounded values, such as 0.0026
        // for 0.002604.
        EXPECT_NEAR (fit.deviation, c.deviation, 1e-4);
        EXPECT_NEAR (fit.targetSeconds, c.target, 1e-9);
    }
}

// Only invariants are checked, not exact values: at least one bar, a finite tempo, and no claim
// that the name supplied it.
TEST (TempoFit, fitLoopSurvivesNonsense)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    for (double duration : { nan, inf, -5.0, 1e12 })
    {
        // Host and hints are unusable as well, so no valid number is left to fall back on and the
        // result must rest on built-in limits.
        const LoopFit fit = fitLoop (duration, nan, { nan, -120.0, inf });
        EXPECT_GE (fit.bars, 1);
        EXPECT_TRUE (std::isfinite (fit.bpm));
        EXPECT_FALSE (fit.named);
    }
}

// Runs the chain from file name through bpmHints to fitLoop, on loops whose length comes from real
// sample counts.
TEST (TempoFit, namedLoopsOfOneToFourBarsFitExactly)
{
    for (double bpm : { 90.0, 105.0, 124.0, 140.0, 160.0 })
        for (int bars : { 1, 2, 4 })
        {
            LoopSpec shape;
            shape.bpm = bpm;
            shape.bars = bars;
            const auto loop = lumbrant::test::kickHatLoop (shape);
            const double duration = (double) loop.size() / shape.sampleRate;
            // The cast loses nothing because the listed tempos are whole numbers.
            const std::string name = "drums " + std::to_string ((int) bpm) + "bpm";
            const LoopFit fit = fitLoop (duration, 124.0, bpmHints (name));
            EXPECT_EQ (fit.bars, bars) << bpm;
            // A loop holds whole samples only, so its length, and the tempo derived from it, can
            // miss the exact value slightly.
            EXPECT_NEAR (fit.bpm, bpm, 0.02) << bpm;
            EXPECT_TRUE (fit.named);
            EXPECT_EQ (fit.targetSeconds, 0.0);
        }
}

// Each onset pairs a time in seconds with a weight. At 120 BPM a beat lasts 0.5 s, so hits at 0
// and 0.25 s lie half a turn apart and, being equally heavy, cancel to 0.
TEST (TempoRefine, beatGridScoreMeasuresPhaseCoherence)
{
    const OnsetList onBeat = { { 0.0, 1.0 }, { 0.5, 1.0 }, { 1.0, 2.0 }, { 1.5, 1.0 } };
    EXPECT_NEAR (beatGridScore (onBeat, 120.0), 1.0, 1e-9);
    const OnsetList cancelling = { { 0.0, 1.0 }, { 0.25, 1.0 } };
    EXPECT_NEAR (beatGridScore (cancelling, 120.0), 0.0, 1e-9);
    // An empty list has no weight to divide by and a tempo of 0 has no beat length; both must give
    // exactly 0, not NaN.
    EXPECT_EQ (beatGridScore ({}, 120.0), 0.0);
    EXPECT_EQ (beatGridScore (onBeat, 0.0), 0.0);
}

TEST (TempoRefine, aDurationTempoOffTheAudioTempoIsPulledBack)
{
    // Loops with a stray tail of silence: their duration tempo lies 1 to 1.7 %
    // below the whole-number tempo their hits sit on, and halfway between two
    // whole numbers (tempos near a whole number are never refined).
    struct Case { double bpm, durationBpm; int bars; };
    const Case cases[] = {
        { 90.0, 88.5, 4 }, { 118.0, 116.5, 4 }, { 124.0, 122.5, 4 }, { 140.0, 138.5, 4 }, { 160.0, 157.5, 4 },
        { 96.0, 94.5, 8 }, { 150.0, 148.5, 8 },
    };
    for (const auto& c : cases)
    {
        LoopSpec shape;
        shape.bpm = c.bpm;
        shape.bars = c.bars;
        // The tail is the difference between the two lengths: 4 bars last 10.847 s at 88.5 BPM and
        // 10.667 s at 90, so 0.181 s of silence is added.
        shape.extraSeconds = c.bars * 240.0 / c.durationBpm - c.bars * 240.0 / c.bpm;
        // Slots are sixteenths within a bar: 0, 4, 8 and 12 fall on the beats, 3 and 11 between
        // them.
        const auto loop = lumbrant::test::clickLoop (shape, { 0, 3, 4, 8, 11, 12 });
        // Recomputed from the real sample count, because the tail is rounded to whole samples and
        // the tempo differs a little from the table's.
        const double durationBpm = c.bars * 240.0 / ((double) loop.size() / shape.sampleRate);
        EXPECT_DOUBLE_EQ (refineBpmFromOnsets (data (loop), frameCount (loop), shape.sampleRate, durationBpm), c.bpm)
            << c.bpm << " BPM, " << c.bars << " bars";
    }
}

// A result of 0 means "keep the tempo you have"; it is not a tempo itself.
TEST (TempoRefine, exactAndUnusableInputIsLeftAlone)
{
    LoopSpec shape;
    shape.bars = 4;
    const auto loop = lumbrant::test::clickLoop (shape);
    struct Case { int frames; double rate, bpm; };
    // 120.4 is 0.33 % from a whole number, beyond the 0.1 % limit, so the last two rows are
    // refused for their length and rate and not for their tempo.
    const Case cases[] = {
        { frameCount (loop), 44100.0, 120.0 },      // whole number: not refined
        { frameCount (loop), 44100.0, 120.05 },     // within 0.1 % of a whole number
        { frameCount (loop), 44100.0, 60.3 },       // out of range
        { frameCount (loop), 44100.0, 195.3 },
        { 16000, 44100.0, 120.4 },                  // too short
        { frameCount (loop), 4000.0, 120.4 },       // rate too low
    };
    for (const auto& c : cases)
        EXPECT_EQ (refineBpmFromOnsets (data (loop), c.frames, c.rate, c.bpm), 0.0) << c.bpm;

    const std::vector<float> silence (200000, 0.0f);
    EXPECT_EQ (refineBpmFromOnsets (data (silence), frameCount (silence), 44100.0, 120.4), 0.0);
}

// The two channels share one peak. Judged by its own peak of 0.005, the left channel would report
// sample 100 as the attack.
TEST (Attack, attackStartFindsTheFirstLoudSampleWithPreRoll)
{
    const double rate = 44100.0;
    std::vector<float> left (44100, 0.0f), right (44100, 0.0f);
    for (int i = 441; i < 2000; ++i)
        right[(size_t) i] = i % 2 == 0 ? 0.5f : -0.5f; // attack at 10 ms, on the second channel only
    left[100] = 0.005f;                                 // below 2 % of the peak: ignored
    const float* both[] = { left.data(), right.data() };

    // 0.4 ms at 44100 Hz is 17.64 samples, cut down to 17, which puts the start at sample 424.
    EXPECT_EQ (QuorvelOnset::attackStart (both, 2, 44100, rate, 2.0), 441 - 17); // 0.4 ms of pre-roll

    const std::vector<float> silence (44100, 0.0f);
    const float* quiet[] = { silence.data() };
    struct Case { const float* const* channels; int count, frames; double window; };
    // Refusals and "no attack found" both return 0, the first sample. The 0.005 s window ends near
    // sample 220, well before the attack at 441.
    const Case refused[] = {
        { quiet, 1, 44100, 2.0 },  // silence
        { nullptr, 1, 44100, 2.0 },
        { both, 0, 44100, 2.0 },
        { both, 2, 1, 2.0 },
        { both, 2, 44100, 0.005 }, // the attack lies beyond the window
    };
    for (const auto& c : refused)
        EXPECT_EQ (QuorvelOnset::attackStart (c.channels, c.count, c.frames, rate, c.window), 0);
}

TEST (AttackGrid, lateLoopsReportTheirLatenessAndExactOnesNothing)
{
    struct Case { double bpm; int bars; double lateMs, swing; double expectedMs; };
    // A negative lateness means hits ahead of the grid, and the sign must survive in the result.
    const Case cases[] = {
        { 90.0, 1, 0.0, 0.0, 0.0 },
        { 124.0, 2, 0.0, 0.0, 0.0 },
        { 160.0, 4, 0.0, 0.0, 0.0 },
        { 90.0, 2, 5.0, 0.0, 5.0 },
        { 124.0, 4, 5.0, 0.0, 5.0 },
        { 160.0, 1, 5.0, 0.0, 5.0 },
        { 124.0, 2, -6.0, 0.0, -6.0 },
        { 100.0, 2, 5.0, 0.6, 5.0 },  // swung, measured on the swung grid
        { 140.0, 4, 0.0, 0.6, 0.0 },
    };
    for (const auto& c : cases)
    {
        LoopSpec shape;
        shape.bpm = c.bpm;
        shape.bars = c.bars;
        shape.lateMs = c.lateMs;
        shape.swing = c.swing;
        const auto loop = lumbrant::test::kickHatLoop (shape);
        // The same swing goes to the loop maker and to the measurement; on a straight grid the
        // swung hits would count as late. The result is in seconds, and offsets smaller than
        // 0.0015 are reported as 0.
        const double off = attackGridOffset (data (loop), frameCount (loop), shape.sampleRate, c.bpm, 0.0015, 0.045, c.swing);
        // The 1.2 ms tolerance is below the least offset of 1.5 ms, so the punctual rows pass only
        // with a result of 0.
        EXPECT_NEAR (off * 1000.0, c.expectedMs, 1.2) << c.bpm << " BPM, late " << c.lateMs << " ms, swing " << c.swing;
    }
}

TEST (AttackGrid, fewAttacksMustAgreeClosely)
{
    // Attacks on 8th notes at 120 BPM, 3 ms late; in some cases one of them
    // 22 ms late instead, which lowers the coherence to about 0.91 .. 0.93.
    // Six or more attacks need 0.9, fewer need 0.96.
    struct Case { std::vector<int> slots; bool oneStray; bool moved; };
    const Case cases[] = {
        { { 2, 4, 8, 12, 14 }, false, true },          // five tight attacks
        { { 2, 4, 8, 12, 14 }, true, false },          // five, one stray
        { { 2, 4, 6, 8, 10, 12, 14 }, true, true },    // seven, one stray
    };
    const double rate = 44100.0, bpm = 120.0, sixteenth = 0.125;
    for (const auto& c : cases)
    {
        std::vector<double> times;
        for (int slot : c.slots)
            times.push_back (slot * sixteenth + 0.003);
        // Moves the third attack from 3 to 22 ms late. With seven attacks the plain mean becomes
        // (6 * 3 + 22) / 7 = 5.7 ms.
        if (c.oneStray)
            times[2] += 0.019;
        const auto loop = lumbrant::test::clicksAt (times, 2.0, rate);
        const double off = attackGridOffset (loop.data(), (int) loop.size(), rate, bpm, 0.0015, 0.045, 0.0);
        if (c.moved && ! c.oneStray)
            EXPECT_NEAR (off * 1000.0, 3.0, 1.0);
        else if (c.moved)
            EXPECT_GT (off * 1000.0, 3.0); // pulled later by the stray one
        else
            EXPECT_EQ (off, 0.0);
    }
}

// Each call on the late loop spoils one argument, so the 5 ms lateness would otherwise be there to
// report.
TEST (AttackGrid, unusableInputGivesZero)
{
    LoopSpec shape;
    shape.lateMs = 5.0;
    const auto loop = lumbrant::test::kickHatLoop (shape);
    const std::vector<float> silence (100000, 0.0f);
    EXPECT_EQ (attackGridOffset (data (loop), 16000, 44100.0, 120.0, 0.0015, 0.045, 0.0), 0.0);
    EXPECT_EQ (attackGridOffset (data (loop), frameCount (loop), 7999.0, 120.0, 0.0015, 0.045, 0.0), 0.0);
    EXPECT_EQ (attackGridOffset (data (loop), frameCount (loop), 44100.0, 59.0, 0.0015, 0.045, 0.0), 0.0);
    EXPECT_EQ (attackGridOffset (data (loop), frameCount (loop), 44100.0, 120.0, 0.008, 0.045, 0.0), 0.0); // below the least offset
    EXPECT_EQ (attackGridOffset (data (silence), frameCount (silence), 44100.0, 120.0, 0.0015, 0.045, 0.0), 0.0);
    // The frame count is plausible, so the null pointer itself must be caught before any sample is
    // read.
    EXPECT_EQ (attackGridOffset (nullptr, 100000, 44100.0, 120.0, 0.0015, 0.045, 0.0), 0.0);
    // NaN spreads through sums and fails comparisons. The result must still be exactly 0, since a
    // NaN result would not equal it.
    const std::vector<float> notANumber (100000, std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ (attackGridOffset (data (notANumber), frameCount (notANumber), 44100.0, 120.0, 0.0015, 0.045, 0.0), 0.0);
    EXPECT_EQ (refineBpmFromOnsets (data (notANumber), frameCount (notANumber), 44100.0, 120.4), 0.0);
}
