// Sample preparation: files in every readable format to prepared samples (loop
// or one-shot, bars, tempo, length, level, overview, key), the cuts to whole
// bars and to the attack, bad files, the short-read rule, reader fallbacks by
// content, the overview builder and the prepared-sample cache.

#include "analysis/SampleReaders.h"
#include "analysis/WaveformOverview.h"
#include "processor/PluginProcessor.h"
#include "support/LibraryFixtures.h"
#include "support/ProcessorHarness.h"
#include "support/SampleFiles.h"
#include "support/SignalMakers.h"
#include "support/TempHome.h"
#include "support/Watchdog.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace lumbrant::test;

namespace
{
// Two bars at 120 BPM are 8 beats of 0.5 s, so 4.0 s or 176400 frames at this rate, the count that
// many cases below expect.
constexpr double rate = 44100.0;
// About 0.966 as a linear sample value. Prepared buffers are compared with it to within 1e-5,
// whatever level the written file had.
const float targetPeak = std::pow (10.0f, -0.3f / 20.0f); // -0.3 dBFS

/** Two bars of kicks and hats at 120 BPM: 4.0 s, stereo. */
Channels twoBarLoop (double extraSeconds = 0.0)
{
    LoopSpec spec;
    spec.bpm = 120.0;
    spec.bars = 2;
    // Lengthens the file while the beats stay 0.5 s apart, so a test can ask for a duration that
    // is not a whole number of bars.
    spec.extraSeconds = extraSeconds;
    return toStereo (kickHatLoop (spec));
}

// The largest absolute sample over all channels, so a negative peak counts like a positive one.
float peakOf (const juce::AudioBuffer<float>& buffer)
{
    return buffer.getMagnitude (0, buffer.getNumSamples());
}

// The lines are joined first, so a fragment is enough to match. Lines logged earlier match too,
// which is why the tests call clearLog() before the step they watch.
bool logHas (const juce::String& line)
{
    return logLines().joinIntoString ("\n").contains (line);
}

/** A processor whose lanes are prepared on, with its own sample folder. */
struct Preparation : ::testing::Test
{
    // GoogleTest builds a new fixture for each test, so each one starts with its own processor and
    // an empty cache; the tests that count cache entries from zero rely on this.
    QuorvelAudioProcessor processor;
    juce::File folder = freshFolder ("prep");

    // Null stands for every kind of refusal: an unreadable file, a lane out of range or a job
    // asked to stop. Tests that care about the reason look at the log as well.
    QuorvelAudioProcessor::PreparedPtr prepare (int lane, const juce::File& file)
    {
        return processor.prepareSample (lane, file);
    }

    size_t cacheSize()
    {
        // std::mutex is not recursive, so this helper must not be called while the caller already
        // holds preparedCacheMutex. Tests that hold it read the map directly instead.
        const std::lock_guard<std::mutex> lock (processor.preparedCacheMutex);
        return processor.preparedCache.size();
    }
};
} // namespace

//==============================================================================
namespace
{
struct FormatCase
{
    SampleFormat format;
    const char* name; // without extension
    int lane;
    bool loop;
    // One-shots carry 1 here rather than 0, so the bar count alone does not tell the two kinds
    // apart.
    int bars;
    double bpm;       // 0 for one-shots
    int frames;       // -1: near the written length (MP3 adds encoder delay and padding)
    double extraSeconds = 0.0; // written beyond the two bars
};

// The first four loops are written at exactly 176400 frames and must come back at that length. The
// clap is written 1.0 s long but lane 1 caps it at 0.34 s, about 14994 frames. The two "perc hit"
// rows go through lossy codecs on a lane without a cap, so their length is compared only loosely.
const FormatCase formatCases[] = {
    { SampleFormat::wav,  "drum loop 120bpm", 8, true, 2, 120.0, 176400 },
    { SampleFormat::aiff, "drum loop 120bpm", 8, true, 2, 120.0, 176400 },
    { SampleFormat::flac, "drum loop 120bpm", 8, true, 2, 120.0, 176400 },
    { SampleFormat::ogg,  "drum loop 120bpm", 8, true, 2, 120.0, 176400 },
    // The encoder adds about 50 ms; a loop written 0.25 s long is cut back to 2 bars.
    { SampleFormat::mp3,  "drum loop 120bpm", 8, true, 2, 120.0, 176400, 0.25 },
    { SampleFormat::flac, "clap 07",          1, false, 1, 0.0, (int) (0.34 * rate) },
    { SampleFormat::ogg,  "perc hit",         3, false, 1, 0.0, -1 },
    { SampleFormat::mp3,  "perc hit",         3, false, 1, 0.0, -1 },
};

// Joins the parameter to the fixture, so every row of the table runs with a new processor and
// cannot be served from another row's cache.
struct PreparedFormats : Preparation, ::testing::WithParamInterface<FormatCase>
{
};
} // namespace

TEST_P (PreparedFormats, FileBecomesALoopOrAOneShot)
{
    const auto& c = GetParam();
    // Writing MP3 needs an external encoder program. Without it the row is reported as skipped,
    // not as failed.
    if (c.format == SampleFormat::mp3 && ! lameEncoder().existsAsFile())
        GTEST_SKIP() << "Debian's lame encoder is not installed";

    const auto file = folder.getChildFile (juce::String (c.name) + "." + extensionOf (c.format));
    // Loops are stereo and one-shots mono; the channel check further down takes its expected count
    // from this value, so it covers both layouts.
    const auto audio = c.loop ? twoBarLoop (c.extraSeconds) : Channels { clapOneShot (1.0, rate) };
    ASSERT_TRUE (writeSampleFile (file, audio, rate, c.format)) << file.getFullPathName();

    const auto prepared = prepare (c.lane, file);
    ASSERT_NE (prepared, nullptr) << file.getFileName();

    EXPECT_EQ (prepared->isLoop, c.loop);
    EXPECT_EQ (prepared->bars, c.bars);
    // Loops may be off by 0.05 BPM, while a one-shot must report exactly 0, as its tolerance is
    // zero too.
    EXPECT_NEAR (prepared->fileBpm, c.bpm, c.loop ? 0.05 : 0.0);
    EXPECT_EQ (prepared->sampleRate, rate);
    EXPECT_EQ (prepared->name, file.getFileName());
    EXPECT_EQ (prepared->path, file.getFullPathName());

    const auto& buffer = *prepared->buffer;
    EXPECT_EQ (buffer.getNumChannels(), (int) audio.size());
    // An exact count is required where the table gives one. Otherwise the result may differ from
    // the written length by 0.06 s, which is 2646 frames.
    if (c.frames >= 0)
        EXPECT_EQ (buffer.getNumSamples(), c.frames);
    else
        EXPECT_NEAR (buffer.getNumSamples(), (double) audio[0].size(), 0.06 * rate);

    EXPECT_NEAR (peakOf (buffer), targetPeak, 1.0e-5f) << "peaks land at -0.3 dBFS";

    // The overview describes the final buffer: after the cuts and the rotation.
    QuorvelAudioProcessor::Overview mins {}, maxs {};
    // Rebuilding from the returned buffer and asking for equality catches an overview taken too
    // early: one computed before a cut, a rotation or the level change would hold other columns.
    QuorvelAudioProcessor::buildWaveformCache (buffer, mins, maxs);
    EXPECT_EQ (prepared->waveMin, mins);
    EXPECT_EQ (prepared->waveMax, maxs);
    // The peak may lie on either side of zero, so the larger of the highest column and the negated
    // lowest one has to equal the target. This ties the overview to the levelled audio and not
    // just to the builder.
    const float top = *std::max_element (maxs.begin(), maxs.end());
    const float bottom = *std::min_element (mins.begin(), mins.end());
    EXPECT_NEAR (std::max (top, -bottom), targetPeak, 1.0e-5f);
    // The check above could pass on the upper half alone; this one makes sure that the lower
    // columns were filled as well.
    EXPECT_LT (bottom, 0.0f);
}

INSTANTIATE_TEST_SUITE_P (EveryFormat, PreparedFormats, ::testing::ValuesIn (formatCases),
                          [] (const ::testing::TestParamInfo<FormatCase>& info)
                          {
                              // GoogleTest needs unique names made of letters, digits and
                              // underscores. Format plus kind gives names such as "mp3Loop"; a
                              // second row with the same format and kind would clash and need a
                              // longer name.
                              return std::string (extensionOf (info.param.format))
                                   + (info.param.loop ? "Loop" : "OneShot");
                          });

TEST_F (Preparation, MpThreeFileIsDecoded)
{
    if (! lameEncoder().existsAsFile())
        GTEST_SKIP() << "Debian's lame encoder is not installed";

    const auto file = folder.getChildFile ("bass 01.mp3");
    ASSERT_TRUE (writeSampleFile (file, { sineOneShot (110.0, 1.5, rate) }, rate, SampleFormat::mp3));
    const auto prepared = prepare (5, file);
    ASSERT_NE (prepared, nullptr);
    EXPECT_FALSE (prepared->isLoop);
    // 66150 frames are expected, with 2646 frames of leeway for the delay and padding around the
    // encoded audio.
    EXPECT_NEAR (prepared->buffer->getNumSamples(), 1.5 * rate, 0.06 * rate);
    EXPECT_NEAR (peakOf (*prepared->buffer), targetPeak, 1.0e-5f);
    EXPECT_TRUE (prepared->keyValid) << "the pitch of a bass one-shot";
    // 110 Hz is an A, and counting semitones up from C as 0 gives 9.
    EXPECT_EQ (prepared->keyRoot, 9);
}

//==============================================================================
TEST_F (Preparation, NameAndDurationDecideLoopOrOneShot)
{
    struct Case
    {
        const char* folderName;
        const char* fileName;
        double seconds;
        bool loop;
    };
    // Each row changes one thing: the length in the first, the fit between named tempo and
    // duration in the second and third, and the folder in the last. The second and fourth rows
    // have the same file name and length, so only the folder can turn the loop into a one-shot.
    const Case cases[] = {
        { "kit", "perc loop.wav", 0.9, false },          // a loop needs at least 1.0 s
        { "kit", "perc 120bpm.wav", 4.0, true },         // 2 bars at 120 within 0.012: name fit
        { "kit", "perc 120bpm take.wav", 4.1, false },   // 2.5 % long: no name fit, no loop word
        { "Perc One Shots", "perc 120bpm.wav", 4.0, false }, // the folder says one-shot
    };
    for (const auto& c : cases)
    {
        const auto file = folder.getChildFile (c.folderName).getChildFile (c.fileName);
        ASSERT_TRUE (file.getParentDirectory().createDirectory());
        LoopSpec spec;
        spec.bars = 2;
        // The length is set relative to the 4.0 s of two bars, so it can be negative: 0.9 s asks
        // for -3.1 s and gives a file shorter than its bars.
        spec.extraSeconds = c.seconds - 4.0;
        writeWav (file, { kickHatLoop (spec) }, rate);

        const auto prepared = prepare (3, file);
        ASSERT_NE (prepared, nullptr) << c.fileName;
        EXPECT_EQ (prepared->isLoop, c.loop) << c.folderName << "/" << c.fileName;
        if (c.loop)
        {
            EXPECT_EQ (prepared->bars, 2);
            // The tolerance leaves no room for an estimate: the tempo has to be the named 120, or
            // two bars over exactly 4.0 s.
            EXPECT_NEAR (prepared->fileBpm, 120.0, 1.0e-9);
            EXPECT_EQ (prepared->buffer->getNumSamples(), 176400);
        }
        else
        {
            // A one-shot reports no tempo even when its file name contains one, as in the last two
            // rows.
            EXPECT_EQ (prepared->fileBpm, 0.0);
        }
    }
}

TEST_F (Preparation, LibraryLoopFlagReplacesTheLoopWordButNotAOneShotName)
{
    struct Case
    {
        const char* folderName;
        const char* fileName;
        bool libraryLoop;
        bool loop;
    };
    // The index entry outweighs the loop word in both directions, but a one-shot folder outweighs
    // the index entry. The order is therefore folder, then index, then word.
    const Case cases[] = {
        { "kit", "perc 01.wav", true, true },            // no loop word, but indexed as a loop
        { "kit", "perc loop.wav", false, false },        // loop word, but indexed as a one-shot
        { "One Shots", "perc 02.wav", true, false },     // the folder says one-shot
    };
    for (const auto& c : cases)
    {
        const auto file = folder.getChildFile (c.folderName).getChildFile (c.fileName);
        ASSERT_TRUE (file.getParentDirectory().createDirectory());
        LoopSpec spec;
        spec.bars = 2;
        // At 4.2 s the file is not two bars at 120 BPM and its name gives no tempo to test, so
        // name and duration cannot decide and the index flag is what differs.
        spec.extraSeconds = 0.2; // no tempo in the name and no exact length: no name fit
        writeWav (file, { kickHatLoop (spec) }, rate);
        {
            // The library list is changed under the lane lock, and the inner braces release it
            // before the preparation starts.
            const juce::ScopedLock lock (processor.getLaneLock());
            QuorvelAudioProcessor::LibraryEntry entry;
            // The entry names the very file that is prepared next, which is how its flag can apply
            // to that file. Entries of earlier rows stay in the list but have other paths.
            entry.file = file;
            entry.category = 3;
            entry.isLoop = c.libraryLoop;
            processor.libraryFiles.push_back (entry);
        }
        const auto prepared = prepare (3, file);
        ASSERT_NE (prepared, nullptr) << c.fileName;
        EXPECT_EQ (prepared->isLoop, c.loop) << c.folderName << "/" << c.fileName;
    }
}

TEST_F (Preparation, LongLoopIsCutToWholeBarsWithAFadeAndShortLoopIsPadded)
{
    struct Case { double seconds; bool faded; };
    // The first file has 189630 frames and must lose 13230; the second has 132300 and must gain
    // 44100. Both end at 176400, the two bars given by the tempo in the name.
    const Case cases[] = { { 4.3, true }, { 3.0, false } };

    for (const auto& c : cases)
    {
        // A steady tone under the beat makes the fade at the cut measurable.
        auto mono = kickHatLoop ([&] { LoopSpec s; s.bars = 2; s.extraSeconds = c.seconds - 4.0; return s; }());
        // Between the hits a drum loop is almost silent, so a low level at the cut would prove
        // nothing without this tone.
        mixInto (mono, steadySine (220.0, c.seconds, rate, 0.2f));
        const auto file = folder.getChildFile ("top loop 120bpm " + juce::String (c.seconds) + ".wav");
        writeWav (file, { mono }, rate);

        const auto prepared = prepare (8, file);
        ASSERT_NE (prepared, nullptr);
        SCOPED_TRACE (c.seconds);
        EXPECT_TRUE (prepared->isLoop);
        EXPECT_EQ (prepared->bars, 2);
        EXPECT_NEAR (prepared->fileBpm, 120.0, 1.0e-9);
        ASSERT_EQ (prepared->buffer->getNumSamples(), 176400) << "exactly 4.0 s";

        const float* s = prepared->buffer->getReadPointer (0);
        const int fade = (int) (0.004 * rate); // 176 samples
        if (c.faded)
        {
            // The last sample carries gain 1/W, the one W before the end full gain.
            float before = 0.0f, tail = 0.0f;
            // This window is the fade-length stretch just before the fade starts, samples 176048
            // to 176223, and gives the level at full gain as a reference.
            for (int i = 176400 - 2 * fade; i < 176400 - fade; ++i)
                before = std::max (before, std::abs (s[i]));
            // Within the last 8 samples the gain runs from 8/176 down to 1/176, so none may exceed
            // about 4.5 % of the level before the fade. The small constant in the check absorbs
            // rounding.
            for (int i = 176400 - 8; i < 176400; ++i)
                tail = std::max (tail, std::abs (s[i]));
            EXPECT_GT (before, 0.05f);
            EXPECT_LT (tail, before * 8.0f / (float) fade + 1.0e-4f);
        }
        else
        {
            // The last second is silence, wherever the grid rotation put it.
            int zeros = 0;
            for (int i = 0; i < 176400; ++i)
                zeros += s[i] == 0.0f ? 1 : 0;
            // This is a floor, not an equality: 44100 frames are padding, two are allowed to
            // differ, and samples that happen to be zero within the beat only add to the count.
            EXPECT_GE (zeros, (int) rate - 2);
        }
    }
}

TEST_F (Preparation, TempoFromTheOnsetsCutsALoopWithoutANamedTempo)
{
    // Clicks on the beats of 4 bars at 120 BPM with 80 ms of tail: the duration
    // alone says 118.81 BPM, the clicks say 120.
    LoopSpec spec;
    // Four bars hold 16 beats, and 16 * 60 / 8.08 s gives the 118.81 BPM named above. At 120 BPM
    // the same bars last 8.0 s, or 352800 frames, so the 0.08 s tail is what has to go.
    spec.bars = 4;
    spec.extraSeconds = 0.08;
    const auto file = folder.getChildFile ("click loop.wav");
    writeWav (file, { clickLoop (spec) }, rate);
    clearLog();

    const auto prepared = prepare (8, file);
    ASSERT_NE (prepared, nullptr);
    // The log line shows both estimates side by side, so this proves that the onsets corrected the
    // tempo. The final length alone would not tell how it was found.
    EXPECT_TRUE (logHas ("TEMPO refine click loop.wav  bars=4  duration-bpm=118.81  audio-bpm=120.00"))
        << logLines().joinIntoString ("\n");
    EXPECT_TRUE (prepared->isLoop);
    EXPECT_EQ (prepared->buffer->getNumSamples(), 352800) << "cut to 4 bars at 120 BPM";
    EXPECT_NEAR (prepared->fileBpm, 120.0, 1.0e-9);
}

TEST_F (Preparation, ClapIsCutFromItsAttackAndCapped)
{
    const auto file = folder.getChildFile ("clap 03.wav");
    // The burst starts after 10 ms of silence. The file is longer than the cap, so both the cut at
    // the front and the one at the end are exercised.
    writeWav (file, { clapOneShot (1.0, rate, 0.01) }, rate);

    const auto prepared = prepare (1, file);
    ASSERT_NE (prepared, nullptr);
    EXPECT_FALSE (prepared->isLoop);
    const auto& buffer = *prepared->buffer;
    ASSERT_EQ (buffer.getNumSamples(), (int) (0.34 * rate));

    // 0.4 ms of pre-roll, then the burst.
    const float* s = buffer.getReadPointer (0);
    // A pre-roll of 0.4 ms is about 17 frames, so the first 10 must still be exact zeros; a cut
    // made right at the attack would fail here.
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ (s[i], 0.0f) << i;
    float early = 0.0f;
    // 60 frames reach about 1.4 ms, past the pre-roll and into the burst. Had the silence been
    // kept, all of them would be near zero.
    for (int i = 0; i < 60; ++i)
        early = std::max (early, std::abs (s[i]));
    EXPECT_GT (early, 0.1f);

    // The 6 ms fade ends at gain 1/F.
    const int fade = (int) (0.006 * rate);
    float before = 0.0f;
    // As the sound is decaying, the reference level is taken from the 264 frames just before the
    // fade and not from the whole clap.
    for (int i = buffer.getNumSamples() - 2 * fade; i < buffer.getNumSamples() - fade; ++i)
        before = std::max (before, std::abs (s[i]));
    // The last sample carries a gain of 1/264. The factor 1.5 leaves room because the decaying
    // signal is not equally loud in both places.
    EXPECT_LE (std::abs (s[buffer.getNumSamples() - 1]), before / (float) fade * 1.5f);
}

TEST_F (Preparation, OtherOneShotsLoseTheirLeadingSilenceOnly)
{
    auto mono = std::vector<float> ((size_t) (0.1 * rate), 0.0f);
    // The hit is made without any lead-in of its own, so the silence in front is exactly the 4410
    // frames added above.
    const auto hit = clapOneShot (0.5, rate, 0.0);
    mono.insert (mono.end(), hit.begin(), hit.end());
    const auto file = folder.getChildFile ("conga.wav");
    writeWav (file, { mono }, rate);

    const auto prepared = prepare (3, file);
    ASSERT_NE (prepared, nullptr);
    // Comparing the lengths shows that nothing was taken from the end. The expected loss is 4410 -
    // 17.64, about 4392 frames.
    const int dropped = (int) mono.size() - prepared->buffer->getNumSamples();
    EXPECT_NEAR (dropped, 0.1 * rate - 0.0004 * rate, 2.0) << "cut at the attack less 0.4 ms, no cap";
}

TEST_F (Preparation, MelodicLanesGetAKeyAndOthersDoNot)
{
    const auto file = folder.getChildFile ("sub 02.wav");
    writeWav (file, { sineOneShot (110.0, 1.5, rate) }, rate);

    const auto bass = prepare (5, file);
    ASSERT_NE (bass, nullptr);
    EXPECT_TRUE (bass->keyValid);
    EXPECT_TRUE (bass->keyCentsValid);
    EXPECT_EQ (bass->keyRoot, 9); // A
    EXPECT_NEAR (bass->keyCents, 0.0, 5.0);

    // The same file now goes to a lane without key detection. The bass result must not be reused
    // for it; the category at the head of the cache key keeps the two apart.
    const auto perc = prepare (3, file);
    ASSERT_NE (perc, nullptr);
    EXPECT_FALSE (perc->keyValid);
}

//==============================================================================
TEST_F (Preparation, BadFilesFailWithOneLogLineAndLeaveTheCacheAlone)
{
    // A valid WAV to cut and to disguise.
    const auto good = writeWav (folder.getChildFile ("good.wav"), { clapOneShot (0.5, rate) }, rate);
    juce::MemoryBlock goodBytes;
    ASSERT_TRUE (good.loadFileAsData (goodBytes));

    juce::MemoryBlock garbage;
    {
        // The fixed seed makes the same 4096 bytes on every run, so a reader cannot accept them by
        // chance on one run and refuse them on another.
        juce::Random random (1234);
        for (int i = 0; i < 4096; ++i)
        {
            const auto byte = (uint8_t) random.nextInt (256);
            garbage.append (&byte, 1);
        }
        static_cast<uint8_t*> (garbage.getData())[0] = 0x11; // no MPEG sync at the start
    }

    struct Case
    {
        const char* name;
        juce::MemoryBlock bytes;
        const char* logged; // the log line, before the path
    };
    // 30 bytes stop before any sample data, since the RIFF header takes 12 and the format chunk at
    // least 24. "wave data.txt" holds a complete WAV and still finds no reader, so valid content
    // is not enough under this extension. Empty bytes stand for two different cases, which the
    // loop tells apart by name.
    const Case cases[] = {
        { "truncated.wav", juce::MemoryBlock (goodBytes.getData(), 30), "LOAD FAIL (no reader for this file): " },
        { "zero length.wav", {}, "LOAD FAIL (no reader for this file): " },
        { "garbage.wav", garbage, "LOAD FAIL (no reader for this file): " },
        { "text.flac", juce::MemoryBlock ("not audio at all, just words", 28), "LOAD FAIL (no reader for this file): " },
        { "wave data.txt", goodBytes, "LOAD FAIL (no reader for this file): " },
        { "missing.wav", {}, "LOAD FAIL (no reader for this file): " },
    };

    // Unlike the zero-length file in the table, this one has a valid header and no frames. It gets
    // past the search for a reader and fails on its length, hence the different message.
    const auto empty = writeWav (folder.getChildFile ("empty.wav"), { {} }, rate);
    clearLog();
    // Taken before the first failing load and compared at the very end, so any entry left behind
    // by a failure shows up.
    const auto before = cacheSize();

    for (const auto& c : cases)
    {
        const auto file = folder.getChildFile (c.name);
        // A file that is absent and one that is empty both have no bytes here, so the name decides
        // whether anything is created.
        if (juce::String (c.name) == "missing.wav")
            ASSERT_FALSE (file.exists());
        else if (c.bytes.isEmpty())
            ASSERT_TRUE (file.create());
        else
            ASSERT_TRUE (file.replaceWithData (c.bytes.getData(), c.bytes.getSize()));

        EXPECT_EQ (prepare (3, file), nullptr) << c.name;
        EXPECT_TRUE (logHas (juce::String (c.logged) + file.getFullPathName())) << c.name;
    }

    EXPECT_EQ (prepare (3, empty), nullptr);
    EXPECT_TRUE (logHas ("LOAD FAIL (length 0 frames, format WAV file): " + empty.getFullPathName()));

    // Never opened: a named pipe (the open would wait for a writer), a link to
    // it, a device that never ends and a folder with a sample's name.
    const Watchdog watchdog (std::chrono::seconds (30), "loading a named pipe");
    const auto pipe = folder.getChildFile ("pipe.wav");
    ASSERT_TRUE (makeFifo (pipe));
    ASSERT_TRUE (makeSymlink (pipe.getFullPathName(), folder.getChildFile ("pipe link.wav")));
    ASSERT_TRUE (folder.getChildFile ("folder.wav").createDirectory());
    for (const auto& file : { pipe, folder.getChildFile ("pipe link.wav"), juce::File ("/dev/zero"),
                              folder.getChildFile ("folder.wav") })
    {
        // Both entry points are tried, because the check on the file type has to come before the
        // open whichever one is used.
        EXPECT_EQ (prepare (3, file), nullptr) << file.getFullPathName();
        EXPECT_FALSE (processor.loadSample (3, file)) << file.getFullPathName();
        EXPECT_TRUE (logHas ("LOAD FAIL (not a regular file): " + file.getFullPathName())) << file.getFullPathName();
    }

    // Lanes run from 0 to 8, so these are the nearest values outside. The file is a good one,
    // which leaves the lane as the only reason to refuse.
    EXPECT_EQ (prepare (-1, good), nullptr);
    EXPECT_EQ (prepare (9, good), nullptr);
    EXPECT_EQ (cacheSize(), before);
}

TEST_F (Preparation, FilesWhoseExtensionNamesNoOrTheWrongFormatAreReadByContent)
{
    const Channels audio { clapOneShot (0.5, rate) };
    struct Case { const char* name; SampleFormat written; };
    // The first two extensions are variants that name no format in the usual spelling. The other
    // two belong to a different format than the content, so a reader chosen by extension must give
    // way to one that recognises the data.
    const Case cases[] = {
        { "hit.wave", SampleFormat::wav },
        { "hit.aifc", SampleFormat::aiff },
        { "hit wav inside.ogg", SampleFormat::wav },
        { "hit flac inside.wav", SampleFormat::flac },
    };
    for (const auto& c : cases)
    {
        const auto file = folder.getChildFile (c.name);
        ASSERT_TRUE (writeSampleFile (file, audio, rate, c.written)) << c.name;
        // Of 22050 written frames, 441 of silence go and about 18 of pre-roll stay, which leaves
        // some 21627. A reader that misjudged the header or the sample layout would miss that by
        // far.
        const auto prepared = prepare (3, file);
        ASSERT_NE (prepared, nullptr) << c.name;
        // Lane 3 drops the 10 ms of silence before the attack, less 0.4 ms of pre-roll.
        EXPECT_NEAR (prepared->buffer->getNumSamples(), 0.5 * rate - 0.01 * rate + 0.0004 * rate, 30.0) << c.name;
    }
}

TEST_F (Preparation, FailedCompressedReadKeepsWhatWasDecoded)
{
    // A reader that claims 4 s and fails after 2 s of a tone.
    processor.formatManager.clearFormats();
    processor.formatManager.registerFormat (makeFailingFormat (".mp3", rate, 176400, 88200), true);
    const auto mp3 = folder.getChildFile ("tone.mp3");
    // The text holds no audio; the file has to exist and be regular so that the preparation gets
    // as far as opening a reader.
    ASSERT_TRUE (mp3.replaceWithText ("stand-in"));
    clearLog();

    const auto prepared = prepare (3, mp3);
    ASSERT_NE (prepared, nullptr);
    EXPECT_TRUE (logHas ("LOAD short read accepted (88200 of 176400 frames): tone.mp3"));
    // Both the claimed 176400 and the decoded 88200 are known to the code at this point. Keeping
    // the first would leave two seconds of silence or stale data at the end.
    EXPECT_EQ (prepared->buffer->getNumSamples(), 88200) << "the frame count follows the shortened buffer";
    EXPECT_FALSE (prepared->isLoop);
    EXPECT_NEAR (peakOf (*prepared->buffer), targetPeak, 1.0e-5f);

    // Too little audio before the failure, or a format that is not compressed, fails.
    struct Case { const char* extension; juce::int64 good; const char* logged; };
    // 2000 frames are about 45 ms of the claimed 4 s, too little to keep. The second row decodes
    // exactly as much as the accepted MP3 did, so its extension alone makes the difference. The
    // limit between 2000 and 88200 frames is not pinned down here.
    const Case failing[] = {
        { ".mp3", 2000, "LOAD FAIL (decode error, format Fake file): " },
        { ".wav", 88200, "LOAD FAIL (decode error, format Fake file): " },
    };
    for (const auto& c : failing)
    {
        processor.formatManager.clearFormats();
        processor.formatManager.registerFormat (makeFailingFormat (c.extension, rate, 176400, c.good), true);
        // The count and the extension go into the name, so each row has its own path in the log
        // and the cache.
        const auto file = folder.getChildFile ("broken " + juce::String (c.good) + c.extension);
        ASSERT_TRUE (file.replaceWithText ("stand-in"));
        EXPECT_EQ (prepare (3, file), nullptr) << c.extension;
        EXPECT_TRUE (logHas (juce::String (c.logged) + file.getFullPathName())) << c.extension;
    }
}

TEST_F (Preparation, TruncatedMpThreeIsKeptAtItsDecodedLength)
{
    if (! lameEncoder().existsAsFile())
        GTEST_SKIP() << "Debian's lame encoder is not installed";

    // The encoder's header still counts every frame, so the decoder fails at the cut.
    const auto whole = folder.getChildFile ("pad whole.mp3");
    ASSERT_TRUE (writeSampleFile (whole, toStereo (steadySine (330.0, 4.0, rate)), rate, SampleFormat::mp3));
    juce::MemoryBlock bytes;
    ASSERT_TRUE (whole.loadFileAsData (bytes));
    const auto cut = folder.getChildFile ("pad cut.mp3");
    // Half the bytes hold about half the playing time, so roughly 2.0 s should decode; the length
    // check allows 0.1 s either way, which is 4410 frames.
    ASSERT_TRUE (cut.replaceWithData (bytes.getData(), bytes.getSize() / 2));
    clearLog();

    const auto prepared = prepare (6, cut);
    ASSERT_NE (prepared, nullptr);
    // The two frame counts depend on the encoder and the cut, so the line is matched in two
    // pieces, one on each side of the numbers.
    EXPECT_TRUE (logHas ("LOAD short read accepted (")) << logLines().joinIntoString ("\n");
    EXPECT_TRUE (logHas (" frames): pad cut.mp3"));
    EXPECT_NEAR (prepared->buffer->getNumSamples(), 2.0 * rate, 0.1 * rate);
    EXPECT_NEAR (peakOf (*prepared->buffer), targetPeak, 1.0e-5f);
    EXPECT_TRUE (prepared->keyValid) << "the analysis read the whole shortened buffer";
}

TEST_F (Preparation, FloatFileWithNonFiniteSamplesPlaysAsSilenceThere)
{
    auto mono = clapOneShot (0.5, rate);
    // Both positions lie well inside the sound, past the 441 frames of lead-in, so the cut at the
    // attack does not remove them by itself.
    mono[5000] = std::numeric_limits<float>::quiet_NaN();
    mono[6000] = std::numeric_limits<float>::infinity();
    const auto file = folder.getChildFile ("nan perc.wav");
    ASSERT_TRUE (writeSampleFile (file, { mono }, rate, SampleFormat::wav, 32)); // 32-bit WAV holds floats
    const auto prepared = prepare (3, file);
    ASSERT_NE (prepared, nullptr);
    const auto& buffer = *prepared->buffer;
    // The file is mono, so checking channel 0 covers the buffer. The assertion stops at the first
    // bad frame instead of printing one failure per sample.
    for (int i = 0; i < buffer.getNumSamples(); ++i)
        ASSERT_TRUE (std::isfinite (buffer.getSample (0, i))) << i;
    // The bad values must be gone before the level is set: an infinite peak would give a gain of
    // target / infinity = 0 and leave the whole sample silent.
    EXPECT_NEAR (peakOf (buffer), targetPeak, 1.0e-5f);
}

//==============================================================================
TEST_F (Preparation, CacheKeyHoldsCategoryOpenHatTempoAndPath)
{
    // This file is not created, as the key is built from the path and does not need its content.
    const auto file = folder.getChildFile ("hat.wav");
    struct Case { int lane; int category; int subtype; double host; const char* head; };
    // A category of -1 makes the lane's own index stand in, so lane 2 gives "2"; a category that
    // is set replaces it, as in the last two rows. Subtype 11 adds the "o". The rest of the head
    // is the tempo, rounded and clamped.
    const Case cases[] = {
        { 2, -1, 11, 128.0, "2o|128|" },
        { 2, -1, 0, 128.5, "2|128|" },   // halves to even
        { 2, -1, 0, 129.5, "2|130|" },
        { 8, 9, 0, 250.0, "9|200|" },    // clamped to 60..200
        { 0, 6, 0, 12.0, "6|60|" },      // the lane's category, not its index
    };
    for (const auto& c : cases)
    {
        // The key function expects its caller to hold this lock. It is taken before the lane is
        // edited, so the key is made from the values just written.
        const juce::ScopedLock lock (processor.getLaneLock());
        processor.lanes[(size_t) c.lane].category = c.category;
        processor.lanes[(size_t) c.lane].subtype = c.subtype;
        processor.hostBpm.store (c.host);
        EXPECT_EQ (processor.preparedCacheKeyUnderLock (c.lane, file), juce::String (c.head) + file.getFullPathName());
    }
}

TEST_F (Preparation, CacheReturnsTheSameSampleAndEvictsInInsertionOrder)
{
    const auto file = writeWav (folder.getChildFile ("tick.wav"), { clapOneShot (0.2, rate) }, rate);
    // This also leaves the host tempo set to the given value, so a preparation that follows would
    // use it.
    auto keyAt = [&] (double bpm)
    {
        processor.hostBpm.store (bpm);
        const juce::ScopedLock lock (processor.getLaneLock());
        return processor.preparedCacheKeyUnderLock (3, file);
    };

    // Whole tempos from 60 to 107 give 48 different keys for one file. They stay inside the clamp
    // and need no rounding, so no two of them fall together.
    processor.hostBpm.store (60.0);
    const auto first = prepare (3, file);
    ASSERT_NE (first, nullptr);
    for (int i = 1; i < 48; ++i)
    {
        processor.hostBpm.store (60.0 + i);
        ASSERT_NE (prepare (3, file), nullptr);
    }
    EXPECT_EQ (cacheSize(), 48u);

    // A hit gives the same object and does not refresh its key.
    processor.hostBpm.store (60.0);
    // Comparing the pointers shows that the stored object was returned and not an equal one
    // prepared again.
    EXPECT_EQ (prepare (3, file), first);

    // The entry for 60 BPM was used last but inserted first. Insertion order evicts it; eviction
    // by last use would have dropped the one for 61 BPM.
    processor.hostBpm.store (108.0); // the 49th key
    ASSERT_NE (prepare (3, file), nullptr);
    // The keys are made before the cache mutex is taken, so the lane lock is not requested while
    // that mutex is held.
    const auto firstKey = keyAt (60.0);
    const auto secondKey = keyAt (61.0);
    const std::lock_guard<std::mutex> lock (processor.preparedCacheMutex);
    EXPECT_EQ (processor.preparedCache.size(), 48u);
    EXPECT_EQ (processor.preparedCache.count (firstKey), 0u);
    EXPECT_EQ (processor.preparedCacheOrder.front(), secondKey);
}

TEST_F (Preparation, AJobAskedToStopCachesNothing)
{
    // Analysis may cut its work short when the job's abort flag rises (a click
    // during a prefetch): such a preparation is neither returned nor cached.
    const auto file = writeWav (folder.getChildFile ("drum loop 120bpm.wav"), twoBarLoop(), rate);
    std::atomic<bool> stop { true };
    {
        // The flag counts only while this object exists. It stays true after the braces close, and
        // yet the next preparation succeeds because no job is in force by then.
        const QuorvelAbort::ScopedJob job (&stop, 3);
        EXPECT_EQ (prepare (8, file), nullptr);
    }
    // A partly analysed sample in the cache would be returned to every later request, so the count
    // matters as much as the null above.
    EXPECT_EQ (cacheSize(), 0u);

    const auto prepared = prepare (8, file);
    ASSERT_NE (prepared, nullptr);
    EXPECT_EQ (cacheSize(), 1u);

    // A sample already prepared is still handed out while the flag is up.
    const QuorvelAbort::ScopedJob job (&stop, 3);
    // The cache is therefore consulted before the flag can reject the request; a finished sample
    // costs no analysis.
    EXPECT_EQ (prepare (8, file), prepared);
}

TEST_F (Preparation, CacheIsBoundedByTheBytesItHolds)
{
    // Builds an entry with nothing but a buffer. One channel of 4-byte floats makes its size four
    // times the frame count.
    auto entry = [] (int frames)
    {
        auto p = std::make_shared<QuorvelAudioProcessor::PreparedSample>();
        p->buffer = std::make_shared<const juce::AudioBuffer<float>> (1, frames);
        return QuorvelAudioProcessor::PreparedPtr (p);
    };
    const size_t limit = 10000; // bytes: two entries of 4000 fit, three do not

    // Storing "c" would bring the total to 12000 bytes, so "a", the oldest, goes and 8000 remain.
    processor.storePrepared ("a", entry (1000), limit);
    processor.storePrepared ("b", entry (1000), limit);
    processor.storePrepared ("c", entry (1000), limit);
    // An entry above the limit on its own must be turned away before anything is evicted;
    // otherwise it would empty the cache and still not fit.
    processor.storePrepared ("huge", entry (3000), limit); // 12000 bytes: never cached

    const std::lock_guard<std::mutex> lock (processor.preparedCacheMutex);
    // Order and byte count are checked together, because every insertion and eviction has to
    // update both.
    EXPECT_EQ (processor.preparedCacheOrder, (std::vector<juce::String> { "b", "c" }));
    EXPECT_EQ (processor.preparedCacheBytes, 8000u);
    // The limit used above is passed in by the test; this line bounds the default at 1 GiB.
    EXPECT_LE (QuorvelAudioProcessor::preparedCacheByteLimit, (size_t) 1 << 30);
}

//==============================================================================
TEST (WaveformOverview, ColumnsCoverTheirSpansAndSilenceGivesZero)
{
    QuorvelWaveform::Overview mins {}, maxs {};

    juce::AudioBuffer<float> empty;
    // Filled with a wrong value first, so the zeros checked below must have been written by the
    // builder and cannot be left from the initialisation.
    mins.fill (1.0f);
    QuorvelWaveform::buildWaveformCache (empty, mins, maxs);
    EXPECT_EQ (*std::min_element (mins.begin(), mins.end()), 0.0f);
    EXPECT_EQ (*std::max_element (mins.begin(), mins.end()), 0.0f);

    // Three frames: every column still covers one frame.
    juce::AudioBuffer<float> three (2, 3);
    three.clear();
    three.setSample (0, 0, 0.5f);
    three.setSample (1, 1, -0.25f);
    three.setSample (0, 2, -0.75f);
    QuorvelWaveform::buildWaveformCache (three, mins, maxs);
    // Column i starts at frame 3 * i / 512 in whole numbers: column 0 shows frame 0, column 200
    // frame 600 / 512 = 1 and column 511 frame 1533 / 512 = 2. Both channels are folded together,
    // and zero always takes part, so a column with only positive samples has a minimum of 0.
    EXPECT_EQ (maxs[0], 0.5f);
    EXPECT_EQ (mins[0], 0.0f);
    EXPECT_EQ (mins[200], -0.25f);
    EXPECT_EQ (maxs[200], 0.0f);
    EXPECT_EQ (mins[511], -0.75f);

    // 1024 frames of a ramp: column i covers frames 2i and 2i + 1.
    juce::AudioBuffer<float> ramp (1, 1024);
    for (int i = 0; i < 1024; ++i)
        ramp.setSample (0, i, (float) (i - 512) / 512.0f);
    QuorvelWaveform::buildWaveformCache (ramp, mins, maxs);
    // Frames 20 and 21 are both negative, so the minimum is -492/512 and the maximum stays at 0.
    // Column 400 is the mirror case: frames 800 and 801 are positive and the later one gives
    // 289/512.
    EXPECT_FLOAT_EQ (mins[10], std::min (0.0f, (20.0f - 512.0f) / 512.0f));
    EXPECT_FLOAT_EQ (maxs[10], 0.0f);
    EXPECT_FLOAT_EQ (maxs[400], (801.0f - 512.0f) / 512.0f);
    EXPECT_FLOAT_EQ (mins[400], 0.0f);
}

TEST (WaveformOverview, LongColumnsGiveTheSampleBySampleFoldNaNAndZerosIncluded)
{
    // Columns long enough for the wide loop, odd lengths for its tail, and the
    // awkward values: a NaN must never replace a column's value, -0 never a +0.
    const int frames = 512 * 37 + 301;
    juce::AudioBuffer<float> buffer (2, frames);
    juce::Random random (7);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < frames; ++i)
            buffer.setSample (ch, i, random.nextFloat() * 2.0f - 1.0f);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // Column 0 covers frames 0 to 36, so it lies fully inside this range. With plain zeros on the
    // other channel, its result must be +0 in spite of the NaN and -0 values.
    for (int i = 0; i < 64; ++i)
        buffer.setSample (0, i, i % 3 == 0 ? nan : -0.0f); // column 0: NaN and -0 only on channel 0
    for (int i = 0; i < 64; ++i)
        buffer.setSample (1, i, 0.0f);
    buffer.setSample (1, 5000, nan);
    // Infinities are ordinary values for the fold and must show up in their columns; only NaN is
    // passed over.
    buffer.setSample (0, 7001, -inf);
    buffer.setSample (1, 9002, inf);
    // The run covers frames 11100 to 11173 and with them the whole of column 296, frames 11126 to
    // 11162. There, channel 1 offers nothing usable and the column has to come from channel 0.
    for (int i = 37 * 300; i < 37 * 302; ++i)
        buffer.setSample (1, i, nan);

    QuorvelWaveform::Overview mins {}, maxs {};
    QuorvelWaveform::buildWaveformCache (buffer, mins, maxs);

    const uint64_t n = (uint64_t) frames;
    for (int column = 0; column < QuorvelWaveform::overviewColumns; ++column)
    {
        const uint64_t start = n * (uint64_t) column / 512u;
        // The end is at least start + 1, which gives every column a frame even when there are
        // fewer frames than columns, and at most the buffer's length.
        const uint64_t end = std::min (n, std::max (start + 1, n * (uint64_t) (column + 1) / 512u));
        float low = 0.0f, high = 0.0f;
        for (int ch = 0; ch < 2; ++ch)
            for (uint64_t i = start; i < end; ++i)
            {
                // The argument order matters: std::min and std::max return their first argument
                // when the comparison is false. A NaN or a -0 therefore leaves the running value
                // as it is; swapped, a NaN would take its place.
                low = std::min (low, buffer.getSample (ch, (int) i));
                high = std::max (high, buffer.getSample (ch, (int) i));
            }
        // The bits are compared because == treats -0 and +0 as equal and would miss a wrong sign.
        ASSERT_EQ (juce::readUnaligned<uint32_t> (&mins[(size_t) column]), juce::readUnaligned<uint32_t> (&low)) << column;
        ASSERT_EQ (juce::readUnaligned<uint32_t> (&maxs[(size_t) column]), juce::readUnaligned<uint32_t> (&high)) << column;
    }
    EXPECT_EQ (std::signbit (mins[0]), false);
}
