// lumbrant-render --offline, run as a user would: a saved groove restored before
// the host has told its tempo and rendered with blocks back to back and the
// non-realtime flag set (a host's bounce) sounds as the same state rendered at a
// host's pace once its loops are rendered, in-process and through the module, and
// through a tempo change in the song; also when its percussive loops are ones whose
// first render misses the grid, which only the percussive retry pulls onto it.

#include "e2e/ToolRun.h"
#include "support/LoopFixtures.h"
#include "support/SampleFiles.h"
#include "support/SignalMakers.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
constexpr double rate = 44100.0;

lumbrant::test::ToolRun runTool (const juce::StringArray& args, const juce::File& home)
{
    return lumbrant::test::runRenderTool (args, home, 300000);
}

/** The largest difference between two renders over [from, to) seconds (a `to`
    past their ends reads to the end), in dB below full scale; +infinity when the
    range holds no sample, so that an empty comparison never passes. */
double largestDifferenceDb (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b, double from, double to)
{
    const int begin = (int) (from * rate);
    // Limited in floating point first: a large `to` does not fit an int.
    const int end = (int) std::min ({ to * rate, (double) a.getNumSamples(), (double) b.getNumSamples() });
    if (end <= begin)
        return std::numeric_limits<double>::infinity();
    float largest = 0.0f;
    for (int c = 0; c < 2; ++c)
        for (int i = begin; i < end; ++i)
            largest = std::max (largest, std::abs (a.getSample (c, i) - b.getSample (c, i)));
    return 20.0 * std::log10 (std::max (largest, 1.0e-9f));
}

/** Renders a state at 110 BPM for `bars` bars with `extra` options and reads the WAV. */
juce::AudioBuffer<float> renderState (const juce::File& home, const juce::File& state, const juce::String& name,
                                      int bars, juce::StringArray extra, juce::String* output = nullptr)
{
    const auto out = home.getChildFile (name);
    extra.addArray ({ "--state-in", state.getFullPathName(), "--bpm", "110", "--bars", juce::String (bars), "--out",
                      out.getFullPathName() });
    const auto run = runTool (extra, home);
    EXPECT_EQ (run.exitCode, 0) << run.output;
    if (output != nullptr)
        *output = run.output;
    return lumbrant::test::readWavFile (out);
}

struct OfflineRender : ::testing::Test
{
    juce::File home = lumbrant::test::freshFolder ("offline-home");
    juce::File state = home.getChildFile ("groove.state");

    void SetUp() override
    {
        // A groove of the demo pack saved at 124 BPM: at 110 every loop needs a render.
        const auto saved = runTool ({ "--bars", "1", "--bpm", "124", "--out", home.getChildFile ("saved.wav").getFullPathName(),
                                      "--state-out", state.getFullPathName() },
                                    home);
        ASSERT_EQ (saved.exitCode, 0) << saved.output;
    }

    juce::AudioBuffer<float> render (const juce::String& name, int bars, juce::StringArray extra, juce::String* output = nullptr)
    {
        return renderState (home, state, name, bars, std::move (extra), output);
    }
};
} // namespace

TEST_F (OfflineRender, AStateBouncedOfflineSoundsAsAtAHostsPaceOnceItsLoopsAreRendered)
{
    juce::String output;
    const auto paced = render ("paced.wav", 4, {});
    const auto offline = render ("offline.wav", 4, { "--offline" }, &output);
    ASSERT_EQ (offline.getNumSamples(), paced.getNumSamples());
    ASSERT_GT (paced.getRMSLevel (0, 0, paced.getNumSamples()), 0.01f);
    EXPECT_TRUE (output.contains ("offline wait: block at 0.000 s")) << output;
    EXPECT_TRUE (output.contains ("times real time")) << output;

    // The bounce's first block waits for the renders. The paced run played a block
    // before its restore, so its effects' smoothing starts a little settled: the
    // first milliseconds differ by about -62 dB, then the two agree.
    EXPECT_LT (largestDifferenceDb (paced, offline, 0.01, 1.0e9), -60.0);

    // The module hosted as a host does, in its offline mode, plays the same.
    const auto hosted = home.getChildFile ("hosted.wav");
    const auto run = runTool ({ "--vst3", LUMBRANT_VST3_BUNDLE, "--offline", "--state-in", state.getFullPathName(), "--bpm",
                                "110", "--seconds", "4", "--out", hosted.getFullPathName() },
                              home);
    ASSERT_EQ (run.exitCode, 0) << run.output;
    EXPECT_TRUE (run.output.contains ("offline: 4.00 s of audio in")) << run.output;
    EXPECT_LT (largestDifferenceDb (offline, lumbrant::test::readWavFile (hosted), 0.0, 4.0), -60.0);
}

TEST_F (OfflineRender, ATempoChangeInTheSongIsRenderedBeforeTheBounceGoesOn)
{
    // At a host's pace the loops follow the change within a second or two; the
    // bounce waits for them at the change itself. Once both are rendered they agree.
    juce::String output;
    const auto paced = render ("paced.wav", 8, { "--tempo-at", "4=130" });
    const auto offline = render ("offline.wav", 8, { "--offline", "--tempo-at", "4=130" }, &output);
    ASSERT_EQ (offline.getNumSamples(), paced.getNumSamples());
    EXPECT_TRUE (output.contains ("offline wait: block at 4.000 s")) << output;
    EXPECT_LT (largestDifferenceDb (paced, offline, 0.01, 4.0), -60.0);
    EXPECT_LT (largestDifferenceDb (paced, offline, 8.0, 1.0e9), -60.0);
}

TEST (OfflineRenderOfRetriedLoops, AStateBouncedOfflineSoundsAsAtAHostsPace)
{
    // The clap, perc and top-loop lanes hold loops whose hits the first grid render
    // leaves late. The render a load makes (the paced run restores once the tempo
    // is known) and the one an offline bounce's wait makes both take the percussive
    // retry; a re-render without it differed by about -7 dB.
    const auto home = lumbrant::test::freshFolder ("offline-retry-home");
    const auto loop = lumbrant::test::toStereo (lumbrant::test::laidBackPercLoop (124.0, rate));
    juce::StringArray saveArgs;
    for (int lane : { 1, 3, 8 })
    {
        const auto file = lumbrant::test::writeWav (home.getChildFile ("Perc Loop " + juce::String (lane) + " 124bpm.wav"),
                                                    loop, rate);
        saveArgs.addArray ({ "--lane", juce::String (lane) + "=" + file.getFullPathName() });
    }
    const auto state = home.getChildFile ("retry.state");
    saveArgs.addArray ({ "--bars", "1", "--bpm", "124", "--out", home.getChildFile ("saved.wav").getFullPathName(),
                         "--state-out", state.getFullPathName() });
    const auto saved = runTool (saveArgs, home);
    ASSERT_EQ (saved.exitCode, 0) << saved.output;

    const auto paced = renderState (home, state, "paced.wav", 4, {});
    const auto offline = renderState (home, state, "offline.wav", 4, { "--offline" });
    ASSERT_EQ (offline.getNumSamples(), paced.getNumSamples());
    ASSERT_GT (paced.getRMSLevel (0, 0, paced.getNumSamples()), 0.01f);
    EXPECT_LT (largestDifferenceDb (paced, offline, 0.01, 1.0e9), -60.0);
}
