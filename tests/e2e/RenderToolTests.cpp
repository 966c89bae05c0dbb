// Runs lumbrant-render as a user would, in its own process with its own HOME.

#include "e2e/ToolRun.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>
#include <juce_audio_formats/juce_audio_formats.h>

namespace
{
// Passes no env options, so the tool inherits the test's working directory; a file the test reads
// afterwards needs a full path.
lumbrant::test::ToolRun runTool (const juce::StringArray& args, const juce::File& home)
{
    return lumbrant::test::runRenderTool (args, home, 120000);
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
    // Each text may stand anywhere in the output, so the order of the lines is free.
    for (auto line : { "name: LUMBRANT", "vendor: Ferrovale", "category: Instrument|Synth", "version: 0.9.22",
                       "output buses: Output (2)", "input buses: none", "parameters: 82" })
        EXPECT_TRUE (run.output.contains (line)) << line << "\n" << run.output;

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (wav));
    // createReaderFor gives null when the file is missing or no registered format can read it;
    // stopping here keeps the checks below from using a null pointer.
    ASSERT_NE (reader, nullptr);
    EXPECT_EQ (reader->numChannels, 2u);
    // 1.5 s at 44100 Hz is exactly 66150 frames, so ceil changes nothing here; it matters once a
    // length ends in a fraction of a frame.
    EXPECT_EQ (reader->lengthInSamples, (juce::int64) std::ceil (1.5 * 44100.0));

    // The module writes its log into the data folder of the HOME it ran under.
    const auto log = home.getChildFile (".config/Quorvel/lumbrant_log.txt");
    EXPECT_TRUE (log.loadFileAsString().contains ("PLUGIN LOADED  build "));
}

TEST (RenderTool, RefusesBadArgumentsWithAClearMessage)
{
    const auto home = lumbrant::test::freshFolder ("render-home");
    struct Case { juce::StringArray args; const char* message; };
    // Swing 1.5 must be refused as a value, while 0.5 has to get past that check and fail for
    // being combined with --vst3. The x.vst3 rows expect the message about the combination, not
    // the one about a missing bundle.
    const Case cases[] = {
        { { "--vst3", home.getChildFile ("missing.vst3").getFullPathName() }, "no VST3 bundle" },
        { { "--bpm", "fast" }, "--bpm needs a tempo" },
        { { "--bpm", "nan" }, "--bpm needs a tempo" },
        { { "--frobnicate" }, "unknown argument" },
        { { "--tempo-at", "4" }, "--tempo-at needs SECONDS=BPM" },
        { { "--tempo-at", "4=fast" }, "--tempo-at needs SECONDS=BPM" },
        { { "--tempo-at", "-1=140" }, "--tempo-at needs SECONDS=BPM" },
        { { "--key-at", "10=H min" }, "--key-at needs SECONDS=KEY" },
        { { "--key-at", "=C min" }, "--key-at needs SECONDS=KEY" },
        { { "--swing-at", "2=1.5" }, "--swing-at needs SECONDS=VALUE" },
        { { "--vst3", "x.vst3", "--swing-at", "2=0.5" }, "not with --vst3" },
        { { "--vst3", "x.vst3", "--tempo-at", "2=140" }, "--tempo-at goes with --vst3 only in an --offline render" },
        { { "--offline", "--editor-png", "x.png" }, "--offline renders audio" },
    };
    for (const auto& c : cases)
    {
        // One process per row. The checks are EXPECT, so a wrong row does not hide the ones after
        // it.
        const auto run = runTool (c.args, home);
        EXPECT_EQ (run.exitCode, 2) << c.message << "\n" << run.output;
        EXPECT_TRUE (run.output.contains (c.message)) << run.output;
    }

    const auto help = runTool ({ "--help" }, home);
    EXPECT_EQ (help.exitCode, 0);
    // The space that ends "--offline " keeps a longer option with the same beginning from
    // satisfying the check.
    for (const char* flag : { "--tempo-at SECONDS=BPM", "--key-at SECONDS=", "--swing-at SECONDS=VALUE", "--offline " })
        EXPECT_TRUE (help.output.contains (flag)) << flag << "\n" << help.output;
}
