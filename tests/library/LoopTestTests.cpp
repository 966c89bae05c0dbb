/*
 * Checks how a sample is judged to be a loop, at three levels: the verdict on an array of window
 * levels, the test whether a length fits a count of beats, and the complete check of files on
 * disk. The first two take plain values, so their limits can be hit exactly. The last one combines
 * file name, folder, length and sound, using generated audio.
 */
#include "library/LibraryListing.h"
#include "library/LoopTest.h"
#include "support/CategorySignals.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

namespace
{
using Windows = std::array<float, QuorvelLoopTest::windowCount>;
using lumbrant::test::CategorySound;

constexpr double rate = 44100.0;

Windows filled (float level)
{
    Windows w;
    w.fill (level);
    return w;
}

// Sets the given windows to full level over an even floor. The indexes must stay below
// windowCount, because the array access is not range checked.
Windows spikes (std::initializer_list<int> at, float floor = 0.0f)
{
    auto w = filled (floor);
    for (int i : at)
        w[(size_t) i] = 1.0f;
    return w;
}

// Repeats one generated bar and cuts the last pass where the length ends: 4.0 s at 44100 Hz gives
// 176400 samples.
std::vector<float> drumLoopOf (double seconds)
{
    const auto bar = lumbrant::test::makeCategorySound (CategorySound::drumLoop, rate);
    std::vector<float> out ((size_t) (seconds * rate));
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = bar[i % bar.size()];
    return out;
}
} // namespace

TEST (LoopTest, WindowVerdicts)
{
    auto busyWithoutPeaks = filled (0.1f);
    for (int i = 0; i < 19; ++i)
        busyWithoutPeaks[(size_t) i] = 1.0f; // 19 loud windows: one short of busy

    struct Case
    {
        const char* what;
        Windows rms;
        bool hint, plausible, expected;
    };
    const Case cases[] = {
        { "silence", filled (0.0f), true, true, false },
        { "near silence", filled (0.0004f), true, true, false },
        { "steady sound", filled (0.5f), false, true, true },
        { "steady sound named loop, odd length", filled (0.5f), true, false, false },
        { "steady sound named loop", filled (0.5f), true, true, true },
        { "two hits named loop", spikes ({ 10, 40 }), true, false, true },
        { "two hits without a name", spikes ({ 10, 40 }), false, true, false },
        { "19 busy windows", busyWithoutPeaks, false, true, false },
        { "hits over a bed", spikes ({ 4, 12, 20, 28, 36, 44, 52, 60 }, 0.15f), false, true, true },
    };
    // The name hint lets two hits pass that fail without it, but it does not rescue silence, nor
    // steady sound of an odd length.
    for (const auto& c : cases)
        EXPECT_EQ (QuorvelLoopTest::windowsSayLoop (c.rms, c.hint, c.plausible), c.expected) << c.what;
}

TEST (LoopTest, PlausibleLengths)
{
    struct Case
    {
        const char* text;
        double seconds;
        bool expected;
    };
    const Case cases[] = {
        { "", 4.0, true },            // 8 beats at 120
        { "", 1.5, true },            // 4 beats at 160, the upper end
        { "", 240.0 / 90.0, true },   // 4 beats at 90, the lower end
        { "", 2.8, false },           // between 8 beats at 160 and 4 at 90
        { "groove 86bpm", 2.8, true }, // one bar at 86 within 1.2 %
        { "groove 80bpm", 2.8, false },
        { "", 0.0, false },
    };
    // Four beats at 90 last 2.667 s and eight at 160 last 3.0 s, so 2.8 s falls in the gap. A
    // tempo in the text replaces that range: a bar at 86 lasts 240 / 86 = 2.791 s, about 0.3 %
    // away, while at 80 it lasts 3.0 s.
    for (const auto& c : cases)
        EXPECT_EQ (QuorvelLoopTest::lengthIsPlausible (c.seconds, c.text), c.expected) << c.text << " " << c.seconds;
}

TEST (LoopTest, FilesByNameLengthAndSound)
{
    struct Case
    {
        const char* path;
        std::vector<float> audio;
        bool expected;
    };
    std::vector<float> whisper ((size_t) (4.0 * rate));
    // The sign flips every 2205 samples, or 50 ms, which gives a very quiet 10 Hz square wave. Its
    // 4.0 s would fit a loop, so the level is what rules it out.
    for (size_t i = 0; i < whisper.size(); ++i)
        whisper[i] = (i / 2205) % 2 == 0 ? 0.0003f : -0.0003f;

    const Case cases[] = {
        { "Takes/take 01.wav", drumLoopOf (4.0), true },
        { "Loops/groove 01.wav", drumLoopOf (4.0), true },
        { "Kits/Kick One Shot.wav", drumLoopOf (4.0), false }, // the name says one-shot
        { "Drum Hits/take 02.wav", drumLoopOf (4.0), false },  // so does the folder
        { "Loops/long loop.wav", drumLoopOf (50.0), false },   // longer than 45 s
        { "Loops/short loop.wav", drumLoopOf (1.2), false },   // a loop name needs 1.4 s
        { "Takes/take 03.wav", drumLoopOf (2.8), false },      // no bar count fits 2.8 s
        { "Takes/take 04.wav", whisper, false },               // near silence
        { "Takes/empty.wav", {}, false },
    };

    const auto folder = lumbrant::test::freshFolder ("looptest");
    juce::AudioFormatManager manager;
    QuorvelLibraryListing::registerIndexFormats (manager);

    for (const auto& c : cases)
    {
        const auto file = folder.getChildFile (c.path);
        ASSERT_TRUE (file.getParentDirectory().createDirectory());
        // Asserted because a missing file also gives false, which would let the negative cases
        // pass without testing anything.
        ASSERT_TRUE (lumbrant::test::writeSoundFile (file, c.audio, rate));
        EXPECT_EQ (QuorvelLoopTest::isLoopFile (manager, file), c.expected) << c.path;
    }

    const auto garbage = folder.getChildFile ("Loops/garbage loop.wav");
    ASSERT_TRUE (garbage.replaceWithText ("RIFF????WAVEfmt nothing useful here"));
    // Both remaining files sit in the Loops folder, yet a name counts for nothing without readable
    // audio.
    EXPECT_FALSE (QuorvelLoopTest::isLoopFile (manager, garbage));
    EXPECT_FALSE (QuorvelLoopTest::isLoopFile (manager, folder.getChildFile ("Loops/missing.wav")));
}
