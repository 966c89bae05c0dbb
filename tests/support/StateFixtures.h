#pragma once

// Saved states for the state, groove-file and end-to-end tests and the
// benchmark: blocks and their documents, a session worth saving (samples on
// lanes, waveform edits, effects, equaliser, pattern, pump, mixer and globals),
// and the checks every restore must pass whatever the state held.
//
// Threads: plain functions; the processor calls take its locks as a host's
// state calls do. Any test thread.

#include "processor/PluginProcessor.h"

#include <memory>
#include <vector>

namespace lumbrant::test
{
/** The processor's state, as the host saves it. */
juce::MemoryBlock savedState (QuorvelAudioProcessor& processor);

/** A block's XML text as the container holds it (bytes 8 .. 8 + L). */
juce::String stateText (const juce::MemoryBlock& block);

/** A block's document, parsed by the framework; null when it is none. */
std::unique_ptr<juce::XmlElement> stateDocument (const juce::MemoryBlock& block);

/** The framework's own packing of a document into a block. */
juce::MemoryBlock stateBlock (const juce::XmlElement& document);

/** A file's bytes; empty when it cannot be read. */
juce::MemoryBlock fileBytes (const juce::File& file);

/** Hands the block to the processor as the host does. */
void restoreState (QuorvelAudioProcessor& processor, const juce::MemoryBlock& block);

/** The sample files a session plays, written into a folder. */
struct SessionFiles
{
    juce::File kickLoop, bassLoop, clapShot, percShot;
};
SessionFiles writeSessionFiles (const juce::File& folder);

/** Loads the files onto lanes 0 (kick loop), 5 (bass loop), 1 (clap one-shot) and
    3 (perc one-shot) at 124 bpm, then changes what a user would: one-shot edits
    with a logged clip, cuts, effects of every kind, equaliser bands, the
    transient shaper, the pump, steps, mixer settings, a target key, row order,
    swing, step count, master gain and groove style. */
void buildEditedSession (QuorvelAudioProcessor& processor, const SessionFiles& files);

/** What a restore must always leave, whatever the block held: every lane value
    in its range and every list in its shape. Empty when all holds, else the
    first problem found. */
juce::String inconsistency (QuorvelAudioProcessor& processor);
} // namespace lumbrant::test
