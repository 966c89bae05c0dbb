// Runs lumbrant-render as a user would, in its own process with its own HOME.

#include "support/TempHome.h"

#include <gtest/gtest.h>
#include <juce_audio_formats/juce_audio_formats.h>

namespace
{
struct ToolRun
{
    int exitCode = -1;
    juce::String output;
};

ToolRun runTool (const juce::StringArray& args, const juce::File& home)
{
    // The child inherits HOME; point it at a folder of this test's own.
    const juce::String previous = juce::SystemStats::getEnvironmentVariable ("HOME", {});
    ::setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);

    juce::StringArray command;
    command.add (LUMBRANT_RENDER_TOOL);
    command.addArray (args);
    juce::ChildProcess child;
    ToolRun run;
    if (child.start (command, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
    {
        run.output = child.readAllProcessOutput();
        child.waitForProcessToFinish (120000);
        run.exitCode = (int) child.getExitCode();
    }
    ::setenv ("HOME", previous.toRawUTF8(), 1);
    return run;
}
} // namespace

TEST (RenderTool, HostsTheBuiltModuleAndWritesItsOutput)
{
    const auto home = lumbrant::test::freshFolder ("render-home");
    const auto wav = home.getChildFile ("out.wav");
    const auto run = runTool ({ "--vst3", LUMBRANT_VST3_BUNDLE, "--bpm", "128", "--seconds", "1.5", "--out",
                                wav.getFullPathName() },
                              home);
    ASSERT_EQ (run.exitCode, 0) << run.output;
    for (auto line : { "name: LUMBRANT", "vendor: Ferrovale", "category: Instrument|Synth", "version: 0.9.22",
                       "output buses: Output (2)", "input buses: none", "parameters: 55" })
        EXPECT_TRUE (run.output.contains (line)) << line << "\n" << run.output;

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (wav));
    ASSERT_NE (reader, nullptr);
    EXPECT_EQ (reader->numChannels, 2u);
    EXPECT_EQ (reader->lengthInSamples, (juce::int64) std::ceil (1.5 * 44100.0));

    // The module writes its log into the data folder of the HOME it ran under.
    const auto log = home.getChildFile (".config/Quorvel/lumbrant_log.txt");
    EXPECT_TRUE (log.loadFileAsString().contains ("PLUGIN LOADED  build "));
}

TEST (RenderTool, RefusesBadArgumentsWithAClearMessage)
{
    const auto home = lumbrant::test::freshFolder ("render-home");
    struct Case { juce::StringArray args; const char* message; };
    const Case cases[] = {
        { { "--vst3", home.getChildFile ("missing.vst3").getFullPathName() }, "no VST3 bundle" },
        { { "--bpm", "fast" }, "--bpm needs a tempo" },
        { { "--bpm", "nan" }, "--bpm needs a tempo" },
        { { "--frobnicate" }, "unknown argument" },
    };
    for (const auto& c : cases)
    {
        const auto run = runTool (c.args, home);
        EXPECT_NE (run.exitCode, 0) << c.message;
        EXPECT_TRUE (run.output.contains (c.message)) << run.output;
    }
}
