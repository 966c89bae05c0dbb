#pragma once

#include <juce_core/juce_core.h>

#include <vector>

namespace lumbrant::render
{
/** A setting the groove job changes while it plays, `seconds` after the first bar. */
struct TimedChange
{
    enum class Kind
    {
        tempo, // the host's tempo: `value` beats per minute
        key,   // the target key of every lane: keyRoot (C = 0) and keyMinor
        swing  // the swing: `value` 0..1
    };
    Kind kind = Kind::tempo;
    double seconds = 0.0;
    double value = 0.0;
    int keyRoot = 0;
    bool keyMinor = false;
};

/** The command line of lumbrant-render. */
struct Options
{
    juce::String vst3Bundle;          // --vst3: host the built module
    juce::StringArray libraries;      // --library (repeatable): in-process groove job
    double bpm = 120.0;
    double seconds = 4.0;
    int bars = 8;
    juce::String key;                 // --key "A min"
    int keyRoot = -1;                 // pitch class of --key, C = 0; -1 without --key
    bool keyMinor = false;
    std::vector<TimedChange> changes; // --tempo-at, --key-at, --swing-at (repeatable), in the order given
    juce::File out;
    double sampleRate = 44100.0;
    int blockSize = 512;
};

/** Reads a key name: a note letter A..G (either case), an optional "#" or "b",
    then "maj", "major", "min" or "minor" (any case) after a space, as in
    "A min", "C# maj" or "Bb minor". False for anything else. */
bool parseKeyName (const juce::String& text, int& root, bool& minor);

/** Parses argv; returns an error text (empty on success). */
juce::String parseOptions (const juce::StringArray& args, Options& options);

juce::String usage();
} // namespace lumbrant::render
