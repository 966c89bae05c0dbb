#pragma once

// Opens a folder, file or web address in the user's desktop application with
// `xdg-open`, started directly with one argument: no shell ever sees the text,
// so quotes, spaces and "$(...)" in a path are just characters of that path.
// The framework's own openers go through /bin/sh, so the editor uses this for
// every open, reveal and address instead.
//
// Each started xdg-open is kept until it exits and is then reaped, so no zombie
// process is left in the host. One background thread, started with the first
// open and stopped when the module unloads, watches the children; it sleeps
// while none is running.
//
// Threads: open() and pendingCount() from any thread but the audio thread.

#include <juce_core/juce_core.h>

namespace QuorvelDesktopOpen
{
/** Starts `xdg-open target` (found through PATH, standard streams closed).
    False when the target is empty or the program could not be started. */
bool open (const juce::String& target);

/** Started programs that have not been seen to exit yet. */
int pendingCount();
} // namespace QuorvelDesktopOpen
