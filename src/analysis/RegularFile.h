#pragma once

// The one check made before a file named from outside is opened: a path from a
// pack, a saved state, a groove file or a file dialog. Opening a named pipe
// blocks until some other program writes to it, and a device or socket is no
// sample or document either, so only regular files are opened.
//
// Threads: any thread but the audio thread (it asks the file system). No lock,
// no state.

#include <juce_core/juce_core.h>

namespace QuorvelFiles
{
/** True when the path, with every link followed, names an existing regular
    file: not a folder, named pipe, socket or device, and not a broken link.
    Opening such a file never waits for another program. */
bool isRegularFile (const juce::File& file);
} // namespace QuorvelFiles
