// lumbrant-render's groove job, run as a user would: its own process, with HOME
// set in the child's environment only, on fixture libraries written here.

#include "e2e/ToolRun.h"
#include "support/GenerationFixtures.h"
#include "support/SampleFiles.h"
#include "support/StretchSignals.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <cmath>

namespace
{
// The groove job runs in a child process on libraries written by the tests, and is checked through
// its printed lane lines, its log and the WAV it records. Simple tests count lanes with countLanes
// and compare length and level through readWav. The later ones follow a sequence of steps, or
// measure pitch in the rendered audio to see whether loops obey tempo and key. Expected lengths
// are computed from bars and tempo and must match to the frame. Each run must have ended well
// before its files are read.
lumbrant::test::ToolRun runGroove (const juce::StringArray& args, const juce::File& home)
{
    return lumbrant::test::runRenderTool (args, home, 300000);
}

// Each lane number from 0 to 8 counts once, however many lines mention it. A lane reported as
// empty counts as well, so a full groove needs a separate check for ": empty".
int countLanes (const juce::String& output)
{
    int lanes = 0;
    for (int l = 0; l < 9; ++l)
        if (output.contains ("lane " + juce::String (l) + ": "))
            ++lanes;
    return lanes;
}

// A file that cannot be read leaves everything at zero, which fails the length and level checks.
// The level is that of channel 0, like the samples kept.
struct Wav
{
    juce::int64 frames = 0;
    unsigned channels = 0;
    double rms = 0.0;
    std::vector<float> left; // channel 0
};

Wav readWav (const juce::File& file)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
    Wav wav;
    if (reader == nullptr)
        return wav;
    wav.frames = reader->lengthInSamples;
    wav.channels = reader->numChannels;
    // The whole file is held in memory and its length is cast to int, which suits the few bars
    // recorded here.
    juce::AudioBuffer<float> audio ((int) reader->numChannels, (int) reader->lengthInSamples);
    reader->read (&audio, 0, audio.getNumSamples(), 0, true, true);
    wav.rms = audio.getRMSLevel (0, 0, audio.getNumSamples());
    wav.left.assign (audio.getReadPointer (0), audio.getReadPointer (0) + audio.getNumSamples());
    return wav;
}
} // namespace

TEST (GrooveRender, FillsEveryLaneFromALibraryAndWritesTheBars)
{
    const auto home = lumbrant::test::freshFolder ("groove-home");
    const auto pack = lumbrant::test::freshFolder ("groove-library");
    lumbrant::test::writeGroovePack (pack, 124.0, 1);
    const auto wav = home.getChildFile ("groove.wav");

    const auto run = runGroove ({ "--library", pack.getFullPathName(), "--bpm", "124", "--bars", "3", "--key", "C# maj",
                                  "--out", wav.getFullPathName() },
                                home);
    ASSERT_EQ (run.exitCode, 0) << run.output;
    EXPECT_EQ (countLanes (run.output), 9) << run.output;
    for (const char* line : { "lane 0: KICK ", "lane 2: HI-HAT ", "lane 5: BASS ", "lane 8: TOP LOOP " })
        EXPECT_TRUE (run.output.contains (line)) << line << "\n" << run.output;
    // The count above would also accept empty lanes.
    EXPECT_FALSE (run.output.contains (": empty")) << run.output;
    EXPECT_TRUE (run.output.contains (pack.getFullPathName())) << run.output;
    // The wildcards stand for the surrounding text and the time taken, which differs between runs.
    // The false keeps the match case-sensitive.
    EXPECT_TRUE (run.output.matchesWildcard ("*GENERATE ALL ready in * ms*", false)) << run.output;

    const auto written = readWav (wav);
    EXPECT_EQ (written.channels, 2u);
    // Three bars of four beats at 124 bpm are 5.80645 seconds, or 256064.5 frames, rounded to
    // 256065. The recording may not be a frame longer or shorter.
    EXPECT_EQ (written.frames, (juce::int64) std::lround (3 * 4 * 60.0 / 124.0 * 44100.0));
    // The right length alone would also fit a silent file.
    EXPECT_GT (written.rms, 0.01);
}

TEST (GrooveRender, RefusesMissingAndEmptyFolders)
{
    const auto home = lumbrant::test::freshFolder ("groove-home");
    const auto empty = lumbrant::test::freshFolder ("empty-library");
    // The folder holds a file but no sample, so the refusal has to come from looking at what is
    // inside.
    empty.getChildFile ("notes.txt").replaceWithText ("no samples here");
    struct Case { juce::StringArray args; const char* message; };
    // The two key rows fail for different reasons: H is not a note name the tool takes, and dorian
    // is not a mode it takes.
    const Case cases[] = {
        { { "--library", home.getChildFile ("missing").getFullPathName() }, "library folder not found" },
        { { "--library", empty.getFullPathName() }, "no usable sample in" },
        { { "--key", "H min" }, "--key needs a key" },
        { { "--key", "A dorian" }, "--key needs a key" },
    };
    for (const auto& c : cases)
    {
        const auto run = runGroove (c.args, home);
        // Any code but 0 will do here; the message below tells whether it was refused for the
        // expected reason.
        EXPECT_NE (run.exitCode, 0) << c.message;
        EXPECT_TRUE (run.output.contains (c.message)) << run.output;
    }
    EXPECT_FALSE (home.getChildFile ("lumbrant-render.wav").exists());
}

TEST (GrooveRender, WithoutALibraryWritesAndPlaysTheDemoPack)
{
    const auto home = lumbrant::test::freshFolder ("demo-home");
    const auto wav = home.getChildFile ("demo.wav");
    const auto run = runGroove ({ "--bars", "2", "--out", wav.getFullPathName() }, home);
    ASSERT_EQ (run.exitCode, 0) << run.output;

    const auto demo = home.getChildFile (".config/Quorvel/Demo Pack");
    EXPECT_TRUE (demo.getChildFile ("Demo Bass Loop 124bpm.wav").existsAsFile());
    // The count is exact and looks at this folder only, so adding a file to the demo pack means
    // changing it here.
    EXPECT_EQ (demo.getNumberOfChildFiles (juce::File::findFiles, "*.wav"), 7);
    // Nine lanes are listed although the pack has seven files. Only the lanes named below are
    // required to hold a given kind of sound.
    EXPECT_EQ (countLanes (run.output), 9) << run.output;
    for (const char* line : { "lane 0: KICK ", "lane 1: CLAP ", "lane 2: HI-HAT ", "lane 3: PERC ", "lane 5: BASS ",
                              "lane 6: SYNTH " })
        EXPECT_TRUE (run.output.contains (line)) << line << "\n" << run.output;

    const auto written = readWav (wav);
    // No --bpm is given, so this also fixes the default tempo at 120: two bars are 4 seconds, or
    // 176400 frames.
    EXPECT_EQ (written.frames, (juce::int64) std::lround (2 * 4 * 60.0 / 120.0 * 44100.0));
    EXPECT_GT (written.rms, 0.01);
}

TEST (GrooveRender, StepsGenerateUndoRedoAndFlipInOrder)
{
    const auto home = lumbrant::test::freshFolder ("groove-home");
    const auto pack = lumbrant::test::freshFolder ("groove-library");
    lumbrant::test::writeGroovePack (pack, 124.0, 2);
    const auto wav = home.getChildFile ("steps.wav");

    const auto run = runGroove ({ "--library", pack.getFullPathName(), "--bpm", "124", "--bars", "2", "--steps",
                                  "generate,generate,undo,redo,flip:6", "--out", wav.getFullPathName() },
                                home);
    ASSERT_EQ (run.exitCode, 0) << run.output;

    // The lane lines printed after each step, by step.
    juce::StringArray lines;
    lines.addLines (run.output);
    std::vector<juce::StringArray> lanesAfter;
    // A "step " line opens a new group and the lane lines after it fall into that group. Lane
    // lines before the first step are dropped, and so are the ": rendered " lines, which describe
    // a render and not the lane's file.
    for (const auto& line : lines)
    {
        if (line.startsWith ("step "))
            lanesAfter.emplace_back();
        else if (line.startsWith ("lane ") && ! line.contains (": rendered ") && ! lanesAfter.empty())
            lanesAfter.back().add (line);
    }
    // The indexes 0 to 4 below depend on this: generate, generate, undo, redo, flip.
    ASSERT_EQ (lanesAfter.size(), 5u) << run.output;
    for (const auto& step : lanesAfter)
        EXPECT_EQ (step.size(), 9) << run.output;
    // If both generates had picked the same files, the undo and redo comparisons below would pass
    // without proving anything.
    EXPECT_NE (lanesAfter[0], lanesAfter[1]);
    EXPECT_EQ (lanesAfter[2], lanesAfter[0]); // undo
    EXPECT_EQ (lanesAfter[3], lanesAfter[1]); // redo
    EXPECT_EQ (lanesAfter[4], lanesAfter[3]); // FLIP keeps the lane's file
    // The lane lines cannot show a flip, since the file stays the same, so the printed message is
    // the evidence for it.
    EXPECT_TRUE (run.output.contains ("flip lane 6: loop re-chopped")) << run.output;
    EXPECT_TRUE (run.output.contains ("(9 of 9 loops were pre-rendered)")) << run.output;

    const auto written = readWav (wav);
    EXPECT_EQ (written.frames, (juce::int64) std::lround (2 * 4 * 60.0 / 124.0 * 44100.0));
    EXPECT_GT (written.rms, 0.01);

    // Lanes end at 8, so flip:9 makes the whole list invalid even though its first step is fine.
    const auto bad = runGroove ({ "--library", pack.getFullPathName(), "--steps", "generate,flip:9" }, home);
    EXPECT_EQ (bad.exitCode, 2);
    EXPECT_TRUE (bad.output.contains ("--steps needs a list")) << bad.output;
}

TEST (GrooveRender, ChordLoopsKeepTheirPitchAndFollowTheKey)
{
    // A synth loop of sustained chords over a bass note on every beat, in A
    // minor at 120 bpm, rendered for other tempos and keys. The dump folder's
    // switch file makes the tool leave the lane's source and render beside it.
    struct Case
    {
        const char* bpm;
        const char* key;
        double semitones; // from A minor to the key
    };
    // The three rows raise the tempo with the pitch going up, lower it with the pitch going down,
    // and change the tempo alone. F# is reached by going 3 down from A, not 9 up.
    const Case cases[] = {
        { "128", "C min", 3.0 },
        { "110", "F# min", -3.0 },
        { "132", "A min", 0.0 },
    };
    const auto pack = lumbrant::test::freshFolder ("chord-library");
    const auto loop = lumbrant::test::stretch::makeChordBassLoop (120.0, 44100.0);
    lumbrant::test::writeWav (pack.getChildFile ("Synth Chords Am 120bpm.wav"), loop.channels, 44100.0);
    // Ten peaks are kept from the source against five from each render, which leaves room for the
    // order of strength to shift in the stretch.
    const auto sourcePeaks = lumbrant::test::stretch::strongestPeaksHz (loop.channels[0], 44100.0, 10);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.bpm) + " bpm, " + c.key);
        const auto home = lumbrant::test::freshFolder ("chord-home");
        const auto data = home.getChildFile (".config/Quorvel");
        // create() also makes the folders above the file. It has to be there before the tool
        // starts, and each case needs its own because each has a new home.
        ASSERT_TRUE (data.getChildFile ("dump/ON.txt").create());

        const auto run = runGroove ({ "--library", pack.getFullPathName(), "--bpm", c.bpm, "--key", c.key, "--bars", "1",
                                      "--out", home.getChildFile ("groove.wav").getFullPathName() },
                                    home);
        ASSERT_EQ (run.exitCode, 0) << run.output;
        ASSERT_TRUE (run.output.contains ("lane 6: SYNTH ")) << run.output;

        const auto render = readWav (data.getChildFile ("dump/lane6_render.wav"));
        ASSERT_GT (render.frames, 0);
        // A faster tempo shortens the loop: at 128 bpm it is 120 / 128 = 0.9375 of the source. One
        // frame either way allows for rounding.
        EXPECT_NEAR ((double) render.frames, loop.frames * 120.0 / juce::String (c.bpm).getDoubleValue(), 1.0);
        std::vector<double> wanted;
        // A semitone is a factor of 2^(1/12). Three up multiply by 1.1892, so a partial at 220 Hz
        // is expected at 261.6 Hz; a shift of 0 leaves it alone.
        for (double hz : sourcePeaks)
            wanted.push_back (hz * std::pow (2.0, c.semitones / 12.0));
        EXPECT_LE (lumbrant::test::stretch::worstPeakMismatch (
                       lumbrant::test::stretch::strongestPeaksHz (render.left, 44100.0, 5), wanted),
                   0.005);

        // The folders given stay registered, as a pack added in the window does.
        const auto list = juce::XmlDocument::parse (data.getChildFile ("library.xml"));
        // Parsing gives null when the file is missing or is not XML, and the lines below would
        // then follow a null pointer.
        ASSERT_NE (list, nullptr);
        ASSERT_NE (list->getChildByName ("PACK"), nullptr);
        EXPECT_EQ (list->getChildByName ("PACK")->getStringAttribute ("path"), pack.getFullPathName());
    }
}

TEST (GrooveRender, LoopsFollowTempoAndKeyChangesWhilePlaying)
{
    // A library of one bass loop at 120 BPM in A minor: two bars of plucked
    // eighths, each bar holding A (110 Hz) for its first three beats. The output
    // is that lane alone, so its pitch can be read from the mix while A sounds.
    const auto home = lumbrant::test::freshFolder ("follow-home");
    const auto pack = lumbrant::test::freshFolder ("follow-library");
    const double sourceHz = 110.0, rate = 44100.0;
    // At 120 bpm an eighth lasts 0.25 seconds, so the sixteen of them fill the 4 seconds of the
    // buffer exactly.
    const double eighths[16] = { 110.0, 110.0, 110.0, 110.0, 110.0, 110.0, 130.81, 130.81,
                                 110.0, 110.0, 110.0, 110.0, 110.0, 110.0, 164.81, 98.0 };
    std::vector<float> tone ((size_t) (4.0 * rate));
    double phase = 0.0;
    for (size_t i = 0; i < tone.size(); ++i)
    {
        const double t = (double) i / rate;
        const double sinceNote = std::fmod (t, 0.25); // seconds into its eighth
        // The phase is carried on from sample to sample. Computing it from t instead would make a
        // jump, and so a click, wherever the note changes.
        phase += 2.0 * juce::MathConstants<double>::pi * eighths[(size_t) (t / 0.25) % 16] / rate;
        // Each eighth starts at 0.6 and falls towards 0.15 with a time constant of 0.06 seconds.
        // That gives clear attacks, while the note keeps sounding long enough to be measured.
        tone[i] = (float) (std::sin (phase) * (0.15 + 0.45 * std::exp (-sinceNote / 0.06)));
    }
    ASSERT_NE (lumbrant::test::writeWav (pack.getChildFile ("Tone Bass Loop 120bpm.wav"), { tone, tone }, rate),
               juce::File());
    const auto wav = home.getChildFile ("follow.wav");

    const auto run = runGroove ({ "--library", pack.getFullPathName(), "--bpm", "120", "--bars", "16", "--tempo-at",
                                  "4=140", "--key-at", "10=C min", "--out", wav.getFullPathName() },
                                home);
    ASSERT_EQ (run.exitCode, 0) << run.output;
    ASSERT_TRUE (run.output.contains ("lane 5: BASS ")) << run.output;

    // "lane 5: rendered <bpm> bpm shift <semis> swing <swing>"
    const auto line = run.output.fromFirstOccurrenceOf ("lane 5: rendered ", false, false).upToFirstOccurrenceOf ("\n", false, false);
    juce::StringArray words;
    words.addTokens (line, " ", "");
    // A line like "140.00 bpm shift 3.00 swing 0.50" splits into six words, with the shift as the
    // fourth. Another layout would put a wrong word into words[3].
    ASSERT_EQ (words.size(), 6) << run.output;
    EXPECT_EQ (words[0], "140.00") << line;
    EXPECT_EQ (words[1], "bpm") << line;
    const double shift = words[3].getDoubleValue();

    // The generate rendered the loop for A minor; C minor lies 3 semitones up (or 9 down).
    const auto log = home.getChildFile (".config/Quorvel/lumbrant_log.txt").loadFileAsString();
    // Takes the first entry for lane 5, which belongs to the generate; renders for the later tempo
    // and key would be logged after it.
    const auto generated = log.fromFirstOccurrenceOf ("LOOP lane 5 ", false, false)
                               .fromFirstOccurrenceOf ("semis=", false, false)
                               .upToFirstOccurrenceOf (" ", false, false);
    ASSERT_TRUE (generated.isNotEmpty()) << log;
    const double moved = shift - generated.getDoubleValue();
    // The remainder folds whole octaves away: a move of 3 gives 0, and a move of -9 gives -12,
    // which also folds to 0.
    EXPECT_NEAR (std::remainder (moved - 3.0, 12.0), 0.0, 0.1) << "from " << generated << " to " << shift;

    // The loop's last pass (the last two bars, at 140 BPM) sounds its A at the
    // source's pitch times the shift: read over its first three beats.
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (wav));
    ASSERT_NE (reader, nullptr);
    // Two bars at 140 bpm are 3.42857 seconds, or 151200 frames. Counting back from the end avoids
    // working out where the tempo changed.
    const int lastBars = (int) std::lround (2 * 4 * 60.0 / 140.0 * rate);
    juce::AudioBuffer<float> tail (2, lastBars);
    reader->read (&tail, 0, lastBars, reader->lengthInSamples - lastBars, true, true);
    const std::vector<float> left (tail.getReadPointer (0), tail.getReadPointer (0) + lastBars);
    // Read inside each of the six plucks of A, clear of their attacks, where a
    // splice of the stretch may sit; the median of the six is the note's pitch.
    const double eighth = 0.5 * 60.0 / 140.0 * rate;
    std::vector<double> plucks;
    // An eighth is now 9450 frames, and 0.03 seconds, or 1323 frames, are cut from both ends. The
    // first window therefore runs from 1323 to 8127.
    for (int k = 0; k < 6; ++k)
        plucks.push_back (lumbrant::test::stretch::measureFrequency (left, (int) (k * eighth + 0.03 * rate),
                                                                     (int) ((k + 1) * eighth - 0.03 * rate), rate));
    // Index 3 is the fourth smallest of the six, the upper of the two middle values. One or two
    // readings spoiled by a splice cannot move it far.
    std::nth_element (plucks.begin(), plucks.begin() + 3, plucks.end());
    const double hz = plucks[3];
    // For a shift of 3 the A should sound at 110 * 1.1892 = 130.81 Hz, and for -9 an octave lower
    // at 65.41 Hz. The tolerance is half a percent of that, well below a semitone.
    EXPECT_NEAR (hz, sourceHz * std::exp2 (shift / 12.0), 0.005 * sourceHz * std::exp2 (shift / 12.0)) << run.output;
}
