// The processor's index cache: loaded once from "library_index.txt" at the first
// indexing, saved in the background as it grows. Instances share the file, so a
// save merges: under the file's lock it unites the entries on disk with this
// instance's (the entry of the newer file state wins, none is erased) and
// writes the union. `indexCacheMutex` guards `indexCache` and
// `indexCacheLoaded`; no other lock is taken while it is held, and it is never
// held while waiting for the file's lock or reading or writing the file.

#include "processor/PluginProcessor.h"

#include "analysis/RegularFile.h"
#include "library/FileLock.h"
#include "library/FileReplace.h"

#include <string_view>

namespace
{
/** Adds the entries of the cache file to cache. False only when the file holds
    something that is no cache; a missing or empty file adds nothing. */
bool readCacheFile (const juce::File& file, QuorvelIndexCache::Map& cache)
{
    // Only a regular file is read: opening a named pipe would wait for a writer.
    juce::MemoryBlock data;
    if (! QuorvelFiles::isRegularFile (file) || ! file.loadFileAsData (data) || data.getSize() == 0)
        return true;
    // A foreign or older file is ignored whole; bad lines are skipped one by one.
    return QuorvelIndexCache::parse (std::string_view (static_cast<const char*> (data.getData()), data.getSize()),
                                     cache);
}
} // namespace

void QuorvelAudioProcessor::loadIndexCacheIfNeeded()
{
    try
    {
        const std::lock_guard<std::mutex> lock (indexCacheMutex);
        if (indexCacheLoaded)
            return;
        indexCacheLoaded = true; // also when there is no file, or it cannot be read

        readCacheFile (libraryIndexFile(), indexCache);
    }
    catch (...)
    {
        // Too large to hold: every file is analysed again and the next save
        // writes a current cache.
    }
}

void QuorvelAudioProcessor::saveIndexCache()
{
    indexCacheSaveCount.fetch_add (1);

    // The writer keeps one save waiting, so the last save is never lost; the merge
    // reads the cache when it runs, so a waiting save writes every entry found by
    // then. The index worker never waits on the disk or another instance's lock.
    indexCacheWriter.submit ([this] { writeIndexCacheMerged(); });
}

void QuorvelAudioProcessor::writeIndexCacheMerged()
{
    try
    {
        const auto file = libraryIndexFile();
        const QuorvelFileLock fileLock (QuorvelFileLock::besideFile (file), sharedFileLockWaitMs);
        if (! fileLock.isHeld())
        {
            appendLog ("index cache not saved: " + fileLock.failure() + "; it is saved with the next change");
            return;
        }

        // What other instances analysed since this one read the file joins this
        // cache, so the file keeps it and this instance needs not analyse it again.
        QuorvelIndexCache::Map onDisk;
        if (! readCacheFile (file, onDisk))
            appendLog ("index cache unreadable (not \"" + juce::String (std::string (QuorvelIndexCache::header))
                       + "\"): written anew from this instance's entries");

        std::string text;
        size_t taken = 0;
        {
            const std::lock_guard<std::mutex> lock (indexCacheMutex);
            taken = QuorvelIndexCache::merge (indexCache, onDisk);
            text = QuorvelIndexCache::format (indexCache);
        }
        onDisk.clear();

        juce::String failure;
        if (! QuorvelFiles::replaceWithBytes (file, text.data(), text.size(), &failure))
        {
            appendLog ("index cache not saved: " + failure + "; it is saved with the next change");
            return;
        }
        if (taken > 0)
            appendLog ("index cache merged: kept " + juce::String ((juce::int64) taken)
                       + " entries other instances analysed");
    }
    catch (...)
    {
        // Out of memory while merging or formatting: the next save tries again.
    }
}
