// lumbrant-render --editor-png, run as a new user would: its own process, a
// fresh HOME, the demo pack, on the test run's virtual display.

#include "e2e/ToolRun.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

namespace
{
// Pictures written by --editor-png are loaded back and checked for size, repeatability, scaling,
// margins and single pixels, next to the line the tool prints about them. runIn starts each run
// with a test's own folder as HOME and working folder, so pictures and the log stay apart between
// tests. Later tests also read that log through logOf and linesWith to see what the editor did
// while it was open. Pixel positions hold only for the --size given in the same test.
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
    // The printed size and the size stored in the file are checked apart, since either could be
    // wrong alone.
    const auto image = juce::ImageFileFormat::loadFrom (home.getChildFile ("win.png"));
    EXPECT_EQ (image.getWidth(), 1536);
    EXPECT_EQ (image.getHeight(), 787);

    // GENERATE ALL picks at random, so the same groove comes back by loading the
    // first run's picks into their lanes; two such runs must draw the same bytes.
    juce::StringArray sameGroove;
    // A line such as "lane 3: KICK <home>/a.wav" becomes "--lane", "3=<home>/a.wav". The path is
    // taken to the end of the line, so nothing may be printed after it. Lanes without a file under
    // home are skipped.
    for (const auto& line : juce::StringArray::fromLines (first.output))
        if (line.startsWith ("lane ") && line.contains (home.getFullPathName()))
            sameGroove.addArray ({ "--lane", line.fromFirstOccurrenceOf ("lane ", false, false).upToFirstOccurrenceOf (":", false, false)
                                                 + "=" + line.fromFirstOccurrenceOf (home.getFullPathName(), true, false) });
    // With no --lane arguments the next two runs would each generate a groove of their own and
    // could not be expected to match.
    ASSERT_FALSE (sameGroove.isEmpty()) << first.output;

    juce::MemoryBlock bytes[2];
    // Both runs write again.png, so each picture is read into memory before the next run replaces
    // it.
    for (auto& picture : bytes)
    {
        auto args = sameGroove;
        args.addArray ({ "--editor-png", "again.png" });
        const auto run = runIn (home, args);
        ASSERT_EQ (run.exitCode, 0) << run.output;
        ASSERT_TRUE (home.getChildFile ("again.png").loadFileAsData (picture));
    }
    EXPECT_TRUE (bytes[0] == bytes[1]) << "nothing random is drawn";
}

TEST (EditorPng, AtADisplayScaleThePictureIsInDevicePixelsWithOrWithoutTheKeptPictures)
{
    const auto home = lumbrant::test::freshFolder ("png-home");
    struct Case { juce::StringArray args; const char* line; int width, height; };
    // The default 1536x787 window times the scale: 2 gives 3072x1574, and 1.5 gives 2304 by
    // 1180.5, which is rounded up to 1181.
    const Case cases[] = {
        { { "--scale", "2" }, "editor png: s.png 3072x1574", 3072, 1574 },
        { { "--scale", "1.5", "--no-picture-caches" }, "editor png: s.png 2304x1181", 2304, 1181 },
    };
    for (const auto& c : cases)
    {
        auto args = c.args;
        args.addArray ({ "--editor-png", "s.png", "--ticks", "2" });
        const auto run = runIn (home, args);
        ASSERT_EQ (run.exitCode, 0) << run.output;
        EXPECT_TRUE (run.output.contains (c.line)) << run.output;
        const auto image = juce::ImageFileFormat::loadFrom (home.getChildFile ("s.png"));
        EXPECT_EQ (image.getWidth(), c.width);
        EXPECT_EQ (image.getHeight(), c.height);
    }
}

TEST (EditorPng, TheSizePassesTheWindowLimits)
{
    const auto home = lumbrant::test::freshFolder ("png-home");
    // Both sides are below the smallest window, so the request is raised to 1000x513 rather than
    // refused.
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
    // The rows cover unreadable values, options given without --editor-png, scales on both sides
    // of the range, and a combination that is not allowed. Only the last row, with DISPLAY
    // removed, is a well-formed command line, so it alone expects exit 1 and no usage text.
    const Case cases[] = {
        { { "--editor-png", "a.png", "--size", "10x" }, {}, "--size needs a window size", 2, true },
        { { "--editor-png", "a.png", "--show", "banana" }, {}, "--show needs one of", 2, true },
        { { "--size", "800x400" }, {}, "go with --editor-png", 2, true },
        { { "--list-controls" }, {}, "go with --editor-png", 2, true },
        { { "--scale", "2" }, {}, "go with --editor-png", 2, true },
        { { "--no-picture-caches" }, {}, "go with --editor-png", 2, true },
        { { "--editor-png", "a.png", "--scale", "0.5" }, {}, "--scale needs a display scale from 1 to 3", 2, true },
        { { "--editor-png", "a.png", "--scale", "4" }, {}, "--scale needs a display scale from 1 to 3", 2, true },
        { { "--editor-png", "a.png", "--scale", "abc" }, {}, "--scale needs a display scale from 1 to 3", 2, true },
        { { "--editor-png", "a.png", "--export-wav", "a.wav" }, {}, "cannot be combined with --export-wav", 2, true },
        { { "--editor-png", "a.png" }, { "-u", "DISPLAY" }, "xvfb-run -a", 1, false },
    };
    for (const auto& c : cases)
    {
        const auto run = runIn (home, c.args, c.env);
        EXPECT_EQ (run.exitCode, c.exitCode) << c.message << "\n" << run.output;
        EXPECT_TRUE (run.output.contains (c.message)) << run.output;
        // Comparing the two booleans checks both directions: the usage must appear for a bad
        // command line and must stay away for a missing display.
        EXPECT_EQ (run.output.contains ("usage:"), c.usage) << run.output;
        EXPECT_FALSE (run.output.contains ("demo pack:")) << "refused before the groove job";
    }
    // The rows share one folder, so a single look at the end shows that none of them left a
    // picture.
    EXPECT_FALSE (home.getChildFile ("a.png").exists());
}

namespace
{
// The log lives under HOME, so a fresh home gives a log of this test's runs only. A log that does
// not exist reads as empty text and gives no lines, which makes the counts below 0.
juce::StringArray logOf (const juce::File& home)
{
    juce::StringArray lines;
    lines.addTokens (home.getChildFile (".config/Quorvel/lumbrant_log.txt").loadFileAsString(), "\r\n", {});
    lines.removeEmptyStrings();
    return lines;
}

// Counts lines, not occurrences: a line holding the text twice adds 1.
int linesWith (const juce::StringArray& lines, const juce::String& text)
{
    int n = 0;
    for (const auto& line : lines)
        n += line.contains (text) ? 1 : 0;
    return n;
}

// The match is exact, without tolerance, so a change to the window's background fill has to be
// repeated here.
bool isMargin (const juce::Image& image, int x, int y)
{
    return image.getPixelAt (x, y) == juce::Colour (13, 11, 8);
}
} // namespace

TEST (EditorPng, TheCanvasIsCentredAndTheTimerLogsWhilePlaying)
{
    const auto home = lumbrant::test::freshFolder ("png-home");
    const auto wide = runIn (home, { "--editor-png", "wide.png", "--size", "2000x898", "--ticks", "160" });
    ASSERT_EQ (wide.exitCode, 0) << wide.output;
    // The log is read before the second run below, which shares the home and could add lines of
    // its own.
    const auto log = logOf (home);
    // The editor opens at its default size, and the 2000x898 asked for is applied afterwards, so
    // the default is what the log holds.
    EXPECT_EQ (linesWith (log, "EDITOR OPENED  size 1536x787  anim=1"), 1) << log.joinIntoString ("\n");
    EXPECT_EQ (linesWith (log, "ANIM playing=1 beat="), 1) << log.joinIntoString ("\n");
    // Together with the line above, this says that the one ANIM line written was logged while
    // playing; a second one with another state would make this count 2.
    EXPECT_EQ (linesWith (log, "ANIM playing="), 1);

    const auto image = juce::ImageFileFormat::loadFrom (home.getChildFile ("wide.png"));
    ASSERT_EQ (image.getWidth(), 2000);
    bool margins = true;
    // Every third row is sampled, and the loop ends at the first miss. Columns 119 and 1880 are
    // the ones nearest the canvas. Of the six, only 1999 reaches the exempted corner, from row 878
    // down.
    for (int y = 0; y < 898 && margins; y += 3)
        for (int x : { 0, 60, 119, 1880, 1940, 1999 })
            margins = margins && (isMargin (image, x, y) || (x >= 1980 && y >= 878)); // the resizer corner
    EXPECT_TRUE (margins) << "columns x < 120 and x >= 1880 are the plain fill";

    const auto tall = runIn (home, { "--editor-png", "tall.png", "--size", "1752x1000", "--ticks", "2" });
    ASSERT_EQ (tall.exitCode, 0) << tall.output;
    const auto tallImage = juce::ImageFileFormat::loadFrom (home.getChildFile ("tall.png"));
    ASSERT_EQ (tallImage.getHeight(), 1000);
    // A 1752x898 canvas centred in 1000 rows leaves 51 above and 51 below, so rows 46 and 953 lie
    // just inside the two bands.
    for (int y : { 0, 20, 46, 953, 980 })
        for (int x : { 0, 500, 1000, 1700 })
            EXPECT_TRUE (isMargin (tallImage, x, y)) << x << "," << y;
}

TEST (EditorPng, ASelectedRowIsOutlinedAndExtremeSizesWork)
{
    const auto home = lumbrant::test::freshFolder ("png-home");
    const auto run = runIn (home, { "--editor-png", "row4.png", "--size", "1752x898", "--select-row", "4", "--ticks", "2" });
    ASSERT_EQ (run.exitCode, 0) << run.output;
    const auto image = juce::ImageFileFormat::loadFrom (home.getChildFile ("row4.png"));
    // This point lies on the outline of row 4 at 1752x898. Lower bounds are used instead of an
    // exact colour, so small drawing differences do not matter.
    const auto pixel = image.getPixelAt (766, 368);
    EXPECT_GE (pixel.getRed(), 235);
    EXPECT_GE (pixel.getGreen(), 225);
    EXPECT_GE (pixel.getBlue(), 180);

    // The first is the smallest size the window allows. The second has other proportions than the
    // default window and must still come back unchanged.
    for (const char* size : { "1000x513", "5120x2880" })
    {
        const auto extreme = runIn (home, { "--editor-png", "x.png", "--size", size, "--ticks", "2" });
        EXPECT_EQ (extreme.exitCode, 0) << size << "\n" << extreme.output;
        EXPECT_TRUE (extreme.output.contains (juce::String ("editor png: x.png ") + size)) << extreme.output;
    }
}
