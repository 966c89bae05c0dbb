// Waveform edits from lumbrant-render's command line, heard in the render: a
// cleared half is silent, a region gain lowers the lane by its decibels, an undone
// reverse renders bit for bit as no edit; and edits it cannot read are refused.

#include "e2e/ToolRun.h"
#include "support/SampleFiles.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using lumbrant::test::renderTwoBars;

// The tone is synthesised and its file written at this one rate, so the two cannot disagree about
// its pitch.
constexpr double rate = 44100.0;

// Reads channel 0 alone. The range must lie inside the buffer and length must be above zero,
// because it divides the sum; the tests assert a frame count above 4410 before deriving a window
// from it.
double rmsOf (const juce::AudioBuffer<float>& b, int from, int length)
{
    double sum = 0.0;
    for (int i = from; i < from + length; ++i)
        sum += (double) b.getSample (0, i) * b.getSample (0, i);
    return std::sqrt (sum / length);
}

/** The frame count the tool reports after the lane's last edit ("-> N frames"). */
int framesAfterEdit (const juce::String& output)
{
    // Searching for the last arrow skips the counts of earlier edits: "-> 500 frames" followed by
    // "-> 88200 frames" gives 88200.
    return output.fromLastOccurrenceOf ("-> ", false, false).upToFirstOccurrenceOf (" frames", false, false).getIntValue();
}

// GoogleTest builds a new fixture for each test, so no test sees another's folder or renders.
struct WaveformEditRender : ::testing::Test
{
    juce::File home = lumbrant::test::freshFolder ("render-edit");
    juce::String lane;

    // A failed assertion here ends SetUp and keeps the test body from running, so no test renders
    // with an empty lane argument.
    void SetUp() override
    {
        const auto tone = home.getChildFile ("tone.wav");
        ASSERT_TRUE (lumbrant::test::writeSampleFile (tone, { lumbrant::test::steadySine (1000.0, 4.0, rate, 0.2f) },
                                                      rate, lumbrant::test::SampleFormat::wav));
        lane = "0=" + tone.getFullPathName();
    }
};
} // namespace

TEST_F (WaveformEditRender, AClearedHalfIsSilent)
{
    const auto cleared = renderTwoBars (home, "clear.wav", { "--lane", lane, "--edit", "0:clear:0.5,1" });
    ASSERT_EQ (cleared.run.exitCode, 0) << cleared.run.output;
    // Positions below are fractions of the edited lane, not of the whole render. With 44100 frames
    // the sounding window runs from 4410 to 15435, well clear of the cut at 22050.
    const int frames = framesAfterEdit (cleared.run.output);
    ASSERT_GT (frames, 4410) << cleared.run.output;

    // The kick lane plays its one-shot from the first sample of the render.
    EXPECT_GT (rmsOf (cleared.audio, frames / 10, frames / 4), 0.01) << "the first half still sounds";
    // -90 dB as a linear peak, about 0.00003.
    const float silent = std::pow (10.0f, -90.0f / 20.0f);
    // Each channel is checked, and frames - frames / 2 keeps the last frame in when the count is
    // odd.
    for (int ch = 0; ch < cleared.audio.getNumChannels(); ++ch)
        EXPECT_LT (cleared.audio.getMagnitude (ch, frames / 2, frames - frames / 2), silent) << "channel " << ch;
}

TEST_F (WaveformEditRender, ARegionGainLowersTheLaneByItsDecibels)
{
    const auto dry = renderTwoBars (home, "dry.wav", { "--lane", lane });
    const auto lowered = renderTwoBars (home, "gain.wav", { "--lane", lane, "--edit", "0:gain:0,1,-6" });
    ASSERT_EQ (dry.run.exitCode, 0) << dry.run.output;
    ASSERT_EQ (lowered.run.exitCode, 0) << lowered.run.output;
    const int frames = framesAfterEdit (lowered.run.output);
    ASSERT_GT (frames, 4410) << lowered.run.output;

    // The frame count comes from the lowered run because the dry run makes no edit. Both renders
    // are measured over the same window, from 10% to 60% of the lane, which leaves out its start
    // and end.
    const int from = frames / 10, length = frames / 2;
    // Taking the ratio cancels the tone's own level: an RMS ratio of about 0.501 is -6 dB.
    EXPECT_NEAR (20.0 * std::log10 (rmsOf (lowered.audio, from, length) / rmsOf (dry.audio, from, length)), -6.0, 0.1);
}

TEST_F (WaveformEditRender, AnUndoneReverseRendersAsNoEdit)
{
    const auto plain = renderTwoBars (home, "plain.wav", { "--lane", lane });
    const auto undone = renderTwoBars (home, "undone.wav",
                                       { "--lane", lane, "--edit", "0:reverse:0,1", "--edit", "0:undo" });
    ASSERT_EQ (plain.run.exitCode, 0) << plain.run.output;
    ASSERT_EQ (undone.run.exitCode, 0) << undone.run.output;
    // Equal lengths must hold before the loop below may use one index for both buffers.
    ASSERT_EQ (plain.audio.getNumSamples(), undone.audio.getNumSamples());
    // Two silent renders would also match sample for sample, so the plain one must be heard first.
    ASSERT_GT (plain.audio.getMagnitude (0, 0, plain.audio.getNumSamples()), 0.01f);
    for (int ch = 0; ch < plain.audio.getNumChannels(); ++ch)
        for (int i = 0; i < plain.audio.getNumSamples(); ++i)
            ASSERT_EQ (plain.audio.getSample (ch, i), undone.audio.getSample (ch, i)) << ch << " " << i;
}

TEST_F (WaveformEditRender, EditsItCannotReadOrMakeAreRefused)
{
    // Among the malformed entries, the gain lacks its decibels, one clear has a single bound,
    // another a bound that is no number, another a bound past 1, and the undo carries a number.
    // The last two are well formed and load lane 0, so what refuses them is the state of the
    // lanes.
    const juce::StringArray refused[] = {
        { "--edit", "9:reverse" },          { "--edit", "0:shuffle" },        { "--edit", "0:gain:0,1" },
        { "--edit", "0:clear:0.5" },         { "--edit", "0:clear:0.2,x" },    { "--edit", "0:clear:0,1.5" },
        { "--edit", "0:slip:2" },            { "--edit", "0:undo:1" },         { "--edit", "reverse" },
        { "--lane", lane, "--edit", "0:redo" },    // nothing to redo
        { "--lane", lane, "--edit", "3:reverse" }, // no audio in the lane
    };
    for (const auto& args : refused)
    {
        const auto run = lumbrant::test::runRenderTool (args, home, 60000);
        // The exit code alone could come from some other argument, so the output must also name
        // the option.
        EXPECT_EQ (run.exitCode, 2) << args.joinIntoString (" ") << "\n" << run.output;
        EXPECT_TRUE (run.output.contains ("--edit")) << run.output;
    }
    EXPECT_TRUE (lumbrant::test::runRenderTool ({ "--help" }, home, 60000).output.contains ("--edit N:OP[:a,b[,c]]"));
}
