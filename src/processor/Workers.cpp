#include "processor/PluginProcessor.h"

// The two worker threads. Each runs its loop until its stop flag rises; the
// destructor raises the flags under the workers' own mutexes, wakes both and
// joins them, so no thread of ours outlives the processor.

namespace
{
/** Marks a flag when the scope is left, however it is left. */
struct FinishedMark
{
    std::atomic<bool>& flag;
    ~FinishedMark() { flag.store (true); }
};
} // namespace

void QuorvelAudioProcessor::libraryWorkerLoop()
{
    const FinishedMark finished { libraryFinished };
    const QuorvelAbort::ScopedJob job (&closing, gParallelCap);

    if (hooks.libraryBody)
    {
        hooks.libraryBody (*this);
        return;
    }

    serveLibraryJobs();
}

// generationWorkerLoop lives with the rest of generation, in library/GenerationWorker.cpp.
