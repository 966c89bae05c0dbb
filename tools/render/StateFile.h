#pragma once

// Reading a --state-in file: the bytes a host stores with a project for this
// plug-in, checked to be a state of it before anything is restored, for the
// in-process groove job and the hosted module alike.
//
// Threads: any thread; it only reads a file.

#include <juce_core/juce_core.h>

namespace lumbrant::render
{
/** Reads `file` into `state`; an error text (empty on success) when it is
    missing, unreadable, too large or not a LUMBRANT state. */
juce::String readStateFile (const juce::File& file, juce::MemoryBlock& state);
} // namespace lumbrant::render
