// lumbrant-render's lane options, run as a user would: files into lanes without
// a generate, the equaliser and the pump set from the command line, the meters,
// and clear refusals of what it cannot read.

#include "e2e/ToolRun.h"
#include "support/SampleFiles.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>

namespace
{
using lumbrant::test::runRenderTool;

constexpr double rate = 44100.0;

juce::AudioBuffer<float> readWav (const juce::File& file)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
    juce::AudioBuffer<float> buffer;
    if (reader != nullptr)
    {
        buffer.setSize ((int) reader->numChannels, (int) reader->lengthInSamples);
        reader->read (&buffer, 0, buffer.getNumSamples(), 0, true, true);
    }
    return buffer;
}

/** Amplitude of the hz component of channel 0 over [from, from + length). */
double amplitudeAt (const juce::AudioBuffer<float>& b, double hz, int from, int length)
{
    double re = 0.0, im = 0.0;
    for (int i = from; i < from + length; ++i)
    {
        const double phase = 2.0 * juce::MathConstants<double>::pi * hz * i / rate;
        re += b.getSample (0, i) * std::cos (phase);
        im += b.getSample (0, i) * std::sin (phase);
    }
    return 2.0 * std::sqrt (re * re + im * im) / length;
}

double rmsOf (const juce::AudioBuffer<float>& b, int from, int length)
{
    double sum = 0.0;
    for (int i = from; i < from + length; ++i)
        sum += (double) b.getSample (0, i) * b.getSample (0, i);
    return std::sqrt (sum / length);
}

struct Render
{
    lumbrant::test::ToolRun run;
    juce::AudioBuffer<float> audio;
};

Render render (const juce::File& home, const juce::String& name, juce::StringArray args)
{
    const auto out = home.getChildFile (name);
    args.addArray ({ "--bpm", "120", "--bars", "2", "--out", out.getFullPathName() });
    Render r;
    r.run = runRenderTool (args, home, 120000);
    r.audio = readWav (out);
    return r;
}
} // namespace

TEST (LaneEffectsRender, TheEqualiserRaisesAToneByItsGain)
{
    const auto home = lumbrant::test::freshFolder ("render-eq");
    const auto tone = home.getChildFile ("tone.wav");
    ASSERT_TRUE (lumbrant::test::writeSampleFile (tone, { lumbrant::test::steadySine (1000.0, 4.0, rate, 0.2f) }, rate,
                                                  lumbrant::test::SampleFormat::wav));
    const auto lane = "0=" + tone.getFullPathName();

    const auto dry = render (home, "dry.wav", { "--lane", lane });
    ASSERT_EQ (dry.run.exitCode, 0) << dry.run.output;
    EXPECT_FALSE (dry.run.output.contains ("GENERATE ALL")) << "only what was given plays";
    const auto eq = render (home, "eq.wav", { "--lane", lane, "--eq", "0:0:3:type=bell,freq=1000,gain=12,q=1",
                                              "--eq-opt", "0:on=1" });
    ASSERT_EQ (eq.run.exitCode, 0) << eq.run.output;

    // The kick lane plays the tone as a one-shot from the attack (about half a
    // second): 0.1 s to 0.4 s holds 300 whole periods of it, past the filter's start.
    const int from = 4410, length = 13230;
    const double before = amplitudeAt (dry.audio, 1000.0, from, length);
    ASSERT_GT (before, 0.01) << "the tone plays";
    EXPECT_NEAR (20.0 * std::log10 (amplitudeAt (eq.audio, 1000.0, from, length) / before), 12.0, 0.1);
}

TEST (LaneEffectsRender, SwitchingTheBassPumpOffRemovesItsDucking)
{
    const auto home = lumbrant::test::freshFolder ("render-pump");
    const auto bass = home.getChildFile ("bass.wav");
    ASSERT_TRUE (lumbrant::test::writeSampleFile (bass, { lumbrant::test::steadySine (110.0, 4.0, rate, 0.3f) }, rate,
                                                  lumbrant::test::SampleFormat::wav));
    const auto lane = "5=" + bass.getFullPathName();

    const auto pumped = render (home, "pumped.wav", { "--lane", lane, "--meters" });
    ASSERT_EQ (pumped.run.exitCode, 0) << pumped.run.output;
    const auto flat = render (home, "flat.wav", { "--lane", lane, "--pump", "5:on=0" });
    ASSERT_EQ (flat.run.exitCode, 0) << flat.run.output;

    // Beat 2 (at 120 bpm a beat is 22050 samples): just after the beat against
    // its second half.
    const int beat = 22050, window = 2205;
    const int early = 2 * beat + 441, late = 2 * beat + beat / 2 + 2000;
    const double duck = 20.0 * std::log10 (rmsOf (pumped.audio, early, window) / rmsOf (pumped.audio, late, window));
    const double none = 20.0 * std::log10 (rmsOf (flat.audio, early, window) / rmsOf (flat.audio, late, window));
    EXPECT_LT (duck, -3.0) << "the default pump ducks on the beat";
    EXPECT_NEAR (none, 0.0, 0.3);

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

    struct Case { juce::StringArray args; const char* message; };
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
        EXPECT_EQ (run.exitCode, 2) << c.args.joinIntoString (" ") << "\n" << run.output;
        EXPECT_TRUE (run.output.contains (c.message)) << c.message << "\n" << run.output;
    }

    // Accepted spellings: choice labels, row names with "_" for the blank, host parameters.
    const auto good = runRenderTool ({ "--lane", lane, "--bars", "1", "--out", home.getChildFile ("ok.wav").getFullPathName(),
                                       "--fx", "0:COMPRESSOR:on=1,sc_hpf=100", "--fx", "0:delay:sync=1/8 DOT,mix=30",
                                       "--pump", "0:on=1,depth=0.5,shape=GATE,source=beat", "--shaper", "0:on=1,attack=0.5",
                                       "--param", "st0_char=DRUMS", "--param", "st0_on=1" },
                                     home, 60000);
    EXPECT_EQ (good.exitCode, 0) << good.output;

    const auto help = runRenderTool ({ "--help" }, home, 60000);
    EXPECT_EQ (help.exitCode, 0);
    for (const char* flag : { "--lane N=FILE", "--eq N:SET:BAND", "--eq-opt", "--shaper", "--pump", "--fx", "--param",
                              "--meters" })
        EXPECT_TRUE (help.output.contains (flag)) << flag;
}
