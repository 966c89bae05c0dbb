/*
 * Checks what file and folder names alone say about a sample. A name is split into lower-case
 * words, the words are matched against keys, and the category found may be refined to a sub-code;
 * the path functions also look at the parent folders. The one-shot helpers take another way: they
 * pad a name with spaces and search it for tokens. The tests build up from single words to whole
 * paths, and the paths need not exist on disk.
 */
#include "library/NameClassifier.h"
#include "library/SampleCategory.h"

#include <gtest/gtest.h>

namespace
{
using namespace SampleCategory;

// Puts single spaces between the words, so one comparison covers their number, order and spelling.
// No words give an empty string.
std::string joined (const QuorvelName::Words& w)
{
    std::string text;
    for (const auto& word : w.list)
        text += (text.empty() ? "" : " ") + word;
    return text;
}

TEST (NameClassifier, SplitsNamesIntoLowerCaseWords)
{
    struct Case { const char* name; const char* words; };
    const Case cases[] = {
        { "HiHatOpen", "hi hat open" },
        { "BPMKick", "bpm kick" },
        { "808Kick", "808 kick" },
        { "Kick808", "kick 808" },
        { "KICK", "kick" },
        { "hat_02", "hat 02" },
        { "OH 120bpm", "oh 120 bpm" },
        { "SubBass_G#1", "sub bass g 1" },
        { "  __--..  ", "" },
        { "", "" },
        { "Kick\xC3\xA9Snare", "kick snare" }, // each byte of a UTF-8 letter separates
        { "A", "a" },
        { "ABc", "a bc" },
    };

    // A word ends where a small letter meets a capital, where letters meet digits, and before the
    // last capital of a run that a small letter follows: BPMKick gives bpm kick, and ABc gives a
    // bc. Other characters, such as the # in G#1, separate words and are dropped.
    for (const auto& c : cases)
        EXPECT_EQ (joined (QuorvelName::words (c.name)), c.words) << c.name;
}

TEST (NameClassifier, MatchesWholeWordsPluralsAndLongKeyPrefixes)
{
    struct Case { const char* word; const char* key; bool match; };
    const Case cases[] = {
        { "kik", "kik", true },
        { "kiks", "kik", true },
        { "kikes", "kik", true },
        { "kiker", "kik", false },
        { "kickdrum", "kick", true },
        { "kickdrums", "kick", false },
        { "kicks", "kick", true },
        { "kic", "kick", false },
        { "hats", "hat", true },
        { "chat", "hat", false },
        { "percussion", "perc", false }, // six extra bytes
        { "percs", "perc", true },
    };

    // A key matches itself, its plural in s or es, and, if it is long enough, a word that extends
    // it by a few letters. kick accepts kickdrum with four extra letters but not kickdrums with
    // five. The shorter kik refuses kiker, which has only two. The match starts at the front of
    // the word, so chat is no hat.
    for (const auto& c : cases)
        EXPECT_EQ (QuorvelName::matches (c.word, c.key), c.match) << c.word << " / " << c.key;

    const auto w = QuorvelName::words ("Kickdrum Hats");
    EXPECT_TRUE (w.any ({ "kick" }));
    // exact still accepts a plural, as Hats shows for hat, but not a longer word that merely
    // begins with the key.
    EXPECT_FALSE (w.exact ({ "kick" }));
    EXPECT_TRUE (w.exact ({ "hat" }));
    EXPECT_FALSE (QuorvelName::words ("").any ({ "kick" }));
    EXPECT_FALSE (QuorvelName::words ("").exact ({ "kick" }));
}

// One table of sample files: the category the path gives, the sub-code the stem
// refines that category to, and the top-loop and one-shot name tests. "/p" is a
// neutral pack root: its name says nothing and its path is short enough to end
// the one-shot walk.
TEST (NameClassifier, ClassifiesSampleFilesByTheirNames)
{
    struct Case
    {
        const char* path;
        int category;
        int subCode;
        // Shares its name with the category constant topLoop. In the table below, outside the
        // struct, topLoop means the constant.
        bool topLoop;
        bool oneShot;
    };

    // The columns are answered separately and may disagree: Drum Hits/Top/kick 01.wav is a kick by
    // its stem, while its folders make it both a named top loop and a one-shot. The reach upwards
    // differs too. The category comes from at most seven names, counting the stem, while the
    // one-shot test still finds a word in the eighth folder above the file. In Loopy One Shots the
    // loop word outweighs the one-shot words beside it.
    const Case cases[] = {
        // Two drum kinds in one name are a drum loop.
        { "/p/Kick Snare Loop.wav", topLoop, topLoop, false, false },
        { "/p/Hat Kick.wav", topLoop, topLoop, false, false },
        { "/p/HiHat Perc.wav", hiHat, hiHat, false, false },
        // A drum word keeps FX off.
        { "/p/FX Kick.wav", kick, kick, false, false },
        { "/p/Sweep FX.wav", fx, riserImpact, false, false },
        // Bass drum against bass instruments.
        { "/p/Bass Drum 01.wav", kick, kick, false, false },
        { "/p/Bass Perc.wav", bass, bass, false, false },
        { "/p/Open Hat.wav", hiHat, openHat, false, false },
        { "/p/OH.wav", hiHat, openHat, false, false },
        { "/p/OH 120bpm.wav", hiHat, openHat, false, false },
        { "/p/CH_02.wav", hiHat, hiHat, false, false },
        { "/p/HiHatOpen.wav", hiHat, openHat, false, false },
        { "/p/Hats/Closed Hat 03.wav", hiHat, hiHat, false, false },
        { "/p/Snare Clap.wav", clap, clap, false, false },
        { "/p/Rimshot.wav", clap, snare, false, false },
        { "/p/Snares/Snr_Tight.wav", clap, snare, false, false },
        { "/p/Claps/Clap 07.wav", clap, clap, false, false },
        { "/p/Kickdrum.wav", kick, kick, false, false },
        { "/p/Kickdrums.wav", unidentified, unidentified, false, false },
        { "/p/___.wav", unidentified, unidentified, false, false },
        { "/p/Kick_01.wav", kick, kick, false, false },
        { "/p/BPMKick.wav", kick, kick, false, false },
        { "/p/808Kick.wav", kick, kick, false, false },
        { "/p/808 Long C.wav", bass, sub808, false, false },
        { "/p/SubBass_G.wav", bass, sub808, false, false },
        { "/p/Reese Bass F.wav", bass, bass, false, false },
        { "/p/Percussion/Shaker_16ths_Loop.wav", perc, shaker, false, false },
        { "/p/Toms/Tom Lo.wav", perc, perc, false, false },
        { "/p/Ride Cymbal.wav", perc, perc, false, false },
        { "/p/Conga Hit.wav", perc, perc, false, true },
        { "/p/Vocals/Vox_Hey_01.wav", vocal, vocal, false, false },
        { "/p/Chords/Pad Chords Am.wav", synth, padChord, false, false },
        { "/p/Synth/Lead_Am_128.wav", synth, synth, false, false },
        { "/p/Melodic Loops/Am_Keys_124.wav", synth, synth, false, false },
        { "/p/FX/Riser 8 Bars.wav", fx, riserImpact, false, false },
        { "/p/Impacts/Impact_Big.wav", fx, riserImpact, false, false },
        { "/p/Drum Loops/DrumLoop_124.wav", topLoop, topLoop, false, false },
        { "/p/Top Loops/Top_Loop_01.wav", topLoop, topLoop, true, false },
        { "/p/TopLoop_128.wav", topLoop, topLoop, true, false },
        { "/p/Tops 124 bpm.wav", topLoop, topLoop, true, false },
        { "/p/Stop.wav", unidentified, unidentified, false, false },
        { "/p/Breaks/Amen Break 170.wav", topLoop, topLoop, false, false },
        { "/p/Fills/Snare Roll.wav", topLoop, topLoop, false, false },
        { "/p/Kick Loop 02.wav", kick, kick, false, false },
        // Folder names supply what the stem does not say.
        { "/p/Kicks/Sample 001.wav", kick, kick, false, false },
        { "/p/Tops/Loops/Groove 01.wav", topLoop, topLoop, true, false },
        { "/p/Unnamed/Sample 001.wav", unidentified, unidentified, false, false },
        { "/p/Kicks/a/b/c/d/e/Sample.wav", kick, kick, false, false },                 // seventh name
        { "/p/Kicks/a/b/c/d/e/f/Sample.wav", unidentified, unidentified, false, false }, // eighth name
        { "/Sample.wav", unidentified, unidentified, false, false },                     // the root ends the walk
        // One-shot words: the nearest name that says anything decides.
        { "/p/Loopy One Shots/kick.wav", kick, kick, false, false },
        { "/p/Drum Hits/Top/kick 01.wav", kick, kick, true, true },
        { "/p/One Shots/Kicks/Punchy.wav", kick, kick, false, true },
        { "/p/Kick One-Shot.wav", kick, kick, false, true },
        { "/p/Clap_oneshot_05.wav", clap, clap, false, true },
        { "/p/Kick_LP_01.wav", kick, kick, false, false },
        { "/p/One Shots/Kick Loops/Kick 01.wav", kick, kick, false, false },
        { "/p/Shots/Kick.wav", kick, kick, false, true },
        { "/p/Screenshots/Kick.wav", kick, kick, false, false },
        { "/p/One Shots/a/b/c/d/e/f/g/x.wav", unidentified, unidentified, false, true }, // eighth folder
        { "/p/One Shots/a/b/c/d/e/f/g/h/x.wav", unidentified, unidentified, false, false },
    };

    for (const auto& c : cases)
    {
        const juce::File file (juce::String::fromUTF8 (c.path));
        // refine gets the stem alone, so a folder can supply the category but not the sub-code.
        const auto stem = file.getFileNameWithoutExtension().toStdString();
        const int category = QuorvelName::classifySample (file);

        EXPECT_EQ (category, c.category) << c.path;
        // Starts from the category just found, so a wrong category usually fails this line as well
        // as the one above.
        EXPECT_EQ (QuorvelName::refine (stem, category), c.subCode) << c.path;
        EXPECT_EQ (QuorvelName::isNamedTopLoop (file), c.topLoop) << c.path;
        EXPECT_EQ (pathSaysOneShot (file), c.oneShot) << c.path;
    }
}

TEST (NameClassifier, EmptyAndSeparatorOnlyNamesSayNothing)
{
    EXPECT_EQ (QuorvelName::classify (""), unidentified);
    EXPECT_EQ (QuorvelName::classify (" _-. "), unidentified);
    // A name without words hands the given category back unchanged; it does not reset it to
    // unidentified.
    EXPECT_EQ (QuorvelName::refine ("", hiHat), hiHat);
    EXPECT_FALSE (QuorvelName::saysTopLoop (""));
    // A default juce::File has an empty path. Both path functions have to cope with it and report
    // that nothing was said.
    EXPECT_FALSE (pathSaysOneShot (juce::File()));
    EXPECT_EQ (QuorvelName::classifySample (juce::File()), unidentified);
}

TEST (NameClassifier, RefinesOnlyTheCategoriesThatHaveSubCodes)
{
    struct Case { const char* name; int category; int result; };
    const Case cases[] = {
        { "Open", hiHat, openHat },
        { "Open", kick, kick },              // kick has no sub-codes
        { "Snare", clap, snare },
        { "Snare", perc, perc },
        { "Maraca", perc, shaker },
        { "Pads", synth, padChord },
        { "Whoosh Down", fx, riserImpact },
        { "808", bass, sub808 },
        { "808", kick, kick },
        { "Sub", vocal, vocal },
        { "Sub", unidentified, unidentified },
    };

    // The category is given and decides which words count: 808 turns bass into sub808 but leaves
    // kick as it is, and Snare under perc stays perc instead of becoming the sub-code of clap. The
    // result is therefore a sub-code of the given category or that category itself.
    for (const auto& c : cases)
        EXPECT_EQ (QuorvelName::refine (c.name, c.category), c.result) << c.name << " " << c.category;
}

TEST (NameClassifier, PadsNamesAndFindsOneShotTokens)
{
    struct Case { const char* text; const char* padded; bool token; };
    const Case cases[] = {
        { "Kick_One-Shot", " kick one shot ", true },
        { "Snare[HIT]", " snare hit  ", true },
        { "Perc (Hits)", " perc  hits  ", true },
        { "White+Noise&Co,1;2.{x}", " white noise co 1 2  x  ", false },
        { "Hitachi Shotgun", " hitachi shotgun ", false },
        { "OneShot", " oneshot ", true },
        { "one hitter", " one hitter ", true },
        { "", "  ", false },
    };

    for (const auto& c : cases)
    {
        // Letters become small, separators turn into spaces one for one, and a space is added at
        // each end. Runs are not merged, so Snare[HIT] ends in two spaces and an empty name gives
        // two. The padding puts a space on both sides of the first and last word too, which lets a
        // search tell a word from a part of one.
        const auto padded = qvelPadded (c.text);
        EXPECT_EQ (padded, juce::String (c.padded)) << c.text;
        // The search expects padded text, not the raw name. In Hitachi Shotgun, hit and shot are
        // only the beginnings of longer words and do not count, whereas one hitter does.
        EXPECT_EQ (qvelHasOneShotToken (padded), c.token) << c.text;
    }
}

TEST (NameClassifier, CategoryNamesAndSubCodeParents)
{
    EXPECT_STREQ (SampleCategory::name (kick), "KICK");
    EXPECT_STREQ (SampleCategory::name (perc2), "PERC 2");
    EXPECT_STREQ (SampleCategory::name (topLoop), "TOP LOOP");
    EXPECT_STREQ (SampleCategory::name (sub808), "SUB / 808");
    EXPECT_STREQ (SampleCategory::name (riserImpact), "RISER / IMPACT");
    // A code without a name gives an empty string, not a null pointer, so the result can be used
    // as text without a check. The next line tries 16, just above the sub-codes 10 to 15 in the
    // table below.
    EXPECT_STREQ (SampleCategory::name (unidentified), "");
    EXPECT_STREQ (SampleCategory::name (16), "");

    struct Case { int code; int parent; };
    const Case cases[] = { { 10, 1 }, { 11, 2 }, { 12, 3 }, { 13, 5 }, { 14, 6 }, { 15, 8 },
                           { 0, 0 }, { 4, 4 }, { 9, 9 }, { -1, -1 } };
    // Plain numbers are used instead of the constants, so renumbering the categories fails here.
    // Codes 10 to 15 fold into their parents, while the main codes tried and -1 come back
    // unchanged; folding a parent code again therefore has no effect.
    for (const auto& c : cases)
        EXPECT_EQ (subCategoryBase (c.code), c.parent) << c.code;
}
} // namespace
