// lumbrant-render's lane options, run as a user would: files into lanes without
// a generate, the equaliser and the pump set from the command line, the meters,
// and clear refusals of what it cannot read.

#include "e2e/ToolRun.h"
#include "support/SampleFiles.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <cmath>

namespace
{
using lumbrant::test::runRenderTool;
using lumbrant::test::renderTwoBars;

// The tests use this rate both to write the sample files and to count samples in the renders, so
// fixed positions such as 4410 (0.1 s) or 22050 (one beat at 120 bpm) hold only at 44100.
constexpr double rate = 44100.0;

/** Amplitude of the hz component of channel 0 over [from, from + length). */
double amplitudeAt (const juce::AudioBuffer<float>& b, double hz, int from, int length)
{
    // Correlating with both a cosine and a sine makes the result independent of the tone's phase,
    // so the range may start anywhere in a period.
    double re = 0.0, im = 0.0;
    for (int i = from; i < from + length; ++i)
    {
        const double phase = 2.0 * juce::MathConstants<double>::pi * hz * i / rate;
        re += b.getSample (0, i) * std::cos (phase);
        im += b.getSample (0, i) * std::sin (phase);
    }
    // A sine of amplitude A sums to A * length / 2 against its own phase, hence the factor 2 /
    // length. That is exact only over whole periods: at 1000 Hz, 441 samples hold ten of them.
    // Over a broken period, some of the tone's own phase leaks into the figure.
    return 2.0 * std::sqrt (re * re + im * im) / length;
}

// Reads channel 0 only; the range must lie inside the buffer and length must be above zero, since
// it divides the sum.
double rmsOf (const juce::AudioBuffer<float>& b, int from, int length)
{
    double sum = 0.0;
    for (int i = from; i < from + length; ++i)
        sum += (double) b.getSample (0, i) * b.getSample (0, i);
    return std::sqrt (sum / length);
}
} // namespace

// Renders the same lane twice, with and without one bell band, and compares the two levels at the
// bell's own frequency. Working with the ratio cancels whatever gain the lane applies in both
// runs.
TEST (LaneEffectsRender, TheEqualiserRaisesAToneByItsGain)
{
    const auto home = lumbrant::test::freshFolder ("render-eq");
    const auto tone = home.getChildFile ("tone.wav");
    // 12 dB is a factor of about 3.98, so a tone of 0.2 rises to about 0.8 and stays below full
    // scale before any lane gain.
    ASSERT_TRUE (lumbrant::test::writeSampleFile (tone, { lumbrant::test::steadySine (1000.0, 4.0, rate, 0.2f) }, rate,
                                                  lumbrant::test::SampleFormat::wav));
    const auto lane = "0=" + tone.getFullPathName();

    const auto dry = renderTwoBars (home, "dry.wav", { "--lane", lane });
    ASSERT_EQ (dry.run.exitCode, 0) << dry.run.output;
    EXPECT_FALSE (dry.run.output.contains ("GENERATE ALL")) << "only what was given plays";
    const auto eq = renderTwoBars (home, "eq.wav",
                                   { "--lane", lane, "--eq", "0:0:3:type=bell,freq=1000,gain=12,q=1", "--eq-opt", "0:on=1" });
    ASSERT_EQ (eq.run.exitCode, 0) << eq.run.output;

    // The kick lane plays the tone as a one-shot from the attack (about half a
    // second): 0.1 s to 0.4 s holds 300 whole periods of it, past the filter's start.
    const int from = 4410, length = 13230;
    const double before = amplitudeAt (dry.audio, 1000.0, from, length);
    // Guards the division below: a silent dry render would make the ratio meaningless.
    ASSERT_GT (before, 0.01) << "the tone plays";
    EXPECT_NEAR (20.0 * std::log10 (amplitudeAt (eq.audio, 1000.0, from, length) / before), 12.0, 0.1);
}

// Compares two windows within one render rather than the two renders with each other, so the
// overall lane level drops out and only the movement inside the beat remains.
TEST (LaneEffectsRender, SwitchingTheBassPumpOffRemovesItsDucking)
{
    const auto home = lumbrant::test::freshFolder ("render-pump");
    const auto bass = home.getChildFile ("bass.wav");
    ASSERT_TRUE (lumbrant::test::writeSampleFile (bass, { lumbrant::test::steadySine (110.0, 4.0, rate, 0.3f) }, rate,
                                                  lumbrant::test::SampleFormat::wav));
    const auto lane = "5=" + bass.getFullPathName();

    // No --pump option is given here, so this run shows the default pump; its output also serves
    // the meter check at the end.
    const auto pumped = renderTwoBars (home, "pumped.wav", { "--lane", lane, "--meters" });
    ASSERT_EQ (pumped.run.exitCode, 0) << pumped.run.output;
    const auto flat = renderTwoBars (home, "flat.wav", { "--lane", lane, "--pump", "5:on=0" });
    ASSERT_EQ (flat.run.exitCode, 0) << flat.run.output;

    // Beat 2 (at 120 bpm a beat is 22050 samples): just after the beat against
    // its second half.
    const int beat = 22050, window = 2205;
    // Early starts at 44541, 10 ms after the beat at 44100. Late starts at 57125 and ends at
    // 59330, well before the next beat at 66150.
    const int early = 2 * beat + 441, late = 2 * beat + beat / 2 + 2000;
    // Negative when the level just after the beat is the lower one; -3 dB means it is at most
    // about 0.71 of the later level.
    const double duck = 20.0 * std::log10 (rmsOf (pumped.audio, early, window) / rmsOf (pumped.audio, late, window));
    const double none = 20.0 * std::log10 (rmsOf (flat.audio, early, window) / rmsOf (flat.audio, late, window));
    EXPECT_LT (duck, -3.0) << "the default pump ducks on the beat";
    EXPECT_NEAR (none, 0.0, 0.3);

    // Only lane 5 was given a file, yet a meter line is expected for each of the lanes 0 to 8.
    for (int l = 0; l < 9; ++l)
        EXPECT_TRUE (pumped.run.output.contains ("meters lane " + juce::String (l) + " (")) << pumped.run.output;
}

TEST (LaneEffectsRender, UnreadableLaneOptionsAreRefusedWithExitCode2)
{
    const auto home = lumbrant::test::freshFolder ("render-bad");
    const auto tone = home.getChildFile ("tone.wav");
    ASSERT_TRUE (lumbrant::test::writeSampleFile (tone, { lumbrant::test::steadySine (440.0, 0.5, rate) }, rate,
                                                  lumbrant::test::SampleFormat::wav));
    const auto lane = "0=" + tone.getFullPathName();

    // The message is a fragment looked for anywhere in the tool's output, so the wording around it
    // may change freely.
    struct Case { juce::StringArray args; const char* message; };
    // Each row breaks one rule: an index out of range, an unknown key or name, a value outside its
    // limits or choices, a missing file, or a stray argument. The nan row matters because NaN
    // compares false with both limits, so a check written as "below low or above high" would let
    // it through.
    const Case cases[] = {
        { { "--eq", "0:9:3:gain=1" }, "set 0..4" },
        { { "--eq", "0:0:3:color=red" }, "unknown key \"color\"" },
        { { "--eq", "0:0:3:slope=36" }, "slope needs a value between 0 and 2 or one of 12, 24, 48" },
        { { "--eq-opt", "0:out=nan" }, "out needs a value between -15 and 15" },
        { { "--pump", "5:shape=WOBBLE" }, "shape needs" },
        { { "--pump", "12:on=1" }, "lane 0..8" },
        { { "--shaper", "1:attack5=1" }, "unknown key \"attack5\"" },
        { { "--fx", "0:CHORUS:on=1" }, "an effect among SATURATOR" },
        { { "--fx", "0:DELAY:time=9999" }, "time needs a value between 1 and 2000" },
        { { "--fx", "0:DELAY:sync=1/3" }, "sync needs" },
        { { "--lane", "9=" + tone.getFullPathName() }, "--lane needs a lane 0..8" },
        { { "--lane", "0=" + home.getChildFile ("missing.wav").getFullPathName() }, "no such file" },
        { { "--lane", lane, "--param", "st0_nope=1" }, "no host parameter \"st0_nope\"" },
        { { "--lane", lane, "--param", "st0_mix=150" }, "st0_mix needs a value between 0 and 100" },
        { { "--meters", "extra" }, "unknown argument: extra" },
    };
    for (const auto& c : cases)
    {
        const auto run = runRenderTool (c.args, home, 60000);
        // Exactly 2 is required, so a run that ends with some other failure code does not count as
        // a refusal.
        EXPECT_EQ (run.exitCode, 2) << c.args.joinIntoString (" ") << "\n" << run.output;
        EXPECT_TRUE (run.output.contains (c.message)) << c.message << "\n" << run.output;
    }

    // Accepted spellings: choice labels, row names with "_" for the blank, host parameters.
    const auto good = runRenderTool ({ "--lane", lane, "--bars", "1", "--out", home.getChildFile ("ok.wav").getFullPathName(),
                                       "--fx", "0:COMPRESSOR:on=1,sc_hpf=100", "--fx", "0:delay:sync=1/8 DOT,mix=30",
                                       "--pump", "0:on=1,depth=0.5,shape=GATE,source=beat", "--shaper", "0:on=1,attack=0.5",
                                       "--param", "st0_char=DRUMS", "--param", "st0_on=1" },
                                     home, 60000);
    // Only acceptance is checked here; the rendered audio is not examined.
    EXPECT_EQ (good.exitCode, 0) << good.output;

    const auto help = runRenderTool ({ "--help" }, home, 60000);
    EXPECT_EQ (help.exitCode, 0);
    for (const char* flag : { "--lane N=FILE", "--eq N:SET:BAND", "--eq-opt", "--shaper", "--pump", "--fx", "--param",
                              "--meters" })
        EXPECT_TRUE (help.output.contains (flag)) << flag;
}

namespace
{
/** The first sample of channel 0 at or above `level` in magnitude, from `from` on. */
int firstAbove (const juce::AudioBuffer<float>& b, float level, int from = 0)
{
    for (int i = from; i < b.getNumSamples(); ++i)
        if (std::abs (b.getSample (0, i)) >= level)
            return i;
    // Callers must test for -1 before using the result as a position.
    return -1;
}

/** The centre of the positive part of channel 0 over [from, from + length): where
    a click sits, leaving out the small negative swing a low cut adds after it. */
double centreOf (const juce::AudioBuffer<float>& b, int from, int length)
{
    double weighted = 0.0, sum = 0.0;
    // Callers start a few samples ahead of a click, which may fall below zero, so the start is
    // clamped. The end is not: from + length must stay inside the buffer.
    for (int i = std::max (from, 0); i < from + length; ++i)
    {
        const double v = std::max (b.getSample (0, i), 0.0f);
        weighted += v * i;
        sum += v;
    }
    // The weighted mean resolves fractions of a sample: equal values at 100 and 101 give 100.5. A
    // range with no positive sample gives NaN, which EXPECT_NEAR does not accept.
    return weighted / sum;
}

/** Energy of the side (L - R) / 2 over [from, from + length). */
double sideEnergyOf (const juce::AudioBuffer<float>& b, int from, int length)
{
    // A sum, not a mean, so results compare only between ranges of equal length. The buffer needs
    // two channels, and identical ones give exactly zero.
    double sum = 0.0;
    for (int i = from; i < from + length; ++i)
    {
        const double side = 0.5 * ((double) b.getSample (0, i) - b.getSample (1, i));
        sum += side * side;
    }
    return sum;
}
} // namespace

TEST (LaneEffectsRender, TheDelayEchoLandsWhereItsDivisionSays)
{
    const auto home = lumbrant::test::freshFolder ("render-delay");
    const auto click = home.getChildFile ("click.wav");
    // Half a second of silence with eight loud samples at its start gives an onset sharp enough to
    // time.
    std::vector<float> clickAudio ((size_t) rate / 2, 0.0f);
    for (int i = 0; i < 8; ++i)
        clickAudio[(size_t) i] = 0.9f;
    ASSERT_TRUE (lumbrant::test::writeSampleFile (click, { clickAudio }, rate, lumbrant::test::SampleFormat::wav));
    const auto lane = "0=" + click.getFullPathName();

    const auto dry = renderTwoBars (home, "dry.wav", { "--lane", lane });
    ASSERT_EQ (dry.run.exitCode, 0) << dry.run.output;
    const int clickAt = firstAbove (dry.audio, 0.1f);
    ASSERT_GE (clickAt, 0) << "the click plays";

    // 1/8 DOT at 120 bpm is 0.375 s: 16537.5 samples, so the echo straddles two.
    struct Case { const char* settings; double samples; };
    // Feedback 0 leaves a single echo to find. The free time of 250 ms is 0.25 * 44100 = 11025
    // samples.
    const Case cases[] = {
        { "on=1,sync=1/8 DOT,feedback=0,mix=100,low_cut=20,high_cut=20000", 16537.5 },
        { "on=1,sync=FREE,time=250,feedback=0,mix=100,low_cut=20,high_cut=20000", 11025.0 },
    };
    for (const auto& c : cases)
    {
        const auto wet = renderTwoBars (home, "wet.wav", { "--lane", lane, "--fx", juce::String ("0:delay:") + c.settings });
        ASSERT_EQ (wet.run.exitCode, 0) << wet.run.output;

        // The echo alone: the wet render less the dry one.
        juce::AudioBuffer<float> echo (wet.audio);
        echo.addFrom (0, 0, dry.audio, 0, 0, echo.getNumSamples(), -1.0f);
        // The search starts 1000 samples after the click, so anything the subtraction leaves
        // around the click itself is not taken for the echo; both expected echoes come more than
        // 11000 samples later.
        const int first = firstAbove (echo, 0.05f, clickAt + 1000);
        ASSERT_GT (first, 0) << c.settings;
        // One sample of tolerance admits either neighbour of 16537.5.
        EXPECT_NEAR (first, clickAt + c.samples, 1.0) << c.settings;
        // Both windows open 4 samples before their onset, so the click sits alike in each. The
        // 0.25 tolerance is the stricter test: an echo rounded to a whole sample would be off by
        // 0.5 and fail.
        EXPECT_NEAR (centreOf (echo, first - 4, 20) - centreOf (dry.audio, clickAt - 4, 20), c.samples, 0.25) << c.settings;
    }
}

TEST (LaneEffectsRender, StereoHostParametersChangeTheWidenedOutput)
{
    const auto home = lumbrant::test::freshFolder ("render-stereo");
    const auto tone = home.getChildFile ("tone.wav");
    ASSERT_TRUE (lumbrant::test::writeSampleFile (tone, { lumbrant::test::steadySine (700.0, 4.0, rate, 0.3f) }, rate,
                                                  lumbrant::test::SampleFormat::wav));
    const auto lane = "3=" + tone.getFullPathName();

    const auto mono = renderTwoBars (home, "mono.wav", { "--lane", lane });
    ASSERT_EQ (mono.run.exitCode, 0) << mono.run.output;
    // Measures 200 ms starting 100 ms after the onset. If no tone is found, -1 + 4410 gives 4409,
    // which the next assertion rejects.
    const int from = firstAbove (mono.audio, 0.01f) + 4410, length = 8820;
    ASSERT_GT (from, 4410) << "the tone plays";
    // Establishes that the lane is mono without the widener, so side energy in the later renders
    // comes from it.
    EXPECT_LT (sideEnergyOf (mono.audio, from, length), 1.0e-9);

    const auto wide = renderTwoBars (home, "wide.wav", { "--lane", lane, "--param", "st3_on=1" });
    const auto narrow = renderTwoBars (home, "narrow.wav", { "--lane", lane, "--param", "st3_on=1", "--param", "st3_mix=0" });
    const auto vocal = renderTwoBars (home, "vocal.wav", { "--lane", lane, "--param", "st3_on=1", "--param", "st3_char=VOCAL" });
    for (const auto* r : { &wide, &narrow, &vocal })
        ASSERT_EQ (r->run.exitCode, 0) << r->run.output;

    const double wideSide = sideEnergyOf (wide.audio, from, length);
    EXPECT_GT (wideSide, 1.0e-4) << "the widener adds side to a mono lane";
    EXPECT_LT (sideEnergyOf (narrow.audio, from, length), 1.0e-9) << "MIX 0 leaves it mono";
    // Another character delays the added side differently.
    juce::AudioBuffer<float> change (vocal.audio);
    // Subtracting both channels makes the side of the result the difference of the two sides.
    // Comparing the two energies instead could miss a change that only shifts the side in time.
    for (int ch = 0; ch < 2; ++ch)
        change.addFrom (ch, 0, wide.audio, ch, 0, change.getNumSamples(), -1.0f);
    EXPECT_GT (sideEnergyOf (change, from, length), 0.1 * wideSide) << "CHARACTER VOCAL";
}
