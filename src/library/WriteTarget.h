#pragma once

// What stands at a path that a writer is about to fill, and the write in place
// for the targets that must never be replaced.
//
// The rule every writer of the product follows (saves, exports, the library
// list, the index cache, the log, the tools' outputs):
//   - nothing there, or a regular file: a new file is written beside it and
//     renamed over it once complete (FileReplace.h);
//   - a character device (such as a null device) or a named pipe: written in
//     place, with no temporary file and no rename, so the device stays a device
//     and the pipe's reader gets the bytes;
//   - a symbolic link: the rule applies to the file at the end of the link chain;
//     the link itself stays as it is;
//   - anything else (a folder, a block device, a socket): refused with a reason.
//
// Threads: any thread but the audio thread (both ask the file system and may
// wait for a pipe's reader). No lock, no state.

#include <juce_core/juce_core.h>

#include <cstddef>

namespace QuorvelFiles
{
struct WriteTarget
{
    enum class Kind
    {
        absent,   // nothing at the path: the writer creates a file there
        regular,  // a regular file: replaced whole
        inPlace,  // a character device or a named pipe: written in place
        refused   // a folder, block device, socket or a link chain that does not end
    };

    Kind kind = Kind::refused;
    juce::File file;      // the path at the end of the link chain (the target itself when it is no link)
    juce::String reason;  // for refused: why, as in "/x is a folder, not a file"
};

/** Follows the target's link chain (a relative link is read from its own folder)
    and says what stands at its end. */
WriteTarget writeTargetOf (const juce::File& target);

/** How long a write in place waits for a named pipe: for a program to open its
    reading end, and for the reader to take more bytes once the pipe is full. A
    device never makes it wait. */
struct PipePatience
{
    int readerMs = 2000;
    int stallMs = 5000;
};

/** Writes the bytes into a character device or named pipe that stands at `file`,
    from its start, without creating or renaming anything. False, with the reason
    in `failure` when given, when it cannot be opened (a pipe nobody reads within
    the patience), when fewer bytes than asked were taken, or when the path no
    longer names a device or pipe. A reader that closes the pipe early is a
    failure, never a signal that ends the process. */
bool writeInPlace (const juce::File& file, const void* data, size_t size, PipePatience patience,
                   juce::String* failure) noexcept;
} // namespace QuorvelFiles
