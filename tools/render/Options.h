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
    juce::File out;
    juce::File stateIn;               // --state-in: restore a saved state before the run
    juce::File grooveLoad;            // --groove-load: load a groove file before the run
    juce::File stateOut;              // --state-out: save the state after the run
    juce::File grooveSave;            // --groove-save: save a groove file after the run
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
