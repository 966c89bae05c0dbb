#pragma once

// Whole-file writes that never leave a half-written file behind and never replace
// what is not a file. Every file the product writes goes through here, under the
// rule of WriteTarget.h: a missing or regular target gets the new text in a
// temporary sibling that is renamed over it only when it was written completely
// (a reader sees either the old file or the new one); a character device or named
// pipe is written in place; a link's file is written, never the link; a folder,
// block device or socket is refused.
//
// Threads: any thread but the audio thread. Two writers of the same target may
// run at once; each uses its own temporary file and the last rename wins.

#include <juce_core/juce_core.h>

#include <cstddef>
#include <functional>

namespace QuorvelFiles
{
/** Creates the target's folder when needed and writes size bytes to it by the
    rule above. False, with the target untouched, no temporary file left and the
    reason in `failure` when given, when any step fails. */
bool replaceWithBytes (const juce::File& target, const void* data, size_t size,
                       juce::String* failure = nullptr) noexcept;

/** Like replaceWithBytes for content made by a writer: `write` fills a stream (and
    may seek in it). The target is replaced only when `write` returned true and
    every byte, the flush included, reached the disk. An exception from `write`
    counts as a failure. A device or pipe gets the content from memory once
    `write` has finished, since neither can seek. */
bool replaceWithStream (const juce::File& target, const std::function<bool (juce::OutputStream&)>& write,
                        juce::String* failure = nullptr) noexcept;

/** Appends the bytes to the end of the target by the same rule (a log): a
    regular file larger than `restartAbove` bytes is emptied first, a missing one
    is created, a device or pipe is written only when that needs no waiting.
    False when nothing could be appended. */
bool appendBytes (const juce::File& target, const void* data, size_t size, juce::int64 restartAbove) noexcept;
} // namespace QuorvelFiles
