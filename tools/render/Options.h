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
    juce::File out;
    double sampleRate = 44100.0;
    int blockSize = 512;
};

/** Parses argv; returns an error text (empty on success). */
juce::String parseOptions (const juce::StringArray& args, Options& options);

juce::String usage();
} // namespace lumbrant::render
