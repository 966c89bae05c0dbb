#pragma once

// Whole-file replacement that never leaves a half-written file behind: the text
// goes to a temporary sibling first and is renamed over the target only when it
// was written completely. A reader sees either the old file or the new one.
//
// Threads: any thread. Two writers of the same target may run at once; each
// uses its own temporary file and the last rename wins.

#include <juce_core/juce_core.h>

#include <cstddef>

namespace QuorvelFiles
{
/** Creates the target's folder when needed, writes size bytes to a temporary
    file beside it and renames that over the target. False, with the target
    untouched and no temporary file left, when any step fails. */
bool replaceWithBytes (const juce::File& target, const void* data, size_t size) noexcept;
} // namespace QuorvelFiles
