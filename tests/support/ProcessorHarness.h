#pragma once

// Helpers for tests that build a processor: read the newest log lines, wait for
// a condition with a deadline, look at the published snapshot and empty the
// prepared-sample cache.

#include "processor/PluginProcessor.h"

#include <functional>

namespace lumbrant::test
{
/** The log file's lines (CR LF split), oldest first. */
juce::StringArray logLines();

/** Deletes the log so a test sees only its own lines. */
void clearLog();

/** Polls `condition` every few milliseconds until it holds or `timeoutMs` passes. */
bool waitFor (const std::function<bool()>& condition, int timeoutMs);

/** Waits until no loop waits for a re-render for the present tempo, swing and
    key (the generation worker re-renders them on its own passes). */
bool waitForLoopRenders (QuorvelAudioProcessor& processor, int timeoutMs);

/** A copy of the newest published snapshot, taken under the lane lock. */
QuorvelAudioProcessor::RenderState publishedSnapshot (QuorvelAudioProcessor& processor);

/** Empties the prepared-sample cache under its mutex, so the next preparation
    decodes and analyses afresh. */
void emptyPreparedCache (QuorvelAudioProcessor& processor);
} // namespace lumbrant::test
