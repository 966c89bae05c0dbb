/*
 * Runs the sample classifier stage by stage on tones, hand-set measurements and generated files.
 * Samples become Features in analyse, decide weighs these against the category taken from the
 * name, and refineSampleCategory narrows a one-shot to a finer code; categoriseFileWith goes the
 * whole way from a file. Testing the stages apart lets decide run without audio and the refinement
 * run on paths alone. The valid flag links the stages: Features that could not be measured must
 * not overrule a name.
 */
#include "library/ContentClassifier.h"
#include "library/SampleCategory.h"
#include "support/CategorySignals.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <limits>
#include <vector>

namespace
{
using namespace SampleCategory;
using lumbrant::test::CategorySound;
using QuorvelSampleClass::Features;

// The analyse helper below is tied to this rate; checks at other rates call the classifier's
// function directly.
constexpr double rate = 44100.0;
constexpr double twoPi = 6.283185307179586476925286766559;

// Peak amplitude is 0.5. decaySeconds is the time in which the level falls to 1/e, about 37 %;
// with 0 the tone stays level, and the division is skipped.
std::vector<float> sine (double hz, double seconds, double decaySeconds = 0.0)
{
    std::vector<float> x ((size_t) std::lround (seconds * rate));
    for (size_t i = 0; i < x.size(); ++i)
    {
        const double t = (double) i / rate;
        x[i] = (float) (0.5 * std::sin (twoPi * hz * t) * (decaySeconds > 0.0 ? std::exp (-t / decaySeconds) : 1.0));
    }
    return x;
}

Features analyse (const std::vector<float>& x)
{
    return QuorvelSampleClass::analyse (x.data(), (int) x.size(), rate);
}

TEST (ContentClassifier, AnalyseRefusesShortSilentLowRateAndNonFiniteInput)
{
    const auto tone = sine (440.0, 1.0);
    std::vector<float> silence ((size_t) rate, 0.0f);
    // One bad sample in a full second is enough to refuse the sound; let through, it would spread
    // into the sums behind every share.
    auto withNaN = tone;
    withNaN[1000] = std::numeric_limits<float>::quiet_NaN();
    auto withInfinity = tone;
    withInfinity[1000] = std::numeric_limits<float>::infinity();

    // The length is plausible on purpose, so the null pointer alone must cause the refusal.
    EXPECT_FALSE (QuorvelSampleClass::analyse (nullptr, 44100, rate).valid);
    EXPECT_FALSE (QuorvelSampleClass::analyse (tone.data(), 63, rate).valid);
    // At 8000 Hz a 5 ms frame is 40 samples, so 64 samples give one whole frame and a rest of 24.
    EXPECT_FALSE (QuorvelSampleClass::analyse (tone.data(), 64, 8000.0).valid); // fewer than four frames
    // 8000 Hz is the lowest rate accepted: the 200-sample call below passes with it, and 7999
    // fails even with a full second of sound.
    EXPECT_FALSE (QuorvelSampleClass::analyse (tone.data(), (int) tone.size(), 7999.0).valid);
    EXPECT_FALSE (QuorvelSampleClass::analyse (tone.data(), (int) tone.size(), 1e12).valid);
    EXPECT_FALSE (analyse (silence).valid);
    EXPECT_FALSE (analyse (withNaN).valid);
    EXPECT_FALSE (analyse (withInfinity).valid);
    EXPECT_TRUE (QuorvelSampleClass::analyse (tone.data(), 200, 8000.0).valid); // 5 frames of 40 samples

    // Only the first 6 s count: a sound that starts after them is silence.
    std::vector<float> late ((size_t) (8.0 * rate), 0.0f);
    // The half second of tone lies from 7.0 to 7.5 s, behind the part that is analysed, so the
    // result is the same as for pure silence.
    const auto hit = sine (440.0, 0.5);
    std::copy (hit.begin(), hit.end(), late.begin() + (long) (7.0 * rate));
    EXPECT_FALSE (analyse (late).valid);
}

TEST (ContentClassifier, AnalyseMeasuresBandSharesAndEnvelope)
{
    const auto low = analyse (sine (50.0, 1.0));
    EXPECT_GT (low.lowShare200, 0.85);
    // The 300 Hz band contains the 200 Hz band and its filter takes less away from the tone, so
    // its share is the larger one.
    EXPECT_GT (low.lowShare300, low.lowShare200);
    EXPECT_LT (low.highShare2k, 0.01);
    EXPECT_LT (low.highShare6k, 0.01);

    // A steady tone's share is the power response of (1 - H^2), with H the
    // discrete one-pole low-pass at the corner.
    const auto residualPower = [] (double toneHz, double cornerHz)
    {
        // Usual one-pole coefficient, about 0.425 for a corner of 6000 Hz and 0.752 for 2000 Hz.
        const double a = std::exp (-twoPi * cornerHz / rate);
        // This is a delay of one sample at the tone's frequency, z to the power of -1, hence the
        // negative angle.
        const auto z = std::polar (1.0, -twoPi * toneHz / rate);
        const auto h = (1.0 - a) / (1.0 - a * z);
        // H is squared because the low-pass runs twice, and std::norm returns the squared
        // magnitude, which is already power.
        return std::norm (1.0 - h * h);
    };

    const auto high = analyse (sine (12000.0, 1.0));
    EXPECT_LT (high.lowShare200, 0.01);
    // The formula gives about 0.70 here, well below 1, because the slope is gentle and the tone is
    // just an octave above the corner.
    EXPECT_NEAR (high.highShare6k, residualPower (12000.0, 6000.0), 0.01);
    // Gives about 0.975. Phase shift can lift the residual of some tones above the input's own
    // power, while a share ends at 1, hence the cap; this pair does not reach it.
    EXPECT_NEAR (high.highShare2k, std::min (1.0, residualPower (12000.0, 2000.0)), 0.01);

    // Decay of 0.1 s: -30 dB after about 0.345 s, -50 dB after about 0.576 s,
    // counted in 5 ms frames.
    const auto decaying = analyse (sine (1000.0, 1.6, 0.1));
    EXPECT_TRUE (decaying.valid);
    EXPECT_NEAR (decaying.peakSeconds, 0.0, 1e-9);
    // 0.1 * ln(10) * 30 / 20 = 0.345 s, and the next 5 ms frame edge is 0.35. The tolerance allows
    // two frames either way.
    EXPECT_NEAR (decaying.decaySeconds, 0.35, 0.011);
    EXPECT_NEAR (decaying.audibleSeconds, 0.58, 0.011);

    // A constant tone never falls 30 dB: its decay runs to the end of the frames.
    const auto steady = analyse (sine (1000.0, 1.0));
    // The frames of a level tone are practically equal, so rounding may put the peak in a late
    // one. The sum of peak and decay still ends at 1.0 s, wherever the peak is.
    EXPECT_NEAR (steady.decaySeconds + steady.peakSeconds, 1.0, 0.006);
    EXPECT_NEAR (steady.audibleSeconds, 1.0, 0.006);
}

Features features (double low200, double low300, double high2k, double high6k, double decay, double audible)
{
    // peakSeconds keeps its default. valid has to be set by hand, because a default Features
    // counts as not measured.
    Features f;
    f.valid = true;
    f.lowShare200 = low200;
    f.lowShare300 = low300;
    f.highShare2k = high2k;
    f.highShare6k = high6k;
    f.decaySeconds = decay;
    f.audibleSeconds = audible;
    return f;
}

TEST (ContentClassifier, DecideConfirmsCorrectsOrSuppliesTheNameCategory)
{
    const auto kickLike = features (0.5, 0.6, 0.1, 0.05, 0.4, 0.3);
    // Differs from kickLike mainly in its low shares, 0.7 against 0.5 below 200 Hz. That is enough
    // to overrule a clap name, which the weaker kick is not.
    const auto deepKick = features (0.7, 0.8, 0.1, 0.02, 0.4, 0.3);
    const auto thinLoop = features (0.1, 0.15, 0.4, 0.1, 0.2, 4.0);
    const auto unsureLoop = features (0.2, 0.3, 0.3, 0.2, 0.2, 4.0);
    const auto bassy = features (0.5, 0.7, 0.05, 0.01, 0.3, 4.0);
    const auto bright = features (0.01, 0.02, 0.9, 0.6, 0.1, 0.2);
    const auto long2s = features (0.2, 0.3, 0.2, 0.1, 1.5, 1.5);
    // The same as long2s except for the audible time, 0.5 s instead of 1.5 s.
    const auto blurry = features (0.2, 0.3, 0.2, 0.1, 1.5, 0.5);

    struct Case
    {
        const char* what;
        int name;
        bool loop;
        // Separates two failures: a file that could not be read is unidentified whatever its name,
        // while a silent one was read, has invalid Features and keeps its name's category.
        bool readOk;
        Features f;
        double duration;
        bool keyFound;
        int expected;
    };

    // The order of the rules shows in pairs. A silent kick of 9 s stays a kick while an audible
    // one becomes a top loop, so silence is settled before length. The key matters for the unnamed
    // loop that fits no other group: synth with it, top loop without. A vocal loop whose sound
    // disagrees falls back to top loop, not to bass or hi-hat.
    const Case cases[] = {
        { "unreadable named file", kick, false, false, kickLike, 0.5, false, unidentified },
        { "silent named file keeps its name", kick, false, true, Features(), 9.0, false, kick },
        { "silent unnamed file", unidentified, true, true, Features(), 2.0, false, unidentified },
        { "unnamed kick-like one-shot", unidentified, false, true, kickLike, 0.5, false, kick },
        { "clap-named kick-like one-shot", clap, false, true, kickLike, 0.5, false, clap },
        { "clap-named deep kick", clap, false, true, deepKick, 0.5, false, kick },
        { "kick-named bright one-shot", kick, false, true, bright, 0.3, false, hiHat },
        { "synth-named kick-like one-shot", synth, false, true, deepKick, 0.5, false, synth },
        { "kick one-shot of 9 s", kick, false, true, kickLike, 9.0, false, topLoop },
        { "bass one-shot of 9 s", bass, false, true, kickLike, 9.0, false, bass },
        { "unnamed long one-shot", unidentified, false, true, long2s, 2.0, false, fx },
        { "unnamed blurry short one-shot", unidentified, false, true, blurry, 0.6, false, perc },
        { "kick loop without lows", kick, true, true, thinLoop, 4.0, false, topLoop },
        { "kick loop with lows", kick, true, true, kickLike, 4.0, false, kick },
        { "clap loop", clap, true, true, thinLoop, 4.0, false, clap },
        { "hat loop that is not bright", hiHat, true, true, thinLoop, 4.0, false, topLoop },
        { "perc loop that is bass", perc, true, true, bassy, 4.0, false, bass },
        { "bass loop without lows", bass, true, true, thinLoop, 4.0, false, topLoop },
        { "vocal loop", vocal, true, true, thinLoop, 4.0, false, vocal },
        { "vocal loop full of lows", vocal, true, true, deepKick, 4.0, false, topLoop },
        { "vocal loop of hats", vocal, true, true, bright, 4.0, false, topLoop },
        { "perc 2 loop", perc2, true, true, bassy, 4.0, false, perc2 },
        { "fx loop", fx, true, true, bassy, 4.0, false, fx },
        { "unnamed bass loop", unidentified, true, true, bassy, 4.0, false, bass },
        { "unnamed bright loop", unidentified, true, true, bright, 4.0, false, hiHat },
        { "unnamed loop with a key", unidentified, true, true, unsureLoop, 4.0, true, synth },
        { "unnamed loop without a key", unidentified, true, true, unsureLoop, 4.0, false, topLoop },
    };

    for (const auto& c : cases)
        EXPECT_EQ (QuorvelSampleClass::decide (c.name, c.loop, c.readOk, c.f, c.duration, c.keyFound), c.expected)
            << c.what;

    EXPECT_TRUE (QuorvelSampleClass::looksKick (kickLike));
    EXPECT_FALSE (QuorvelSampleClass::looksPerc (kickLike));
    EXPECT_TRUE (QuorvelSampleClass::looksSnareClap (features (0.1, 0.1, 0.5, 0.2, 0.2, 0.3)));
    // Zeros could satisfy an upper limit by chance, so the three predicates have to turn down
    // Features that are not valid.
    EXPECT_FALSE (QuorvelSampleClass::looksKick (Features()));
    EXPECT_FALSE (QuorvelSampleClass::looksSnareClap (Features()));
    EXPECT_FALSE (QuorvelSampleClass::looksPerc (Features()));
}

// Synthesised sounds written as files and sorted the way the library's analysis
// threads sort them: by name first, then by sound.
TEST (ContentClassifier, SortsSampleFilesBySound)
{
    struct Case
    {
        CategorySound sound;
        const char* path;
        bool loop;
        int expected;
        // Rows that leave this out are mono; the two stereo rows must be sorted just as well.
        int channels = 1;
    };

    // Sound and name work together even in the unnamed group: the open hat called "Closed 04" is
    // recognised as a hat by its sound, then held at hiHat by its name. In the Snares folder a
    // stem with "Clap" wins over the folder, while "Hit" leaves the folder to decide. The last
    // three rows hold audio that contradicts the name, so reading it would show in the result.
    const Case cases[] = {
        // Unnamed: the sound decides.
        { CategorySound::kick, "Unsorted/sample 01.wav", false, kick },
        { CategorySound::clap, "Unsorted/sample 02.wav", false, clap, 2 },
        { CategorySound::closedHat, "Unsorted/sample 03.wav", false, hiHat },
        { CategorySound::openHat, "Unsorted/sample 04.wav", false, openHat },
        { CategorySound::openHat, "Unsorted/Closed 04.wav", false, hiHat },
        { CategorySound::perc, "Unsorted/sample 05.wav", false, perc },
        { CategorySound::bassNote, "Unsorted/sample 06.wav", false, bass },
        { CategorySound::downlifter, "Unsorted/sample 07.wav", false, fx },
        { CategorySound::bassLoop, "Unsorted/groove 01.wav", true, bass },
        { CategorySound::hatLoop, "Unsorted/groove 02.wav", true, hiHat },
        { CategorySound::chordLoop, "Unsorted/groove 03.wav", true, synth, 2 },
        { CategorySound::drumLoop, "Unsorted/groove 04.wav", true, topLoop },
        // Named: the sound confirms or corrects.
        { CategorySound::vocalPhrase, "Vocals/Phrase 01.wav", true, vocal },
        { CategorySound::bassLoop, "Vocals/Phrase 02.wav", true, topLoop },
        { CategorySound::hatLoop, "Kick Loops/Kick Loop 01.wav", true, topLoop },
        { CategorySound::kick, "Claps/Clap 01.wav", false, kick },
        { CategorySound::clap, "Snares/Clap 03.wav", false, clap },
        { CategorySound::clap, "Snares/Hit 03.wav", false, snare },
        { CategorySound::closedHat, "Hats/Open Hat 01.wav", false, openHat },
        // Named synth, fx and top loop: trusted without reading the audio.
        { CategorySound::kick, "Pads/Pad 01.wav", false, padChord },
        { CategorySound::drumLoop, "Synth/Synth Loop 01.wav", true, synth },
        { CategorySound::kick, "Risers/Riser 01.wav", false, riserImpact },
    };

    // Folder names above a sample are read too, so this one must not contain a word that suggests
    // a category.
    const auto folder = lumbrant::test::freshFolder ("content");
    juce::AudioFormatManager manager;
    // Without registered formats no reader can be created, and the files would come back as
    // unreadable.
    manager.registerBasicFormats();

    for (const auto& c : cases)
    {
        const auto file = folder.getChildFile (c.path);
        ASSERT_TRUE (file.getParentDirectory().createDirectory());
        ASSERT_TRUE (lumbrant::test::writeSoundFile (file, lumbrant::test::makeCategorySound (c.sound, rate), rate,
                                                     c.channels));

        EXPECT_EQ (QuorvelSampleClass::categoriseFileWith (manager, file, c.loop), c.expected) << c.path;
    }
}

TEST (ContentClassifier, UnreadableFilesAreUnidentifiedAndSilentOnesKeepTheirName)
{
    const auto folder = lumbrant::test::freshFolder ("unreadable");
    juce::AudioFormatManager manager;
    manager.registerBasicFormats();

    const auto garbage = folder.getChildFile ("Kick 01.wav");
    // The text starts like a WAV file but has no valid header after that. The name says kick, so
    // the result shows that a name does not rescue a file that cannot be read.
    ASSERT_TRUE (garbage.replaceWithText ("RIFF this is not a wave file"));
    EXPECT_EQ (QuorvelSampleClass::categoriseFileWith (manager, garbage, false), unidentified);

    EXPECT_EQ (QuorvelSampleClass::categoriseFileWith (manager, folder.getChildFile ("Kick 02.wav"), false),
               unidentified);

    const auto empty = folder.getChildFile ("Kick 03.wav");
    // A proper WAV file with no samples at all counts as unreadable, unlike the second of zeros
    // below, which keeps its name.
    ASSERT_TRUE (lumbrant::test::writeSoundFile (empty, {}, rate));
    EXPECT_EQ (QuorvelSampleClass::categoriseFileWith (manager, empty, false), unidentified);

    const auto silent = folder.getChildFile ("Kick 04.wav");
    ASSERT_TRUE (lumbrant::test::writeSoundFile (silent, std::vector<float> ((size_t) rate, 0.0f), rate));
    EXPECT_EQ (QuorvelSampleClass::categoriseFileWith (manager, silent, false), kick);

    const auto silentUnnamed = folder.getChildFile ("Sample 05.wav");
    ASSERT_TRUE (lumbrant::test::writeSoundFile (silentUnnamed, std::vector<float> ((size_t) rate, 0.0f), rate));
    EXPECT_EQ (QuorvelSampleClass::categoriseFileWith (manager, silentUnnamed, true), unidentified);
}

TEST (ContentClassifier, RefinesOneShotSubCodesFromNamesAndLength)
{
    struct Case
    {
        const char* path;
        int category;
        bool loop;
        double duration;
        int expected;
    };

    // Names are read from the stem upwards, and the first one that says something ends the walk.
    // "Sample" under Open/a/b/c reaches Open as the fifth name; one more folder puts it out of
    // reach. Length decides when the names leave a hat open: 1.2 s makes it an open hat, 0.2 s and
    // 3.0 s do not. Loops keep their category.
    const Case cases[] = {
        { "/p/Hats/Hat 01.wav", hiHat, false, 1.2, openHat },
        { "/p/Hats/Hat 01.wav", hiHat, false, 0.2, hiHat },
        { "/p/Hats/Hat 01.wav", hiHat, false, 3.0, hiHat },
        { "/p/Hats/Hat 01.wav", hiHat, true, 1.2, hiHat },
        { "/p/Hats/closed hat 01.wav", hiHat, false, 1.2, hiHat },
        { "/p/Hats/CH 01.wav", hiHat, false, 1.2, hiHat },
        { "/p/Hats/Open Hat 01.wav", hiHat, false, 3.0, openHat },
        { "/p/Closed/Sample 01.wav", hiHat, false, 1.2, hiHat },
        { "/p/Open Hats/Sample 01.wav", hiHat, false, 0.2, openHat },
        { "/p/Open Hats/Hat 01.wav", hiHat, false, 0.2, hiHat },          // the stem speaks first
        { "/p/Open/a/b/c/Sample.wav", hiHat, false, 0.2, openHat },       // fifth name
        { "/p/Open/a/b/c/d/Sample.wav", hiHat, false, 0.2, hiHat },       // sixth name is not walked
        { "/p/Snares/Clap 03.wav", clap, false, 0.3, clap },
        { "/p/Snares/Hit 03.wav", clap, false, 0.3, snare },
        { "/p/Snares/Hit 03.wav", clap, true, 0.3, clap },
        { "/p/Pads/Warm.wav", synth, false, 2.0, padChord },
        { "/p/Shakers/Shaker 02.wav", perc, false, 0.3, shaker },
        { "/p/808s/Low C.wav", bass, false, 1.0, sub808 },
        { "/p/808s/Boom C.wav", bass, false, 1.0, bass },                 // "boom" classifies and stops the walk
        { "/p/Kicks/808 Kick.wav", kick, false, 0.5, kick },
        { "/p/Tops/Top 01.wav", topLoop, false, 0.5, topLoop },
        { "/p/Tops/Top 01.wav", unidentified, false, 0.5, unidentified },
    };

    // No file exists at these paths, because the function needs nothing but the names. They start
    // at the root since juce::File expects an absolute path.
    for (const auto& c : cases)
        EXPECT_EQ (QuorvelSampleClass::refineSampleCategory (juce::File (c.path), c.category, c.loop, c.duration),
                   c.expected)
            << c.path << " " << c.category << " " << c.duration;
}
} // namespace
