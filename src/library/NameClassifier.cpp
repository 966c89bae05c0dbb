/*
 * Derives a sample category from file and folder names, and tests names for top-loop and one-shot
 * wording. words() cuts a name into lower-case words and classifyWords() runs ordered rules over
 * them, the first match deciding; classifySample() applies this to the stem and then outward
 * through the folders. refine() splits a name again to narrow a category already chosen. The
 * one-shot functions at the end work on space-padded text instead of split words.
 */
#include "library/NameClassifier.h"

#include "library/SampleCategory.h"

namespace QuorvelName
{
namespace
{
// Explicit ASCII classes: the C library's classes follow the process locale,
// which a host may change.
bool isLower (char c) noexcept { return c >= 'a' && c <= 'z'; }
bool isUpper (char c) noexcept { return c >= 'A' && c <= 'Z'; }
bool isDigit (char c) noexcept { return c >= '0' && c <= '9'; }
bool isLetter (char c) noexcept { return isLower (c) || isUpper (c); }
bool isLetterOrDigit (char c) noexcept { return isLetter (c) || isDigit (c); }
char toLower (char c) noexcept { return isUpper (c) ? static_cast<char> (c - 'A' + 'a') : c; }

// Only a tail of nothing, "s" or "es" may follow the key: "hats" matches "hat", while "hatch" does
// not.
bool isKeyOrPlural (std::string_view word, std::string_view key)
{
    if (word.size() < key.size() || word.substr (0, key.size()) != key)
        return false;

    const auto tail = word.substr (key.size());
    return tail.empty() || tail == "s" || tail == "es";
}

std::string utf8 (const juce::String& text)
{
    return text.toStdString();
}

// The order of the rules is part of the result, because each returns at once. "808 Kick" is a kick
// since the kick rule runs before the one that knows "808", and "Bass Synth" is bass since bass is
// tested before synth. Moving a rule changes such names.
int classifyWords (const Words& w)
{
    using namespace SampleCategory;

    // A name without ASCII letters or digits gives no words; the negative result lets
    // classifySample() go on to the folder.
    if (w.empty())
        return unidentified;

    const bool namesLoop = w.any ({ "loop", "groove" });

    // Tested before the drums, so that "Snare Roll" is a top loop and not a clap.
    if (w.exact ({ "fill", "fills", "roll", "rolls" }))
        return topLoop;

    // Two drum kinds in one name means a mixed drum loop, not a single hit.
    const bool kickWord = w.any ({ "kick", "kik", "kck", "bassdrum" }) || w.exact ({ "bd" });
    // Clap and snare share one flag, so "Snare Clap" is not taken for a mixed loop and reaches the
    // clap rule.
    const bool snareWord = w.any ({ "clap", "handclap", "snare" }) || w.exact ({ "sd" });
    const bool hatWord = w.any ({ "hihat", "ohat", "chat", "openhat", "closedhat" }) || w.exact ({ "hat", "hh" });
    if ((kickWord && snareWord) || (hatWord && (kickWord || snareWord)))
        return topLoop;

    // An fx word wins over melodic and vocal words, as in "FX Vocal", but "Kick FX" passes on to
    // the kick rule.
    if (w.exact ({ "fx", "sfx" }) && ! w.any ({ "kick", "clap", "snare", "hihat" }))
        return fx;

    // Melodic words keep an instrument name such as "Bass Perc" out of the
    // percussion rule below.
    const bool melodic = w.any ({ "synth", "chord", "piano", "organ", "pluck", "arpeggio", "rhodes", "melody",
                                  "melodic", "keyboard", "guitar", "riff", "vocal", "vox", "bassline", "subbass" })
                         || w.exact ({ "bass", "stab", "lead", "pad", "arp", "voc" });

    if (w.any ({ "toploop", "drumloop", "fullloop", "beatloop", "breakbeat", "drumbreak", "drumgroove" }))
        return topLoop;
    // Matched as whole words: under any(), "break" would also catch "breakdown".
    if (w.exact ({ "break", "tops", "toploops" }))
        return topLoop;
    // The word loop is not enough by itself: "Drum Loop" ends here, while "Kick Loop" carries on
    // and becomes a kick.
    if (namesLoop && w.exact ({ "top", "full", "drum", "beat" }))
        return topLoop;

    if (w.any ({ "kick", "kik", "kck", "bassdrum", "bombo", "bumbo" }))
        return kick;
    if (w.exact ({ "bd", "kd" }))
        return kick;
    // Catches the two-word form "Bass Drum", which must be settled before the bass rule sees
    // "bass".
    if (w.any ({ "bass" }) && w.exact ({ "drum" }))
        return kick;

    if (w.any ({ "clap", "handclap", "snare", "clp", "snr", "rimshot" }))
        return clap;
    if (w.exact ({ "sd" }))
        return clap;

    if (w.any ({ "hihat", "ohat", "chat", "openhat", "closedhat" }))
        return hiHat;
    if (w.exact ({ "hat", "hh", "ohh", "chh" }))
        return hiHat;

    if (! melodic)
    {
        if (w.any ({ "perc", "percussion", "conga", "bongo", "shaker", "clave", "tamb", "tambourine", "cowbell",
                     "cymbal", "crash", "guiro", "cabasa", "agogo", "triangle", "timbale", "maraca", "woodblock",
                     "cajon", "djembe", "darbuka", "tabla", "castanet", "whistle", "claves", "vibraslap",
                     "handdrum" }))
            return perc;
        if (w.exact ({ "rim", "tom", "ride", "snap", "click", "bell", "clack", "shak", "tick", "stick", "block" }))
            return perc;
    }

    if (w.any ({ "vocal", "vox", "voice", "acapella", "acappella", "spoken", "chant", "choir", "choral", "singing",
                 "speech", "phrase" }))
        return vocal;
    if (w.exact ({ "voc", "adlib", "shout", "hey", "yeah", "rap", "sing", "talk" }))
        return vocal;

    if (w.any ({ "subbass", "bassline", "reese" }))
        return bass;
    if (w.exact ({ "bass", "sub", "808", "bs", "lowend" }))
        return bass;

    if (w.any ({ "synth", "chord", "piano", "organ", "pluck", "arpeggio", "rhodes", "melody", "melodic", "keyboard",
                 "guitar", "wurli", "epiano", "riff" }))
        return synth;
    if (w.exact ({ "stab", "lead", "pad", "key", "arp", "string", "keys", "brass", "horn", "flute", "gtr", "hook" }))
        return synth;

    if (w.any ({ "riser", "impact", "sweep", "transition", "downlifter", "uplifter", "lifter", "whoosh", "atmos",
                 "atmosphere", "texture", "foley", "glitch", "stutter", "vinyl", "crackle", "ambience", "ambient",
                 "drone", "cinematic", "explosion", "buildup" }))
        return fx;
    if (w.exact ({ "fx", "sfx", "effect", "noise", "reverse", "boom", "laser", "zap", "build" }))
        return fx;

    // Bare "oh" / "ch" are too short to trust before everything else has failed.
    if (w.exact ({ "oh", "ch" }))
        return hiHat;

    return unidentified;
}
} // namespace

bool Words::any (Keys keys) const
{
    for (const auto& word : list)
        for (auto key : keys)
            if (matches (word, key))
                return true;

    return false;
}

// Leaves out the prefix rule of any(), so a key such as "ride" does not catch "rider".
bool Words::exact (Keys keys) const
{
    for (const auto& word : list)
        for (auto key : keys)
            if (isKeyOrPlural (word, key))
                return true;

    return false;
}

Words words (std::string_view name)
{
    Words result;
    std::string current;

    const auto flush = [&]
    {
        // Skipping empty words makes runs of separators harmless: "kick__01" gives just two words.
        if (! current.empty())
        {
            result.list.push_back (current);
            current.clear();
        }
    };

    for (size_t i = 0; i < name.size(); ++i)
    {
        const char c = name[i];

        if (! isLetterOrDigit (c))
        {
            flush();
            continue;
        }

        // A word in progress means that the previous byte exists and was a letter or digit, so
        // name[i - 1] is valid here.
        if (! current.empty())
        {
            const char p = name[i - 1];
            const bool hasNext = i + 1 < name.size();
            const char n = hasNext ? name[i + 1] : '\0';

            // An upper-to-lower step is no boundary, which keeps "Kick" whole. In "BPMKick" the
            // cut falls before the K, because a capital precedes it and a lower-case letter
            // follows.
            const bool boundary = (isLower (p) && isUpper (c))
                                  || (isUpper (p) && isUpper (c) && hasNext && isLower (n))
                                  || (isDigit (p) && isLetter (c))
                                  || (isLetter (p) && isDigit (c));
            if (boundary)
                flush();
        }

        current.push_back (toLower (c));
    }

    // The last word has no separator after it to push it into the list.
    flush();
    return result;
}

// The length cap is tight: "kickdrum" is exactly four bytes longer than "kick" and matches, but
// "kickdrums" is one byte too long.
bool matches (std::string_view word, std::string_view key)
{
    if (isKeyOrPlural (word, key))
        return true;

    // Longer keys also catch compounds such as "kickdrum", but not words that
    // merely start with a short key ("kik" must not match "kiker").
    return key.size() >= 4
           && word.size() >= key.size()
           && word.size() <= key.size() + 4
           && word.substr (0, key.size()) == key;
}

int classify (std::string_view name)
{
    return classifyWords (words (name));
}

int refine (std::string_view name, int category)
{
    using namespace SampleCategory;

    const auto w = words (name);

    switch (category)
    {
        case clap:
            // A clap word keeps the parent category, so "Clap Snare" stays a clap while "Snare 01"
            // becomes a snare.
            if ((w.any ({ "snare", "snr", "rimshot" }) || w.exact ({ "sd" })) && ! w.any ({ "clap", "clp" }))
                return snare;
            break;

        case hiHat:
            // Both spellings are needed: "OpenHat" is split into open and hat, while "openhat"
            // stays one word.
            if (w.any ({ "openhat", "ohat" }) || w.exact ({ "ohh", "oh", "open" }))
                return openHat;
            break;

        case perc:
            if (w.any ({ "shaker", "maraca", "cabasa" }) || w.exact ({ "shak" }))
                return shaker;
            break;

        case bass:
            if (w.any ({ "subbass" }) || w.exact ({ "sub", "808" }))
                return sub808;
            break;

        case synth:
            if (w.any ({ "chord" }) || w.exact ({ "pad", "pads" }))
                return padChord;
            break;

        case fx:
            if (w.any ({ "riser", "impact", "sweep", "downlifter", "uplifter", "lifter", "whoosh", "transition" }))
                return riserImpact;
            break;

        default:
            break;
    }

    return category;
}

// "TopLoop" splits into top and loop and is caught by the exact test; "toploop" stays whole and
// needs the first one. The word top suffices, so "Top Kick" passes too.
bool saysTopLoop (std::string_view name)
{
    const auto w = words (name);
    return w.any ({ "toploop" }) || w.exact ({ "top", "tops" });
}

// The name nearest the file decides. For "Kicks/01.wav" the stem says nothing and the folder gives
// kick; a stem that names a category is never overruled by its folders.
int classifySample (const juce::File& file)
{
    const int byStem = classify (utf8 (file.getFileNameWithoutExtension()));
    if (byStem >= 0)
        return byStem;

    // The parent folder and up to five further ancestors: seven names in all.
    auto folder = file.getParentDirectory();
    for (int depth = 0; depth < 6; ++depth)
    {
        const int byFolder = classify (utf8 (folder.getFileName()));
        if (byFolder >= 0)
            return byFolder;

        const auto parent = folder.getParentDirectory();
        // A folder that is its own parent is the root, and going on would only test the same name
        // again.
        if (parent == folder)
            break;

        folder = parent;
    }

    return SampleCategory::unidentified;
}

bool isNamedTopLoop (const juce::File& file)
{
    const auto folder = file.getParentDirectory();
    // The spaces keep the last word of one name from merging with the first of the next.
    const auto text = file.getFileNameWithoutExtension() + " " + folder.getFileName() + " "
                      + folder.getParentDirectory().getFileName();
    return saysTopLoop (utf8 (text));
}
} // namespace QuorvelName

juce::String qvelPadded (const juce::String& text)
{
    static const juce::String separators ("_-.[](){}+&,;");
    // Characters are replaced by position, so the string of spaces must be as long as the
    // separator list.
    const auto replaced = text.toLowerCase().replaceCharacters (separators,
                                                                juce::String::repeatedString (" ", separators.length()));
    return " " + replaced + " ";
}

// The spaces around the short tokens keep "hit" from being found in "white". The longer phrases
// have none, so "oneshots" is caught as well.
bool qvelHasOneShotToken (const juce::String& padded)
{
    for (auto token : { "one shot", "oneshot", "one hit", " shot ", " shots ", " hit ", " hits " })
        if (padded.contains (token))
            return true;

    return false;
}

namespace
{
// -1: the name says loop, 1: it says one-shot, 0: it says neither.
int oneShotVerdict (const juce::String& name)
{
    const auto padded = qvelPadded (name);

    // Loop words are tested first and therefore win within one name. "loop" may stand inside a
    // longer word, but "lp" needs its spaces or "help" would match.
    if (padded.contains ("loop") || padded.contains (" lp "))
        return -1;

    return qvelHasOneShotToken (padded) ? 1 : 0;
}
} // namespace

bool pathSaysOneShot (const juce::File& file)
{
    // Either verdict ends the search; only 0 passes the question on to the folders. With "Drum
    // Loops/One Shots/kick.wav" the nearer folder answers true and "Drum Loops" is not consulted.
    if (const int verdict = oneShotVerdict (file.getFileNameWithoutExtension()); verdict != 0)
        return verdict > 0;

    auto folder = file.getParentDirectory();
    for (int depth = 0; depth < 8; ++depth)
    {
        // The root and very short paths ("/", "C:\") say nothing about a pack.
        if (folder.getFullPathName().length() <= 3)
            return false;

        if (const int verdict = oneShotVerdict (folder.getFileName()); verdict != 0)
            return verdict > 0;

        folder = folder.getParentDirectory();
    }

    return false;
}
