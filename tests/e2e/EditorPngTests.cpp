// lumbrant-render --editor-png, run as a new user would: its own process, a
// fresh HOME, the demo pack, on the test run's virtual display.

#include "e2e/ToolRun.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

namespace
{
lumbrant::test::ToolRun runIn (const juce::File& home, const juce::StringArray& args,
                               const juce::StringArray& envOptions = {})
{
    juce::StringArray options { "-C", home.getFullPathName() };
    options.addArray (envOptions);
    return lumbrant::test::runRenderTool (args, home, 300000, options);
}
} // namespace

TEST (EditorPng, WritesTheWindowAfterTheGrooveAndTheSameBytesTwice)
{
    const auto home = lumbrant::test::freshFolder ("png-home");
    const auto first = runIn (home, { "--editor-png", "win.png" });
    ASSERT_EQ (first.exitCode, 0) << first.output;
    EXPECT_TRUE (first.output.contains ("editor png: win.png 1536x787")) << first.output;
    const auto image = juce::ImageFileFormat::loadFrom (home.getChildFile ("win.png"));
    EXPECT_EQ (image.getWidth(), 1536);
    EXPECT_EQ (image.getHeight(), 787);

    juce::MemoryBlock firstBytes, secondBytes;
    ASSERT_TRUE (home.getChildFile ("win.png").loadFileAsData (firstBytes));
    const auto second = runIn (home, { "--editor-png", "win.png" });
    ASSERT_EQ (second.exitCode, 0) << second.output;
    ASSERT_TRUE (home.getChildFile ("win.png").loadFileAsData (secondBytes));
    EXPECT_TRUE (firstBytes == secondBytes) << "nothing random is drawn";
}

TEST (EditorPng, TheSizePassesTheWindowLimits)
{
    const auto home = lumbrant::test::freshFolder ("png-home");
    const auto run = runIn (home, { "--editor-png", "small.png", "--size", "800x400", "--ticks", "2" });
    ASSERT_EQ (run.exitCode, 0) << run.output;
    EXPECT_TRUE (run.output.contains ("editor png: small.png 1000x513")) << run.output;
}

TEST (EditorPng, RefusesBadRequestsAndAMissingDisplay)
{
    const auto home = lumbrant::test::freshFolder ("png-home");
    // A command line that cannot be read exits 2 with the usage; a request this
    // build or this machine cannot serve exits 1.
    struct Case { juce::StringArray args; juce::StringArray env; const char* message; int exitCode; bool usage; };
    const Case cases[] = {
        { { "--editor-png", "a.png", "--size", "10x" }, {}, "--size needs a window size", 2, true },
        { { "--editor-png", "a.png", "--show", "banana" }, {}, "--show needs one of", 2, true },
        { { "--size", "800x400" }, {}, "go with --editor-png", 2, true },
        { { "--editor-png", "a.png", "--export-wav", "a.wav" }, {}, "cannot be combined with --export-wav", 2, true },
        { { "--editor-png", "a.png", "--show", "eq" }, {}, "not built yet: --show eq", 1, false },
        { { "--editor-png", "a.png", "--select-row", "2" }, {}, "not built yet: --select-row", 1, false },
        { { "--editor-png", "a.png" }, { "-u", "DISPLAY" }, "xvfb-run -a", 1, false },
    };
    for (const auto& c : cases)
    {
        const auto run = runIn (home, c.args, c.env);
        EXPECT_EQ (run.exitCode, c.exitCode) << c.message << "\n" << run.output;
        EXPECT_TRUE (run.output.contains (c.message)) << run.output;
        EXPECT_EQ (run.output.contains ("usage:"), c.usage) << run.output;
        EXPECT_FALSE (run.output.contains ("demo pack:")) << "refused before the groove job";
    }
    EXPECT_FALSE (home.getChildFile ("a.png").exists());
}
