#pragma once

// QuorvelFileLock: an exclusive advisory lock (flock) on a lock file, held for
// the object's lifetime. Every instance of the plug-in, in this process or in
// another host's, that saves a shared file of the data folder ("library.xml",
// "library_index.txt") takes the lock beside it around its read and its write,
// so that a merge never reads a file another instance is about to replace.
// flock belongs to the open file, not to the process, so two instances in one
// host exclude each other as two hosts do.
//
// Threads: any thread but the audio thread; a lock may wait up to its limit, so
// only background writers take one. The lock file is created when missing and
// never deleted (deleting it would let two holders lock two different files).

#include <juce_core/juce_core.h>

class QuorvelFileLock
{
public:
    /** Tries to take the lock on lockFile, creating it and its folder when
        missing, until waitMs has passed (0: one attempt). */
    QuorvelFileLock (const juce::File& lockFile, int waitMs);
    ~QuorvelFileLock();

    bool isHeld() const noexcept { return held; }

    /** Why the lock was not taken: busy past the limit, or the lock file could
        not be made or opened (empty while held, or when even the reason could
        not be made). */
    const juce::String& failure() const noexcept { return why; }

    /** The lock file that guards target: its sibling "<name>.lock". */
    static juce::File besideFile (const juce::File& target);

private:
    int descriptor = -1;
    bool held = false;
    juce::String why;

    JUCE_DECLARE_NON_COPYABLE (QuorvelFileLock)
};
