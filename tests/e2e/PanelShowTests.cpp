// lumbrant-render --show fx:N and --show mixer: the panel each opens, printed
// with its rectangle in the PNG, on the demo pack's groove; --list-controls.

#include "e2e/ToolRun.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <map>

TEST (EditorPng, ShowOpensTheCompressorPageAndTheMixer)
{
    const auto home = lumbrant::test::freshFolder ("show-home");
    // Each run gets home both as HOME and, through -C, as its working directory, so the bare name
    // comp.png becomes a file the test can load from home.
    const auto run = [&home] (const juce::StringArray& args)
    { return lumbrant::test::runRenderTool (args, home, 300000, { "-C", home.getFullPathName() }); };

    const auto comp = run ({ "--bpm", "124", "--size", "1752x898", "--ticks", "120", "--select-row", "0", "--show", "fx:1",
                             "--editor-png", "comp.png" });
    ASSERT_EQ (comp.exitCode, 0) << comp.output;
    // The rectangle reads x, y, width, height: 1530 + 214 = 1744 and 508 + 372 = 880, so it lies
    // inside the 1752x898 window. The pixel read below is at (1721, 608), inside the panel.
    EXPECT_TRUE (comp.output.contains ("panel fx: 1530 508 214 372")) << comp.output;
    const auto compImage = juce::ImageFileFormat::loadFrom (home.getChildFile ("comp.png"));
    ASSERT_TRUE (compImage.isValid());
    // The graph's side bar background at (1538 + 176, 568 + 30): dark, not the panel's violet.
    EXPECT_LT (compImage.getPixelAt (1538 + 190 - 14 + 7, 568 + 40).getBrightness(), 0.2f);

    const auto mix = run ({ "--bpm", "124", "--size", "1752x898", "--ticks", "120", "--select-row", "0", "--show", "mixer",
                            "--editor-png", "mix.png" });
    ASSERT_EQ (mix.exitCode, 0) << mix.output;
    // The pixel probed below is this corner (12, 144) moved 5 right and 300 down, (17, 444), so a
    // moved panel means changing both places.
    EXPECT_TRUE (mix.output.contains ("panel mixer: 12 144 1508 506")) << mix.output;
    const auto mixImage = juce::ImageFileFormat::loadFrom (home.getChildFile ("mix.png"));
    ASSERT_TRUE (mixImage.isValid());
    EXPECT_EQ (mixImage.getPixelAt (12 + 5, 144 + 300), juce::Colour (0xff100a18)) << "the mixer's background";
}

TEST (EditorPng, ListControlsShowsEveryEqControlWholeAtTheStartSize)
{
    const auto home = lumbrant::test::freshFolder ("controls-home");
    const auto run = lumbrant::test::runRenderTool ({ "--size", "1536x787", "--select-row", "5", "--show", "eq", "--ticks", "2",
                                                      "--editor-png", "eq.png", "--list-controls" },
                                                    home, 300000, { "-C", home.getFullPathName() });
    ASSERT_EQ (run.exitCode, 0) << run.output;
    juce::StringArray lines;
    lines.addTokens (run.output, "\n", {});
    // Keyed by control name; a name listed twice keeps its last line.
    std::map<juce::String, juce::StringArray> controls;
    for (const auto& line : lines)
        if (line.startsWith ("control "))
        {
            juce::StringArray fields;
            fields.addTokens (line, " ", {});
            // A line must split into exactly seven fields, name second and fit flag last, so a
            // name with a space in it fails here. The fit check covers controls beyond those named
            // below.
            ASSERT_EQ (fields.size(), 7) << line;
            EXPECT_EQ (fields[6], "fits=1") << line;
            controls[fields[1]] = fields;
        }
    for (const char* name : { "eq.STEREO", "eq.L", "eq.R", "eq.MID", "eq.SIDE", "eq.A-Q", "eq.FFT", "eq.power", "eq.RESET",
                              "eq.FREQ", "eq.GAIN", "eq.Q", "eq.OUT", "eq.band1", "eq.band8", "eq.scale", "eq.info",
                              "row5.generate", "transient.subtitle" })
    {
        // Asserted before indexing, because operator[] on a map inserts an empty entry for a
        // missing name.
        ASSERT_EQ (controls.count (name), 1u) << name << "\n" << run.output;
        EXPECT_GT (controls[name][4].getIntValue(), 0) << name;
        EXPECT_GT (controls[name][5].getIntValue(), 0) << name;
    }
}
