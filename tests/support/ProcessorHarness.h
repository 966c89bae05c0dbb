#pragma once

// Helpers for tests that build a processor: read the newest log lines, wait for
// a condition with a deadline, and look at the published snapshot.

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

/** A copy of the newest published snapshot, taken under the lane lock. */
QuorvelAudioProcessor::RenderState publishedSnapshot (QuorvelAudioProcessor& processor);
} // namespace lumbrant::test
