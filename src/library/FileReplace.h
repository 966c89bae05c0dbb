#pragma once

// Whole-file replacement that never leaves a half-written file behind: the text
// goes to a temporary sibling first and is renamed over the target only when it
// was written completely. A reader sees either the old file or the new one.
//
// Threads: any thread. Two writers of the same target may run at once; each
// uses its own temporary file and the last rename wins.

#include <juce_core/juce_core.h>

#include <cstddef>
#include <functional>

namespace QuorvelFiles
{
/** Creates the target's folder when needed, writes size bytes to a temporary
    file beside it and renames that over the target. False, with the target
    untouched and no temporary file left, when any step fails. */
bool replaceWithBytes (const juce::File& target, const void* data, size_t size) noexcept;

/** Like replaceWithBytes for content too large to hold in memory: `write` fills a
    stream on the temporary file (and may seek in it). The target is replaced only
    when `write` returned true and every byte, the flush included, reached the
    disk. An exception from `write` counts as a failure. */
bool replaceWithStream (const juce::File& target, const std::function<bool (juce::OutputStream&)>& write) noexcept;
} // namespace QuorvelFiles
