// The processor's index cache: loaded once from "library_index.txt" at the first
// indexing, saved in the background as it grows. `indexCacheMutex` guards
// `indexCache` and `indexCacheLoaded`; no other lock is taken while it is held.

#include "processor/PluginProcessor.h"

#include "analysis/RegularFile.h"

#include <string_view>

void QuorvelAudioProcessor::loadIndexCacheIfNeeded()
{
    try
    {
        const std::lock_guard<std::mutex> lock (indexCacheMutex);
        if (indexCacheLoaded)
            return;
        indexCacheLoaded = true; // also when there is no file, or it cannot be read

        // Only a regular file is read: opening a named pipe would wait for a writer.
        const auto file = libraryIndexFile();
        if (! QuorvelFiles::isRegularFile (file))
            return;

        juce::MemoryBlock data;
        if (! file.loadFileAsData (data))
            return;

        // A foreign or older file is ignored whole; bad lines are skipped one by one.
        QuorvelIndexCache::parse (std::string_view (static_cast<const char*> (data.getData()), data.getSize()),
                                  indexCache);
    }
    catch (...)
    {
        // Too large to hold: every file is analysed again and the next save
        // writes a current cache.
    }
}

void QuorvelAudioProcessor::saveIndexCache()
{
    try
    {
        std::string text;
        {
            const std::lock_guard<std::mutex> lock (indexCacheMutex);
            text = QuorvelIndexCache::format (indexCache);
        }
        indexCacheSaveCount.fetch_add (1);

        // The writer keeps only the newest text waiting, so the last save is never lost.
        indexCacheWriter.submit (libraryIndexFile(), std::move (text));
    }
    catch (...)
    {
        // Out of memory while formatting: the next save tries again.
    }
}
