#include "processor/PluginProcessor.h"

// The two worker threads. Each runs its loop until its stop flag rises; the
// destructor raises the flags under the workers' own mutexes, wakes both and
// joins them, so no thread of ours outlives the processor.

namespace
{
/** Raises a flag when the scope is left, however it is left, and wakes whoever
    waits for it. The flag rises under the waiter's mutex, so a waiter that has
    just found it low cannot miss the wake-up. */
struct FinishedMark
{
    std::atomic<bool>& flag;
    std::mutex& mutex;
    std::condition_variable& done;

    ~FinishedMark()
    {
        {
            const std::lock_guard<std::mutex> lock (mutex);
            flag.store (true);
        }
        done.notify_all();
    }
};
} // namespace

void QuorvelAudioProcessor::libraryWorkerLoop()
{
    const FinishedMark finished { libraryFinished, libraryMutex, libraryDone };
    const QuorvelAbort::ScopedJob job (&closing, gParallelCap);

    if (hooks.libraryBody)
    {
        hooks.libraryBody (*this);
        return;
    }

    serveLibraryJobs();
}

// generationWorkerLoop lives with the rest of generation, in library/GenerationWorker.cpp.
