// lumbrant-render's editor actions run as a new user would: its own process, a
// fresh HOME, the demo groove, the real editor on the test run's display.

#include "e2e/ToolRun.h"
#include "support/LibraryFixtures.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>
#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_gui_basics/juce_gui_basics.h>

namespace
{
// Each test starts lumbrant-render in a child process whose HOME and working folder are a fresh
// folder, then judges the run by exit code, printed lines and the files left behind. runIn passes
// -C, so relative names such as "stems" or "p.png" land in that folder and can be found again
// through home. factsOf opens a bounced WAV to read its format. The exit code is checked ahead of
// the files, and the tool's output is attached to most failures, since it is the main trace of
// what went wrong.
lumbrant::test::ToolRun runIn (const juce::File& home, const juce::StringArray& args)
{
    return lumbrant::test::runRenderTool (args, home, 300000, { "-C", home.getFullPathName() });
}

// The zeros stay in place when no reader can be made, so the comparisons with 44100, 2 and 24 fail
// with the path in the message.
struct WavFacts
{
    double rate = 0.0;
    int channels = 0, bits = 0;
};

WavFacts factsOf (const juce::File& file)
{
    juce::WavAudioFormat wav;
    // release() hands the stream to the reader, which then owns it. The true makes the format
    // delete the stream when it is not a readable WAV.
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (file.createInputStream().release(), true));
    if (reader == nullptr)
        return {};
    return { reader->sampleRate, (int) reader->numChannels, (int) reader->bitsPerSample };
}
} // namespace

TEST (EditorActionsTool, BounceWritesEachFilledRowIntoTheDragFolder)
{
    const auto home = lumbrant::test::freshFolder ("bounce-home");
    const auto run = runIn (home, { "--bounce", "all" });
    ASSERT_EQ (run.exitCode, 0) << run.output;
    juce::StringArray written;
    // The whole trimmed line is later used as a file path, so the tool must print each bounced
    // path on a line of its own.
    for (const auto& line : juce::StringArray::fromLines (run.output))
        if (line.contains ("/Music/Lumbrant/Dragged Loops/LM_"))
            written.add (line.trim());
    // An empty list would let the loop below pass without checking a file.
    ASSERT_FALSE (written.isEmpty()) << run.output;
    EXPECT_TRUE (written[0].endsWith ("_1_KICK.wav")) << written[0];
    for (const auto& path : written)
    {
        const auto facts = factsOf (juce::File (path));
        EXPECT_EQ (facts.rate, 44100.0) << path;
        EXPECT_EQ (facts.channels, 2) << path;
        EXPECT_EQ (facts.bits, 24) << path;
    }
}

TEST (EditorActionsTool, StemsAndTheDialogPictures)
{
    const auto home = lumbrant::test::freshFolder ("stems-home");
    const auto stems = runIn (home, { "--export-stems", "stems" });
    ASSERT_EQ (stems.exitCode, 0) << stems.output;
    // The number is the row's place in this list, not the lane index: BASS is 2 here, while the
    // groove job prints it as lane 5. Spaces and hyphens in a row name become underscores.
    for (const char* name : { "1_KICK.wav", "2_BASS.wav", "3_HI_HAT.wav", "4_CLAP.wav", "5_PERC_1.wav", "6_PERC_2.wav",
                              "7_SYNTH.wav", "8_VOCAL.wav", "9_TOP_LOOP.wav" })
        EXPECT_TRUE (home.getChildFile ("stems").getChildFile (name).existsAsFile()) << name << "\n" << stems.output;

    struct Case
    {
        const char* show;
        const char* printed;
    };
    // Both sizes differ from the 1536x787 main window, which shows that the dialog itself was
    // drawn. The two runs write the same p.png, so only the printed line is compared.
    for (const auto& c : { Case { "packs", "editor png: p.png 360x440" }, Case { "steps", "editor png: p.png 1120x425" } })
    {
        const auto run = runIn (home, { "--editor-png", "p.png", "--show", c.show, "--ticks", "2" });
        EXPECT_EQ (run.exitCode, 0) << run.output;
        EXPECT_TRUE (run.output.contains (c.printed)) << run.output;
    }
}

TEST (EditorActionsTool, TheUpdateDocumentShowsTheCardOnlyForANewerVersion)
{
    const auto home = lumbrant::test::freshFolder ("update-home");
    for (const bool newer : { true, false })
    {
        // The document is rewritten on each pass. 0.9.23 must bring up the card and 0.9.22 must
        // not, so the pair brackets the version the tool compares with.
        home.getChildFile ("doc.json").replaceWithText (juce::String (R"({"version": ")") + (newer ? "0.9.23" : "0.9.22")
                                                        + R"(", "url": "https://example.test/"})");
        const auto run = runIn (home, { "--editor-png", "u.png", "--size", "1752x898", "--ticks", "2", "--update-doc",
                                        "doc.json" });
        ASSERT_EQ (run.exitCode, 0) << run.output;
        const auto image = juce::ImageFileFormat::loadFrom (home.getChildFile ("u.png"));
        // A picture that failed to load has width 0, which stops the test before a pixel is read.
        ASSERT_EQ (image.getWidth(), 1752);
        // The point is tied to the 1752x898 size asked for above. It is strongly red when the card
        // is up; another size would move the card away from it.
        const auto pixel = image.getPixelAt (540, 560);
        const bool red = pixel.getRed() > 200 && pixel.getGreen() < 80 && pixel.getBlue() < 80;
        EXPECT_EQ (red, newer) << pixel.toDisplayString (true);
    }
}

TEST (EditorActionsTool, AGrooveThatIsAPipeIsRefusedAtOnce)
{
    const auto home = lumbrant::test::freshFolder ("fifo-home");
    ASSERT_TRUE (lumbrant::test::makeFifo (home.getChildFile ("g.lmgroove")));
    // Opening a pipe that has no writer can block for good, so this run gets a limit of 20000 in
    // place of the usual 300000.
    const auto run = lumbrant::test::runRenderTool ({ "--groove-load", "g.lmgroove" }, home, 20000,
                                                    { "-C", home.getFullPathName() });
    EXPECT_GT (run.exitCode, 0) << run.output; // -1 would mean it hung until killed
}
