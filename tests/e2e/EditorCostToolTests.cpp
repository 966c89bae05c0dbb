// lumbrant-render --vst3 --editor, run as a user would: the built module's
// window measured for a moment with a restored state, and the requests the
// tool refuses.

#include "e2e/ToolRun.h"
#include "support/SampleFiles.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// A built VST3 bundle is hosted by lumbrant-render in a child process, and the printed window
// size, processor share and tick count are checked. One test first saves a state with a plain lane
// run and then restores it in the hosted window; the other walks a table of requests that must be
// refused before anything is measured. runIn gives both a fresh HOME as working folder, and
// numberAfter turns a printed line into a value that can be compared.
lumbrant::test::ToolRun runIn (const juce::File& home, const juce::StringArray& args,
                               const juce::StringArray& envOptions = {})
{
    juce::StringArray options { "-C", home.getFullPathName() };
    // Extra options go to the same place as -C and shape the child's environment only; "-u",
    // "DISPLAY" removes the display for one run and leaves the test process as it was.
    options.addArray (envOptions);
    return lumbrant::test::runRenderTool (args, home, 180000, options);
}

/** The number after `key` on its own line of `output`, NaN when that line is missing. */
double numberAfter (const juce::String& output, const juce::String& key)
{
    for (const auto& line : juce::StringArray::fromLines (output))
        if (line.startsWith (key))
        {
            // For "editor cpu: 3.5 % of one core" and the key "editor cpu:" this leaves "3.5".
            const auto number = line.fromFirstOccurrenceOf (key, false, false).trim().upToFirstOccurrenceOf (" ", false, false);
            // containsOnly accepts an empty string, hence the second test. A sign or a word such
            // as "nan" is rejected too, and the search goes on to the next line.
            if (number.containsOnly ("0123456789.") && number.isNotEmpty())
                return number.getDoubleValue();
        }
    // NaN makes both >= and > false, so a missing line fails the caller's check instead of passing
    // as zero.
    return std::nan ("");
}
} // namespace

TEST (EditorCostTool, MeasuresTheHostedWindowWithARestoredState)
{
    const auto home = lumbrant::test::freshFolder ("cost-home");
    const double rate = 44100.0;
    const auto tone = lumbrant::test::writeWav (home.getChildFile ("tone.wav"),
                                                { lumbrant::test::steadySine (220.0, 4.0, rate, 0.2f) }, rate);
    // The state goes into home as one.state, and the second run finds it there by the same
    // relative name. It has to succeed first, or the hosted run would have nothing to restore.
    const auto saved = runIn (home, { "--lane", "0=" + tone.getFullPathName(), "--bars", "1", "--state-out", "one.state" });
    ASSERT_EQ (saved.exitCode, 0) << saved.output;

    const auto run = runIn (home, { "--vst3", LUMBRANT_VST3_BUNDLE, "--editor", "1000x513", "--editor-seconds", "1.5",
                                    "--state-in", "one.state" });
    ASSERT_EQ (run.exitCode, 0) << run.output;
    EXPECT_TRUE (run.output.contains ("editor window: 1000x513")) << run.output;
    const double cpu = numberAfter (run.output, "editor cpu:");
    // A share of zero is accepted, as a short measurement on a fast machine may round down to it.
    // The tick count below must be above zero, which shows the window's timer ran.
    EXPECT_TRUE (cpu >= 0.0 && run.output.contains ("% of one core")) << run.output;
    EXPECT_GT (numberAfter (run.output, "editor ticks:"), 0.0) << run.output;
}

TEST (EditorCostTool, RefusesBadRequestsAndAMissingDisplay)
{
    const auto home = lumbrant::test::freshFolder ("cost-home");
    // The file has to exist, so that the refusal is about its contents and not about a missing
    // file.
    ASSERT_TRUE (home.getChildFile ("junk.state").replaceWithText ("not a state"));
    const juce::String bundle (LUMBRANT_VST3_BUNDLE);
    struct Case { juce::StringArray args; juce::StringArray env; const char* message; int exitCode; };
    // Requests that are wrong in themselves exit with 2. The last row is a valid request on a
    // machine without a display, and exits with 1.
    const Case cases[] = {
        { { "--vst3", bundle, "--editor", "10x" }, {}, "--editor needs a window size", 2 },
        { { "--editor", "1536x787" }, {}, "goes with --vst3", 2 },
        { { "--vst3", bundle, "--editor-seconds", "2" }, {}, "go with --editor", 2 },
        { { "--vst3", bundle, "--editor", "1536x787", "--editor-seconds", "0" }, {}, "--editor-seconds needs", 2 },
        { { "--vst3", bundle, "--editor", "1536x787", "--seconds", "2" }, {}, "use --editor-seconds", 2 },
        { { "--vst3", bundle, "--editor", "3072x1574", "--editor-scale", "4" }, {}, "--editor-scale needs", 2 },
        { { "--vst3", bundle, "--editor-scale", "2" }, {}, "go with --editor", 2 },
        { { "--vst3", bundle, "--state-in", "junk.state" }, {}, "state file refused", 2 },
        { { "--vst3", bundle, "--editor", "1536x787" }, { "-u", "DISPLAY" }, "xvfb-run -a", 1 },
    };
    for (const auto& c : cases)
    {
        const auto run = runIn (home, c.args, c.env);
        EXPECT_EQ (run.exitCode, c.exitCode) << c.message << "\n" << run.output;
        EXPECT_TRUE (run.output.contains (c.message)) << run.output;
        // A refusal that still printed a measurement would mean the check came too late.
        EXPECT_FALSE (run.output.contains ("editor cpu:")) << run.output;
    }
}
