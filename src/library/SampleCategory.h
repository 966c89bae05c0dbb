#pragma once

// The sample category codes the whole system shares, their report names and the
// map from a sub-code to its parent category.
//
// Threads: constants and pure functions; any thread may call them at any time.
// Nothing here holds state or takes a lock.
//
// A category is a signed integer: 0..9 are categories, 10..15 are sub-codes that
// each refine one parent category, and -1 means unidentified. A library file
// stores a category or a sub-code; a lane stores a category and a separate
// sub-code (0 when it has none).

namespace SampleCategory
{
constexpr int unidentified = -1;

constexpr int kick = 0;
constexpr int clap = 1;
constexpr int hiHat = 2;
constexpr int perc = 3;
/** The second percussion lane's category: no classification yields it, the
    lane draws from percussion files. */
constexpr int perc2 = 4;
constexpr int bass = 5;
constexpr int synth = 6;
constexpr int vocal = 7;
constexpr int fx = 8;
constexpr int topLoop = 9;

constexpr int snare = 10;       // parent clap
constexpr int openHat = 11;     // parent hi-hat
constexpr int shaker = 12;      // parent perc
constexpr int sub808 = 13;      // parent bass
constexpr int padChord = 14;    // parent synth
constexpr int riserImpact = 15; // parent fx

constexpr int firstSubCode = 10;
constexpr int lastSubCode = 15;

constexpr bool isCategory (int code) noexcept { return code >= kick && code <= topLoop; }
constexpr bool isSubCode (int code) noexcept { return code >= firstSubCode && code <= lastSubCode; }
/** Bass, synth and vocal: the categories that carry a key and follow the target key. */
constexpr bool isMelodic (int code) noexcept { return code >= bass && code <= vocal; }
/** Clap, hi-hat, perc, perc 2 and top loop: the categories whose loop renders are
    measured on the clicks of their hits, and warped again when they miss the grid. */
constexpr bool isPercussive (int code) noexcept { return (code >= clap && code <= perc2) || code == topLoop; }

/** The name the library report prints for a code 0..15 ("KICK" .. "RISER / IMPACT");
    an empty text for any other code. */
const char* name (int code) noexcept;
} // namespace SampleCategory

/** Parent category of a sub-code (10->1, 11->2, 12->3, 13->5, 14->6, 15->8); any
    other code is returned unchanged, so a category is its own parent. */
constexpr int subCategoryBase (int code) noexcept
{
    switch (code)
    {
        case SampleCategory::snare:       return SampleCategory::clap;
        case SampleCategory::openHat:     return SampleCategory::hiHat;
        case SampleCategory::shaker:      return SampleCategory::perc;
        case SampleCategory::sub808:      return SampleCategory::bass;
        case SampleCategory::padChord:    return SampleCategory::synth;
        case SampleCategory::riserImpact: return SampleCategory::fx;
        default:                          return code;
    }
}
