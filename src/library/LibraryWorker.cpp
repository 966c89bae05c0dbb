// The library worker's job loop: one pack at a time, front of the queue first.
// Runs on `libraryThread` only; it waits on `libraryMutex`/`libraryWake` and
// takes `laneLock` only to count the library after each pack.

#include "processor/PluginProcessor.h"

void QuorvelAudioProcessor::serveLibraryJobs()
{
    for (;;)
    {
        PackJob job;
        {
            std::unique_lock<std::mutex> lock (libraryMutex);
            libraryWorkerStage.store ("waiting for work");
            libraryWake.wait (lock, [this] { return libraryStop.load() || ! libraryJobs.empty(); });
            if (libraryStop.load())
                return;

            job = std::move (libraryJobs.front());
            libraryJobs.pop_front();
        }

        libraryWorkerStage.store ("indexing a pack");
        appendLog ("index start pack=" + juce::String (job.pack) + "  " + job.folder.getFullPathName());

        int added = 0;
        try
        {
            added = indexLibraryFolder (job.pack, job.folder);
        }
        catch (...)
        {
            // Out of memory in a huge pack: the pack stays as far as it got, and
            // the worker lives on for the next one.
            appendLog ("index failed pack=" + juce::String (job.pack));
        }

        int total = 0;
        {
            const juce::ScopedLock lock (laneLock);
            total = (int) libraryFiles.size();
        }
        appendLog ("index done pack=" + juce::String (job.pack) + " newFiles=" + juce::String (added)
                   + " total=" + juce::String (total));

        const int previous = pendingLibraryJobs.fetch_sub (1);
        libraryChangeCount.fetch_add (1);
        if (previous <= 1 && ! libraryStop.load())
            writeLibraryReport();
    }
}
