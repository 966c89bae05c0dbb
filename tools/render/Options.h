#pragma once

#include <juce_core/juce_core.h>

namespace lumbrant::render
{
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
    juce::StringArray steps;          // --steps: generate[:lane], undo, redo, flip:lane, in order
    juce::File out;
    double sampleRate = 44100.0;
    int blockSize = 512;
};

/** Reads a key name: a note letter A..G (either case), an optional "#" or "b",
    then "maj", "major", "min" or "minor" (any case) after a space, as in
    "A min", "C# maj" or "Bb minor". False for anything else. */
bool parseKeyName (const juce::String& text, int& root, bool& minor);

/** One step of --steps: "generate" (every lane), "generate:N", "undo", "redo" or
    "flip:N" with a lane N of 0..8. False for anything else. */
bool parseStep (const juce::String& text, juce::String& action, int& lane);

/** Parses argv; returns an error text (empty on success). */
juce::String parseOptions (const juce::StringArray& args, Options& options);

juce::String usage();
} // namespace lumbrant::render
