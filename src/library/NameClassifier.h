#pragma once

// Sample categories from file and folder names, and the top-loop and one-shot
// name tests.
//
// Threads: pure text work. No file is opened, no lock is taken and nothing is
// cached, so every function may run on any thread at the same time as the others
// (the indexing threads, the generation worker, the message thread).
//
// The QuorvelName functions work on byte strings: callers pass the UTF-8 form of
// a framework string. Letters and digits are the ASCII ones, tested explicitly so
// that a host's locale cannot change a result; every other byte (including each
// byte of a multi-byte UTF-8 character) separates words.

#include <juce_core/juce_core.h>

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace QuorvelName
{
/** A short fixed list of lower-case ASCII keys, given at the call. */
using Keys = std::initializer_list<std::string_view>;

/** The ordered lower-case words of one name. */
struct Words
{
    std::vector<std::string> list;

    /** Some word matches some key by `matches` (whole word, plural, or prefix for
        keys of four bytes or more). */
    bool any (Keys keys) const;

    /** Some word equals some key, that key + "s" or that key + "es". */
    bool exact (Keys keys) const;

    bool empty() const noexcept { return list.empty(); }
};

/** Splits a name into lower-case words at separators, at lower-to-upper case
    changes, before the last capital of a capital run followed by a lower-case
    letter, and between letters and digits: "HiHatOpen" -> hi, hat, open;
    "BPMKick" -> bpm, kick; "808Kick" -> 808, kick; "hat_02" -> hat, 02. */
Words words (std::string_view name);

/** The word is the key, its plural ("s" or "es"), or - for keys of four bytes or
    more - begins with the key and is at most four bytes longer. */
bool matches (std::string_view word, std::string_view key);

/** Category 0..9 a name says, or -1 when it says none. */
int classify (std::string_view name);

/** A sub-code 10..15 when the name refines the category to one, else the
    category unchanged. */
int refine (std::string_view name, int category);

/** The name holds the word "toploop" (or a near form) or the word top or tops. */
bool saysTopLoop (std::string_view name);

/** Category 0..9 of a sample file from its stem, then its parent folder's name,
    then up to five further ancestors (seven names in all); -1 when none says
    anything or the walk reaches the root first. */
int classifySample (const juce::File& file);

/** The file's stem, its folder's name and its folder's parent's name together
    say top loop. */
bool isNamedTopLoop (const juce::File& file);
} // namespace QuorvelName

/** Lower-cased text with each of "_-.[](){}+&,;" replaced by a space and one space
    added at each end, so that tokens can be tested as whole words. */
juce::String qvelPadded (const juce::String& text);

/** A padded text holds "one shot", "oneshot", "one hit", " shot ", " shots ",
    " hit " or " hits ". */
bool qvelHasOneShotToken (const juce::String& padded);

/** The file's names say one-shot: the stem, then up to eight folders upwards,
    where the nearest name that says loop or one-shot decides (loop words win
    within one name). The walk ends with false at a path of three characters or
    fewer. */
bool pathSaysOneShot (const juce::File& file);
