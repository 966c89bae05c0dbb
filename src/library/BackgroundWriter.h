#pragma once

// QuorvelBackgroundWriter: runs file saves on a thread of its own so that the
// caller never waits on the disk, nor on another instance's lock of a shared
// file. At most one save runs at a time; a save handed over while another runs
// waits in a single slot, where a newer save replaces it, so the newest save is
// always the last one run.
//
// Threads: submit and waitUntilIdle from any thread. The writer thread touches
// only this object and what the save itself touches. The destructor waits for
// the save running and the one waiting, then joins the thread: the owner (the
// processor) never leaves a writer running behind it. An owner whose saves read
// its own members waits until idle before those members go.

#include <juce_core/juce_core.h>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

class QuorvelBackgroundWriter
{
public:
    QuorvelBackgroundWriter() = default;
    ~QuorvelBackgroundWriter();

    /** Runs save in the background. When no thread can be started it runs on the
        calling thread. An exception from save is swallowed: a save that failed
        is run again by the next one. */
    void submit (std::function<void()> save);

    /** Blocks until nothing is waiting or running. */
    void waitUntilIdle();

private:
    void run();

    std::mutex mutex;
    std::condition_variable idle;
    bool running = false;           // a writer thread owns the slot
    std::function<void()> pending;  // empty: nothing waits
    std::thread thread;

    JUCE_DECLARE_NON_COPYABLE (QuorvelBackgroundWriter)
};
