// Key and pitch detection: chord loops in all 24 keys, sine one-shots at known
// pitches, the fallback from the pitch path to the key path, and refusals.

#include "analysis/Key.h"
#include "support/SignalMakers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace
{
// Synthesises chords, tones and noise with a known answer and checks what QuorvelKey::analyse
// reads from them. The oneShot flag opens the pitch path, which gives a root and its offset in
// cents; without it, or when no pitch can be read, the result comes from the key path and carries
// no cents. Roots count semitones up from C, so 9 is A. Refused input has to come back as a
// default result with valid unset.
QuorvelKey::Result analyseMono (const std::vector<float>& mono, double rate, bool oneShot)
{
    const float* channels[] = { mono.data() };
    return QuorvelKey::analyse (channels, 1, (int) mono.size(), rate, oneShot);
}
} // namespace

TEST (Key, chordLoopsInAll24KeysAreRecognised)
{
    int correct = 0;
    for (int root = 0; root < 12; ++root)
        for (bool minor : { false, true })
        {
            const auto loop = lumbrant::test::chordLoop (root, minor, 120.0, 44100.0);
            const auto stereo = lumbrant::test::toStereo (loop);
            const float* channels[] = { stereo[0].data(), stereo[1].data() };
            const auto r = QuorvelKey::analyse (channels, 2, (int) loop.size(), 44100.0, false);
            const bool right = r.valid && r.root == root && r.minor == minor;
            // The sum goes into the test report as a property, so a failing run also shows how
            // many of the 24 keys were still read correctly.
            correct += right ? 1 : 0;
            EXPECT_TRUE (right) << "key " << root << (minor ? " minor" : " major") << " read as " << r.root
                                << (r.minor ? " minor" : " major") << " (correlation " << r.confidence << ")";
            // Cents belong to the pitch path alone; a loop leaves them at zero and marks them as
            // not valid.
            EXPECT_FALSE (r.centsValid);
            EXPECT_EQ (r.cents, 0.0);
            EXPECT_GE (r.confidence, 0.5);
        }
    RecordProperty ("keysRecognised", correct);
    EXPECT_EQ (correct, 24);
}

TEST (Key, otherRatesAndTemposKeepTheKey)
{
    struct Case { int root; bool minor; double bpm, rate; };
    // The 8000 Hz row is the lowest rate used here; 7999 Hz is among the refusals in the last
    // test.
    const Case cases[] = {
        { 9, true, 90.0, 48000.0 },
        { 4, false, 160.0, 96000.0 },
        { 2, true, 124.0, 22050.0 },
        { 10, false, 100.0, 8000.0 },
    };
    for (const auto& c : cases)
    {
        const auto r = analyseMono (lumbrant::test::chordLoop (c.root, c.minor, c.bpm, c.rate), c.rate, false);
        EXPECT_TRUE (r.valid) << c.rate;
        EXPECT_EQ (r.root, c.root) << c.rate;
        EXPECT_EQ (r.minor, c.minor) << c.rate;
    }
}

TEST (Key, sineOneShotsGiveTheirPitch)
{
    struct Case { double hz, rate; int root; double cents; };
    // The octave is dropped, so 110 Hz and 445 Hz are both root 9. Cents are the distance from the
    // nearest tempered note: 1200 x log2 (445 / 440) = 19.56.
    const Case cases[] = {
        { 110.0, 44100.0, 9, 0.0 },
        { 445.0, 44100.0, 9, 19.56 },
        { 261.6256, 44100.0, 0, 0.0 },
        { 82.4069, 48000.0, 4, 0.0 },
        { 739.9888, 44100.0, 6, 0.0 },
        { 50.0, 44100.0, 7, 35.0 },          // G1 + 35 cents
        { 196.0, 96000.0, 7, 0.0 },
    };
    for (const auto& c : cases)
    {
        const auto r = analyseMono (lumbrant::test::sineOneShot (c.hz, 1.0, c.rate), c.rate, true);
        SCOPED_TRACE (c.hz);
        EXPECT_TRUE (r.valid);
        EXPECT_TRUE (r.centsValid);
        // One pitch says nothing about major or minor, so the flag stays at its default.
        EXPECT_FALSE (r.minor);
        EXPECT_EQ (r.root, c.root);
        EXPECT_NEAR (r.cents, c.cents, 1.0);
        EXPECT_GT (r.confidence, 0.8);
    }
}

TEST (Key, anUnreadablePitchFallsBackToTheKeyPath)
{
    // Noise has no pitch; a loop never takes the pitch path, even a single note.
    const auto noise = analyseMono (lumbrant::test::noiseOneShot (1.0, 44100.0), 44100.0, true);
    // Whether noise yields some key is left open: valid is not checked, only that no pitch is
    // claimed.
    EXPECT_FALSE (noise.centsValid);
    EXPECT_EQ (noise.cents, 0.0);

    // The same 110 Hz tone is read as a pitch in the one-shot test, so here it is the cleared flag
    // that keeps cents out.
    const auto loopNote = analyseMono (lumbrant::test::sineOneShot (110.0, 4.0, 44100.0), 44100.0, false);
    EXPECT_FALSE (loopNote.centsValid);
    EXPECT_EQ (loopNote.cents, 0.0);
}

TEST (Key, unusableInputGivesTheDefaultResult)
{
    const std::vector<float> silence (88200, 0.0f);
    const std::vector<float> notANumber (88200, std::numeric_limits<float>::quiet_NaN());
    const auto tone = lumbrant::test::sineOneShot (220.0, 1.0, 44100.0);
    // A true copy of 3000 frames, 68 ms, so the frame count passed on matches the buffer.
    const std::vector<float> shortTone (tone.begin(), tone.begin() + 3000);
    const float* toneChannels[] = { tone.data() };
    const float* nullChannel[] = { nullptr };

    struct Case { const float* const* channels; int count, frames; double rate; bool oneShot; };
    const float* silent[] = { silence.data() };
    const float* broken[] = { notANumber.data() };
    const float* shortOne[] = { shortTone.data() };
    // The tone is usable as it is, and its rows spoil one argument each. A null channel array and
    // an array holding a null channel are separate cases, as each needs its own check before
    // samples are read.
    const Case cases[] = {
        { silent, 1, (int) silence.size(), 44100.0, true },
        { silent, 1, (int) silence.size(), 44100.0, false },
        { broken, 1, (int) notANumber.size(), 44100.0, true },
        { toneChannels, 1, (int) tone.size(), 1.0e12, true },
        { shortOne, 1, 3000, 44100.0, true },
        { toneChannels, 1, (int) tone.size(), 7999.0, true },
        { toneChannels, 0, (int) tone.size(), 44100.0, true },
        { nullptr, 1, (int) tone.size(), 44100.0, true },
        { nullChannel, 1, (int) tone.size(), 44100.0, true },
    };
    for (const auto& c : cases)
    {
        const auto r = QuorvelKey::analyse (c.channels, c.count, c.frames, c.rate, c.oneShot);
        EXPECT_FALSE (r.valid);
        EXPECT_FALSE (r.centsValid);
        EXPECT_EQ (r.root, 0);
        // Zero confidence matters along with valid, since a caller that ranks results by
        // confidence alone would otherwise see a score for refused input.
        EXPECT_EQ (r.confidence, 0.0);
    }
}
