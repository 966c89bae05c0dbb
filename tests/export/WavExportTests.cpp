// WAV export: the file's format and length, replacement only by a complete file,
// failures that leave the target alone.

#include "support/PlaybackRig.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

using namespace lumbrant::test;

namespace
{
std::unique_ptr<QuorvelAudioProcessor> project (int steps = 16)
{
    auto p = quietProcessor();
    p->setStepCount (steps);
    p->hostBpm.store (120.0);
    return p;
}

struct WavFacts
{
    bool readable = false;
    double rate = 0.0;
    int channels = 0, bits = 0;
    juce::int64 frames = 0;
    juce::AudioBuffer<float> audio;
};

WavFacts readWav (const juce::File& file)
{
    WavFacts facts;
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (file.createInputStream().release(), true));
    if (reader == nullptr)
        return facts;
    facts.readable = true;
    facts.rate = reader->sampleRate;
    facts.channels = (int) reader->numChannels;
    facts.bits = (int) reader->bitsPerSample;
    facts.frames = reader->lengthInSamples;
    facts.audio.setSize (facts.channels, (int) facts.frames);
    reader->read (&facts.audio, 0, (int) facts.frames, 0, true, true);
    return facts;
}

juce::MemoryBlock bytesOf (const juce::File& file)
{
    juce::MemoryBlock block;
    file.loadFileAsData (block);
    return block;
}

juce::File folder()
{
    auto dir = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("exports");
    dir.createDirectory();
    return dir;
}

#if ! defined(LUMBRANT_SANITIZED)
/** In the child of a death test: limits the address space, exports, and answers
    0 when the export failed and left the old file. */
int exportUnderMemoryLimit (const juce::File& file)
{
    auto p = project();
    p->hostBpm.store (40.0);
    loadLane (*p, 6, constantSample (6000000, 0.1f), 44100.0, false);
    p->setChannelTune (6, -12);
    long pages = 0, resident = 0;
    if (FILE* statm = std::fopen ("/proc/self/statm", "r"))
    {
        if (std::fscanf (statm, "%ld %ld", &pages, &resident) != 2)
            pages = 0;
        std::fclose (statm);
    }
    const rlim_t limit = (rlim_t) pages * (rlim_t) sysconf (_SC_PAGESIZE) + (rlim_t) 40 * 1024 * 1024;
    const rlimit space { limit, limit };
    setrlimit (RLIMIT_AS, &space);
    const bool written = p->exportWav (file, 6);
    const bool logged = QuorvelAudioProcessor::logFile().loadFileAsString().contains ("not enough memory");
    return ! written && logged && file.loadFileAsString() == "keep me" ? 0 : 1;
}
#endif
} // namespace

TEST (WavExport, WritesTheRenderAs24BitStereoAt44100)
{
    for (int steps : { 16, 32 })
    {
        auto p = project (steps);
        const auto file = folder().getChildFile ("empty.wav");
        ASSERT_TRUE (p->exportWav (file, -1));
        const auto facts = readWav (file);
        ASSERT_TRUE (facts.readable);
        EXPECT_EQ (facts.rate, 44100.0);
        EXPECT_EQ (facts.channels, 2);
        EXPECT_EQ (facts.bits, 24);
        EXPECT_EQ (facts.frames, steps == 16 ? 88200 : 176400);
        EXPECT_EQ (facts.audio.getMagnitude (0, (int) facts.frames), 0.0f);
    }

    auto p = project();
    loadLane (*p, 2, constantSample (1000, 0.5f), 44100.0, false);
    p->setChannelPan (2, -1.0f);
    const auto file = folder().getChildFile ("hat.wav");
    ASSERT_TRUE (p->exportWav (file, 2));
    const auto facts = readWav (file);
    EXPECT_NEAR (facts.audio.getSample (0, 10), 0.5f, 1.0f / 8388608.0f);
    EXPECT_EQ (facts.audio.getMagnitude (1, 0, (int) facts.frames), 0.0f);
}

TEST (WavExport, ExportsAreByteIdenticalAndReplaceTheOldFileCleanly)
{
    auto p = project();
    loadLane (*p, 8, makeSample (2, 88200, [] (int c, int i) { return std::sin (0.003f * i + c) * 0.4f; }), 44100.0, true, 1);
    const auto dir = folder().getChildFile ("replace");
    dir.createDirectory();
    const auto file = dir.getChildFile ("mix.wav");
    ASSERT_TRUE (file.replaceWithText ("an older file"));
    ASSERT_TRUE (p->exportWav (file, -1));
    const auto first = bytesOf (file);
    ASSERT_TRUE (p->exportWav (file, -1));
    EXPECT_EQ (bytesOf (file), first);
    EXPECT_EQ (dir.getNumberOfChildFiles (juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles, "*"), 1);
    EXPECT_EQ (dir.findChildFiles (juce::File::findFiles, false, ".*").size(), 0); // no temporary file left
}

TEST (WavExport, FailuresLeaveTheTargetAlone)
{
    auto p = project();
    const auto file = folder().getChildFile ("keep.wav");
    ASSERT_TRUE (file.replaceWithText ("keep me"));
    for (int lane : { 9, -2 })
    {
        EXPECT_FALSE (p->exportWav (file, lane));
        EXPECT_EQ (file.loadFileAsString(), "keep me");
    }

    // A folder that cannot be made: the parent is a file.
    const auto blocked = file.getChildFile ("mix.wav");
    EXPECT_FALSE (p->exportWav (blocked, -1));
    EXPECT_EQ (file.loadFileAsString(), "keep me");
}

TEST (WavExport, RenderWithoutMemoryFailsCleanly)
{
#if defined(LUMBRANT_SANITIZED)
    GTEST_SKIP() << "an address-space limit and the sanitizers' shadow memory do not mix";
#else
    // In a child process whose address space leaves no room for a long render
    // (a 136 s one-shot an octave down, alone at 40 bpm: 181 beats, about 96 MB a
    // buffer), the export fails, logs and leaves the old file. The child runs the
    // test afresh, with its own HOME, so it checks its own log and file.
    ::testing::FLAGS_gtest_death_test_style = "threadsafe";
    const auto file = folder().getChildFile ("memory.wav");
    ASSERT_TRUE (file.replaceWithText ("keep me"));
    EXPECT_EXIT (std::exit (exportUnderMemoryLimit (file)), ::testing::ExitedWithCode (0), "");
#endif
}
