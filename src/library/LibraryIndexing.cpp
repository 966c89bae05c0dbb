// Indexing one pack: the walk over its files, cache hits, analysis jobs on
// short-lived threads and the batched hand-over into the library.
//
// Threads: indexLibraryFolder runs on the library worker (or on the caller of
// addLibraryFolder). Its analysis threads share only their Job with it and are
// joined before each job's call returns, so none outlives the indexing call (a
// close waits at most for the file each thread is analysing). Locks: `laneLock`
// for the known-path test and the flush, `indexCacheMutex` for one lookup or the
// store of a job's results; never both, never while a file is read.

#include "processor/PluginProcessor.h"

#include "library/LibraryListing.h"
#include "library/LibraryThreads.h"
#include "library/LoopTest.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace
{
constexpr size_t analysisBatch = 48;   // new files per analysis job
constexpr size_t flushBatch = 256;     // finished entries per hand-over into the library
constexpr int maxAnalysisThreads = 4;
constexpr int savePeriod = 400;        // analysed files between two saves of the cache
constexpr double slowFileMs = 1500.0;

/** One analysis result. Written only by the thread that took the item; read by
    the indexing call once `done` is set and every thread has been joined. */
struct JobItem
{
    juce::File file;
    bool isLoop = false;
    int category = -1;
    double elapsedMs = 0.0;
    std::atomic<bool> done { false };
};

/** One analysis job, shared by its threads and the indexing call. */
struct Job
{
    explicit Job (size_t count) : items (count) {}

    std::vector<JobItem> items;
    std::atomic<int> next { 0 };
    std::atomic<int> active { 0 };
    std::atomic<bool> abandoned { false };

    // The last thread to finish wakes the waiting indexing call at once, so a
    // finished job never waits out the rest of a poll interval.
    std::mutex mutex;
    std::condition_variable finished;

    void threadDone()
    {
        const std::lock_guard<std::mutex> lock (mutex);
        if (active.fetch_sub (1) == 1)
            finished.notify_all();
    }
};

/** Analyses one item; false when the job was abandoned meanwhile (the item is
    then left not done). */
bool analyseItem (juce::AudioFormatManager& manager, const Job& job, JobItem& item)
{
    const double t0 = juce::Time::getMillisecondCounterHiRes();
    item.isLoop = QuorvelLoopTest::isLoopFile (manager, item.file);
    if (job.abandoned.load())
        return false;

    item.category = QuorvelAudioProcessor::categoriseFileWith (manager, item.file, item.isLoop);
    item.elapsedMs = juce::Time::getMillisecondCounterHiRes() - t0;
    item.done.store (true);
    return true;
}

/** Takes items from the job until none is left (true) or until `stopped` says
    so before an item or the job is abandoned during one (false). The stop test
    comes after the take, so a stop raised during the last item does not undo
    a job that finished. */
template <typename Stopped>
bool analyseItems (Job& job, Stopped&& stopped)
{
    // Its own readers: no decoder is shared between threads.
    juce::AudioFormatManager manager;
    QuorvelLibraryListing::registerIndexFormats (manager);

    for (;;)
    {
        const int i = job.next.fetch_add (1);
        if (i >= (int) job.items.size())
            return true;
        if (stopped() || ! analyseItem (manager, job, job.items[(size_t) i]))
            return false;
    }
}

void analysisThread (const std::shared_ptr<Job>& job)
{
    analyseItems (*job, [&job] { return job->abandoned.load(); });
    job->threadDone();
}

/** The threads of one job. Leaving the scope, however it is left, stops them at
    their next item and joins them. */
struct JobThreads
{
    explicit JobThreads (std::shared_ptr<Job> j) : job (std::move (j)) {}
    ~JobThreads() { stopAndJoin(); }

    void stopAndJoin()
    {
        job->abandoned.store (true);
        for (auto& t : threads)
            if (t.joinable())
                t.join();
    }

    std::shared_ptr<Job> job;
    std::vector<std::thread> threads;
};

struct WaitingFile
{
    juce::File file;
    juce::int64 size = 0;
    juce::int64 modified = 0; // ms since 1970
    std::string key;          // full path, UTF-8
};

struct Finished
{
    QuorvelAudioProcessor::LibraryEntry entry;
    std::string key;
};

/** The state of one indexing call. */
struct PackIndexing
{
    QuorvelAudioProcessor& p;
    int pack;
    std::vector<WaitingFile> waiting;
    std::vector<Finished> hitBatch;
    int added = 0;
    int newSinceSave = 0;

    void flush()
    {
        if (hitBatch.empty())
            return;

        {
            const juce::ScopedLock lock (p.laneLock);
            for (auto& finished : hitBatch)
            {
                if (p.removedPacks.count (finished.entry.pack) > 0)
                    continue;
                if (p.knownLibraryPaths.insert (finished.key).second)
                {
                    p.libraryFiles.push_back (std::move (finished.entry));
                    ++added;
                }
            }
        }
        hitBatch.clear();
        p.libraryChangeCount.fetch_add (1);
    }

    void runJob()
    {
        if (waiting.empty())
            return;

        auto job = std::make_shared<Job> (waiting.size());
        for (size_t i = 0; i < waiting.size(); ++i)
            job->items[i].file = waiting[i].file;

        const int wanted = std::clamp ((int) waiting.size(), 1, maxAnalysisThreads);
        job->active.store (wanted);

        bool abandoned = false;
        {
            JobThreads group (job);
            group.threads.resize ((size_t) wanted);

            // Count what really started: a refused thread must not be waited for.
            int started = 0;
            while (started < wanted && QuorvelLibraryThreads::start (group.threads[(size_t) started],
                                                                     [job] { analysisThread (job); }))
                ++started;
            if (started < wanted)
                job->active.fetch_sub (wanted - started);

            if (p.analysisJobObserver)
                p.analysisJobObserver ((int) waiting.size(), started);

            p.libraryWorkerStage.store ("waiting for analysis threads");

            if (started == 0)
                abandoned = ! analyseHere (*job);
            else
                abandoned = ! waitForThreads (*job);

            if (abandoned)
            {
                group.stopAndJoin();
                p.appendLog ("ABANDON analysis job");
                waiting.clear();
                return; // whatever the threads finished is dropped
            }
        }

        collect (*job);
    }

    /** Looks at the job at least every 15 ms, so that a close is noticed at
        once; false when a stop or a close came before the threads ended. */
    bool waitForThreads (Job& job)
    {
        std::unique_lock<std::mutex> lock (job.mutex);
        for (;;)
        {
            if (job.active.load() == 0)
                return true;
            if (p.libraryStop.load() || p.closing.load())
                return false;
            job.finished.wait_for (lock, std::chrono::milliseconds (15));
        }
    }

    /** No analysis thread could be started: the calling thread does the work,
        still stopping at a stop or a close. */
    bool analyseHere (Job& job)
    {
        return analyseItems (job, [this] { return p.libraryStop.load() || p.closing.load(); });
    }

    void collect (Job& job)
    {
        {
            const std::lock_guard<std::mutex> lock (p.indexCacheMutex);
            for (size_t i = 0; i < job.items.size(); ++i)
            {
                const auto& item = job.items[i];
                if (item.done.load())
                    p.indexCache[waiting[i].key] = { waiting[i].size, waiting[i].modified, item.category, item.isLoop };
            }
        }

        for (const auto& item : job.items)
            if (item.done.load() && item.elapsedMs > slowFileMs)
                p.appendLog ("SLOW FILE " + juce::String ((juce::int64) item.elapsedMs) + " ms  "
                             + item.file.getFullPathName());

        int analysed = 0;
        for (size_t i = 0; i < job.items.size(); ++i)
        {
            const auto& item = job.items[i];
            if (! item.done.load())
                continue;

            hitBatch.push_back ({ { item.file, item.category, pack, item.isLoop }, std::move (waiting[i].key) });
            ++analysed;
        }
        newSinceSave += analysed;
        p.analysedFileCount.fetch_add (analysed);

        waiting.clear();
        flush();

        if (newSinceSave >= savePeriod && ! p.libraryStop.load())
        {
            p.saveIndexCache();
            newSinceSave = 0;
        }
    }
};
} // namespace

int QuorvelAudioProcessor::indexLibraryFolder (int pack, const juce::File& folder)
{
    if (! folder.isDirectory())
        return 0;

    bool stopped = false;
    std::vector<juce::File> skipped;
    const auto files = QuorvelLibraryListing::listPack (folder, libraryStop, stopped, &skipped);
    for (const auto& file : skipped)
        appendLog ("SKIP (not a regular file): " + file.getFullPathName());
    if (stopped)
        return 0;

    libraryWorkerStage.store ("loading index cache");
    loadIndexCacheIfNeeded();
    libraryWorkerStage.store ("analysing files");

    PackIndexing run { *this, pack, {}, {}, 0, 0 };

    for (const auto& file : files)
    {
        // A close raises `closing` just before `libraryStop`: either ends the walk,
        // so that a close abandons one analysis job, not two.
        if (libraryStop.load() || closing.load())
            break;

        libraryWorkerStage.store ("checking library paths");
        auto key = file.getFullPathName().toStdString();
        {
            const juce::ScopedLock lock (laneLock);
            if (knownLibraryPaths.count (key) > 0)
                continue; // already in the library, from this pack or another
        }

        libraryWorkerStage.store ("reading file info");
        const auto size = file.getSize();
        const auto modified = file.getLastModificationTime().toMilliseconds();

        bool hit = false;
        IndexCacheEntry cached;
        {
            const std::lock_guard<std::mutex> lock (indexCacheMutex);
            const auto found = indexCache.find (key);
            if (found != indexCache.end() && found->second.size == size && found->second.modifiedMs == modified)
            {
                hit = true;
                cached = found->second;
            }
        }

        if (hit)
        {
            run.hitBatch.push_back ({ { file, cached.category, pack, cached.isLoop }, std::move (key) });
            if (run.hitBatch.size() >= flushBatch)
                run.flush();
        }
        else
        {
            run.waiting.push_back ({ file, size, modified, std::move (key) });
            if (run.waiting.size() >= analysisBatch)
                run.runJob();
        }
    }

    libraryWorkerStage.store ("final chunk");
    run.runJob();
    libraryWorkerStage.store ("final flush");
    run.flush();
    libraryWorkerStage.store ("saving cache");
    if (run.newSinceSave > 0 && ! libraryStop.load() && ! closing.load())
        saveIndexCache();

    return run.added;
}
