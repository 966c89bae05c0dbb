#pragma once

// A small synthesised sample pack for trying lumbrant-render without a library:
// kick, clap, hi-hat, two percussion loops, a bass loop in A minor and a synth
// loop, each two bars at 124 bpm, named so that the library places them
// ("Demo Bass Loop 124bpm.wav").
//
// Threads: any thread; it only synthesises and writes files.

#include <juce_core/juce_core.h>

namespace lumbrant::render
{
/** Tempo of every demo loop, beats per minute. */
constexpr double demoPackBpm = 124.0;

/** The demo pack's folder in the data folder: $HOME/.config/Quorvel/Demo Pack. */
juce::File demoPackFolder();

/** Writes (or rewrites) the demo pack's files into folder, creating it.
    Returns an error text, empty on success. */
juce::String writeDemoPack (const juce::File& folder);
} // namespace lumbrant::render
