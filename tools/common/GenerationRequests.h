#pragma once

// Posting a generation request from outside the editor (lumbrant-render's
// steps, the tests, the benchmarks) and waiting for it the way a user waits
// between clicks.
//
// Threads: any thread but the audio thread and the generation worker; it posts
// through the processor's public request call and polls its atomics.

#include "processor/PluginProcessor.h"

namespace lumbrant::generation
{
/** Posts `code` (-1 generate all, 0..8 one lane, -3 undo, -4 redo) and waits
    until the worker has served it and, with `settle`, until the prefetch that
    follows has finished too. False when timeoutMs passes first. */
bool requestAndWait (QuorvelAudioProcessor& processor, int code, bool settle, int timeoutMs);

/** True when no loop waits for a re-render for the tempo, key and swing in force. */
bool loopsSettled (QuorvelAudioProcessor& processor);
} // namespace lumbrant::generation
