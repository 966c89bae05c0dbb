// The library list file "library.xml" in the data folder: read once when the
// processor is built, then merged into on every save. Every instance of the
// plug-in, in this host or another, shares the file; a save therefore writes
// only this instance's own changes (`libraryListChanges`) into the list as the
// file holds it at that moment, under the file's lock, so no instance's packs or
// removals are lost to another's older list.
//
// Threads: saveGlobalLibrary from any thread but the audio thread, never under
// `laneLock`; the merge runs on `libraryListWriter`'s thread, takes `laneLock`
// only to take the changes and copy the pack list, and waits for the file's lock
// holding nothing else. restoreGlobalLibrary runs once, from the constructor.

#include "processor/PluginProcessor.h"

#include "analysis/RegularFile.h"
#include "library/DefaultLibraryFolders.h"
#include "library/FileLock.h"
#include "library/FileReplace.h"

namespace
{
using QuorvelLibraryList::List;

const char* const libraryListName = "library.xml";
const char* const unreadableCopyName = "library.xml.unreadable";

juce::File libraryListFile()
{
    return QuorvelAudioProcessor::dataFolder().getChildFile (libraryListName);
}

/** The file's bytes, or nothing when there is no regular file to read (a named
    pipe would block the open; a device or folder holds no list). */
std::optional<juce::MemoryBlock> listBytes (const juce::File& file)
{
    juce::MemoryBlock bytes;
    if (! QuorvelFiles::isRegularFile (file) || ! file.loadFileAsData (bytes))
        return std::nullopt;
    return bytes;
}

bool holdsText (const std::optional<juce::MemoryBlock>& bytes)
{
    return bytes.has_value() && bytes->toString().trim().isNotEmpty();
}
} // namespace

void QuorvelAudioProcessor::saveGlobalLibrary()
{
    // The merge may wait for another instance's lock: never on the caller's
    // thread, which may be the host's message thread.
    libraryListWriter.submit ([this] { writeLibraryListMerged(); });
}

bool QuorvelAudioProcessor::hasUnsavedLibraryListChanges() const
{
    const juce::ScopedLock lock (laneLock);
    return ! libraryListChanges.empty();
}

void QuorvelAudioProcessor::writeLibraryListMerged()
{
    QuorvelLibraryList::Changes changes;
    const auto leaveForLater = [this, &changes] (const juce::String& why)
    {
        {
            const juce::ScopedLock lock (laneLock);
            QuorvelLibraryList::putBack (libraryListChanges, changes);
        }
        appendLog ("library list not saved: " + why + "; it is saved with the next change");
    };

    try
    {
        List own;
        {
            const juce::ScopedLock lock (laneLock);
            changes.swap (libraryListChanges);
            for (size_t i = 0; i < libraryFolders.size(); ++i)
                if (removedPacks.count ((int) i) == 0)
                    own.packs.add (libraryFolders[i].getFullPathName());
            own.removed = removedPackPaths;
        }

        const auto file = libraryListFile();
        const QuorvelFileLock fileLock (QuorvelFileLock::besideFile (file), sharedFileLockWaitMs);
        if (! fileLock.isHeld())
        {
            leaveForLater (fileLock.failure());
            return;
        }

        // Without a readable list on disk, this instance's own list is all there is
        // to keep. An unreadable one is kept aside first, not lost.
        auto list = own;
        if (const auto bytes = listBytes (file); holdsText (bytes))
        {
            if (auto onDisk = QuorvelLibraryList::parse (bytes->toString()))
            {
                list = std::move (*onDisk);
            }
            else
            {
                const auto copy = file.getSiblingFile (unreadableCopyName);
                juce::String failure;
                if (! QuorvelFiles::replaceWithBytes (copy, bytes->getData(), bytes->getSize(), &failure))
                {
                    leaveForLater ("it is unreadable and cannot be kept aside (" + failure + ")");
                    return;
                }
                appendLog ("library list unreadable: kept as " + copy.getFileName()
                           + " and written anew from this instance's packs");
            }
        }

        QuorvelLibraryList::apply (list, changes);
        const auto merged = QuorvelLibraryList::format (list);
        juce::String failure;
        if (! QuorvelFiles::replaceWithBytes (file, merged.toRawUTF8(), merged.getNumBytesAsUTF8(), &failure))
        {
            leaveForLater (failure);
            return;
        }

        if (const int others = QuorvelLibraryList::countOthers (list, own); others > 0)
            appendLog ("library list merged: kept " + juce::String (others) + " entries other instances wrote");
    }
    catch (...)
    {
        leaveForLater ("out of memory");
    }
}

void QuorvelAudioProcessor::restoreGlobalLibrary()
{
    int packsFound = 0;

    try
    {
        const auto file = libraryListFile();
        const auto bytes = listBytes (file);
        const auto list = holdsText (bytes) ? QuorvelLibraryList::parse (bytes->toString()) : std::nullopt;
        if (holdsText (bytes) && ! list.has_value())
            appendLog ("library list unreadable: " + file.getFullPathName() + " is no list of packs");

        if (list.has_value())
        {
            {
                const juce::ScopedLock lock (laneLock);
                for (const auto& path : list->removed)
                    removedPackPaths.addIfNotAlreadyThere (path);
            }

            for (const auto& path : list->packs)
            {
                const auto folder = packFolderFromPath (path);
                if (folder == juce::File())
                    continue;
                if (! folder.isDirectory())
                {
                    keepOfflinePack (folder);
                    continue;
                }

                addLibraryFolderAsync (folder, false);
                ++packsFound;
            }
        }
    }
    catch (...)
    {
        // An unreadable list counts as an empty one.
    }

    {
        // The file's own packs are no change of this instance: only what it adds
        // or removes from here on is merged into the file.
        const juce::ScopedLock lock (laneLock);
        libraryListChanges.clear();
    }

    if (packsFound > 0)
        return;

    const auto fallback = QuorvelDefaultLibrary::firstUsable();
    if (fallback != juce::File())
        addLibraryFolderAsync (fallback, false);
}
