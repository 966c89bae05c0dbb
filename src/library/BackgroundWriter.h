#pragma once

// QuorvelBackgroundWriter: writes texts to a file on a thread of its own so that
// the caller never waits on the disk. At most one write runs at a time; a text
// handed over while another is being written waits in a single slot, where a
// newer text replaces it, so the newest text is always the last one written.
//
// Threads: submit and waitUntilIdle from any thread. The writer thread touches
// only this object and the target file. The destructor waits for the text being
// written and the one waiting, then joins the thread: the owner (the processor)
// never leaves a writer running behind it.

#include <juce_core/juce_core.h>

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

class QuorvelBackgroundWriter
{
public:
    QuorvelBackgroundWriter() = default;
    ~QuorvelBackgroundWriter();

    /** Replaces target with text in the background, by the rule of every writer
        (FileReplace.h: a temporary file renamed over a regular one, a device or
        pipe written in place, a link's file replaced). When no thread can be
        started the text is written on the calling thread. */
    void submit (const juce::File& target, std::string text);

    /** Blocks until nothing is waiting or being written. */
    void waitUntilIdle();

private:
    void run();

    std::mutex mutex;
    std::condition_variable idle;
    bool running = false;     // a writer thread owns the slot
    bool hasPending = false;
    juce::File pendingTarget;
    std::string pendingText;
    std::thread thread;

    JUCE_DECLARE_NON_COPYABLE (QuorvelBackgroundWriter)
};
