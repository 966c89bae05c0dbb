// The pack list, the scope and the queue of pack jobs. Any thread but the audio
// thread, never with `laneLock` held on entry: each operation takes the lane
// lock, releases it, and only then takes `libraryMutex` (the order the library
// worker relies on). Every change to the pack list is noted in
// `libraryListChanges`, under the lane lock, for the next save of "library.xml"
// (LibraryListFile.cpp).

#include "processor/PluginProcessor.h"

#include "library/LibraryListing.h"

#include <algorithm>

namespace
{
using ListChange = QuorvelLibraryList::Change;

// Pack paths reach us from saved states, groove files and "library.xml". A path
// that is (or resolves to) the root or is only a few characters long would turn
// the background walk into a scan of the whole system: such folders are refused.
bool isFitPackPath (const juce::String& path)
{
    return path.startsWithChar ('/') && path.length() > 3;
}

bool isAcceptablePackFolder (const juce::File& folder)
{
    if (! isFitPackPath (folder.getFullPathName()) || folder.getParentDirectory() == folder)
        return false;

    // The folder itself may be a link to the root or to a very short path.
    if (const auto resolved = QuorvelLibraryListing::resolvedPath (folder))
        return isFitPackPath (juce::String (juce::CharPointer_UTF8 (resolved->c_str())));

    return true;
}

juce::String folderPrefix (const juce::File& folder)
{
    return juce::File::addTrailingSeparator (folder.getFullPathName());
}
} // namespace

juce::File QuorvelAudioProcessor::packFolderFromPath (const juce::String& path)
{
    // Only absolute paths: the framework would resolve anything else against the
    // host's working folder, and "~" forms against some user's home.
    if (! isFitPackPath (path))
        return {};

    const juce::File folder (path);
    return isAcceptablePackFolder (folder) ? folder : juce::File();
}

int QuorvelAudioProcessor::registerLibraryFolder (const juce::File& folder)
{
    const juce::ScopedLock lock (laneLock);

    for (size_t i = 0; i < libraryFolders.size(); ++i)
    {
        if (libraryFolders[i] != folder)
            continue;

        // A removed pack becomes active again under its old index.
        return removedPacks.erase ((int) i) > 0 ? (int) i : -1;
    }

    libraryFolders.push_back (folder);
    return (int) libraryFolders.size() - 1;
}

void QuorvelAudioProcessor::addLibraryFolderAsync (const juce::File& folder, bool userAdded)
{
    if (! folder.isDirectory())
        return;

    if (! isAcceptablePackFolder (folder))
    {
        appendLog ("pack refused  " + folder.getFullPathName());
        return;
    }

    int pack = -1;
    {
        const juce::ScopedLock lock (laneLock);
        const auto path = folder.getFullPathName();

        if (removedPackPaths.contains (path))
        {
            // A folder the user removed is never brought back by a restore.
            if (! userAdded)
                return;
            removedPackPaths.removeString (path);
        }

        pack = registerLibraryFolder (folder);

        // A pack kept while its folder was missing is indexed now it is back.
        for (size_t i = 0; pack < 0 && i < libraryFolders.size(); ++i)
            if (libraryFolders[i] == folder && offlinePacks.erase ((int) i) > 0)
                pack = (int) i;

        // The user's choice also stands against a removal in another instance,
        // even of a pack already listed here.
        if (userAdded)
            QuorvelLibraryList::record (libraryListChanges, path, ListChange::addedByUser);
        else if (pack >= 0)
            QuorvelLibraryList::record (libraryListChanges, path, ListChange::added);
    }

    if (pack < 0)
        return;

    {
        const std::lock_guard<std::mutex> lock (libraryMutex);
        if (userAdded)
            libraryJobs.push_front ({ pack, folder });
        else
            libraryJobs.push_back ({ pack, folder });
        pendingLibraryJobs.fetch_add (1);
    }
    libraryWake.notify_one();
}

int QuorvelAudioProcessor::addLibraryFolder (const juce::File& folder)
{
    {
        const juce::ScopedLock lock (laneLock);
        removedPackPaths.removeString (folder.getFullPathName());
    }

    if (! folder.isDirectory() || ! isAcceptablePackFolder (folder))
        return 0;

    const int pack = registerLibraryFolder (folder);
    if (pack < 0)
        return 0;
    {
        const juce::ScopedLock lock (laneLock);
        QuorvelLibraryList::record (libraryListChanges, folder.getFullPathName(), ListChange::addedByUser);
    }
    return indexLibraryFolder (pack, folder);
}

void QuorvelAudioProcessor::prioritiseLibraryPack (int pack)
{
    const std::lock_guard<std::mutex> lock (libraryMutex);
    if (libraryJobs.size() < 2)
        return;

    for (size_t i = 1; i < libraryJobs.size(); ++i)
    {
        if (libraryJobs[i].pack != pack)
            continue;

        auto job = libraryJobs[i];
        libraryJobs.erase (libraryJobs.begin() + (std::ptrdiff_t) i);
        libraryJobs.push_front (std::move (job));
        return;
    }
}

void QuorvelAudioProcessor::removeLibraryPack (int pack)
{
    {
        const juce::ScopedLock lock (laneLock);
        if (pack < 0 || pack >= (int) libraryFolders.size() || removedPacks.count (pack) > 0)
            return;

        removedPacks.insert (pack);
        offlinePacks.erase (pack);
        removedPackPaths.addIfNotAlreadyThere (libraryFolders[(size_t) pack].getFullPathName());
        QuorvelLibraryList::record (libraryListChanges, libraryFolders[(size_t) pack].getFullPathName(),
                                    ListChange::removed);

        // Nested packs: a file of this pack that lies inside another active pack's
        // folder stays in the library as that pack's file (the innermost one),
        // since that pack's own indexing skipped it as already known.
        struct Holder
        {
            int pack;
            juce::String prefix;
        };
        std::vector<Holder> holders;
        for (size_t i = 0; i < libraryFolders.size(); ++i)
            if (removedPacks.count ((int) i) == 0)
                holders.push_back ({ (int) i, folderPrefix (libraryFolders[i]) });

        std::vector<LibraryEntry> kept;
        kept.reserve (libraryFiles.size());
        for (auto& entry : libraryFiles)
        {
            if (entry.pack == pack)
            {
                const auto path = entry.file.getFullPathName();
                int holder = -1, holderLength = -1;
                for (const auto& h : holders)
                {
                    if (path.startsWith (h.prefix) && h.prefix.length() > holderLength)
                    {
                        holder = h.pack;
                        holderLength = h.prefix.length();
                    }
                }

                if (holder < 0)
                {
                    knownLibraryPaths.erase (path.toStdString());
                    continue;
                }
                entry.pack = holder;
            }
            kept.push_back (std::move (entry));
        }
        libraryFiles.swap (kept);

        libraryScope.erase (pack);
        ++scopeChangeCount;
    }

    {
        const std::lock_guard<std::mutex> lock (libraryMutex);
        for (auto it = libraryJobs.begin(); it != libraryJobs.end();)
        {
            if (it->pack == pack)
            {
                it = libraryJobs.erase (it);
                pendingLibraryJobs.fetch_sub (1);
            }
            else
            {
                ++it;
            }
        }
    }

    libraryChangeCount.fetch_add (1);
    appendLog ("pack removed pack=" + juce::String (pack));
    saveGlobalLibrary();
}

int QuorvelAudioProcessor::getLibraryFileCount() const
{
    const juce::ScopedLock lock (laneLock);
    return (int) libraryFiles.size();
}

juce::StringArray QuorvelAudioProcessor::getLibraryPackNames() const
{
    const juce::ScopedLock lock (laneLock);
    juce::StringArray names;
    for (size_t i = 0; i < libraryFolders.size(); ++i)
        names.add (removedPacks.count ((int) i) > 0 ? juce::String() : libraryFolders[i].getFileName());
    return names;
}

void QuorvelAudioProcessor::setLibraryScopeSet (const std::vector<int>& packs)
{
    std::vector<int> scoped;
    {
        const juce::ScopedLock lock (laneLock);
        libraryScope.clear();
        for (int pack : packs)
            if (pack >= 0 && pack < (int) libraryFolders.size() && removedPacks.count (pack) == 0)
                libraryScope.insert (pack);
        ++scopeChangeCount;
        scoped.assign (libraryScope.begin(), libraryScope.end());
    }

    // Ascending, each to the front: the highest scoped pack is indexed next.
    for (int pack : scoped)
        prioritiseLibraryPack (pack);
}

void QuorvelAudioProcessor::setLibraryScope (int pack)
{
    setLibraryScopeSet (pack < 0 ? std::vector<int>() : std::vector<int> { pack });
}

std::vector<int> QuorvelAudioProcessor::getLibraryScopeSet() const
{
    const juce::ScopedLock lock (laneLock);
    return { libraryScope.begin(), libraryScope.end() };
}

int QuorvelAudioProcessor::getLibraryScope() const
{
    const juce::ScopedLock lock (laneLock);
    return libraryScope.size() == 1 ? *libraryScope.begin() : -1;
}

bool QuorvelAudioProcessor::packHoldsUnderLock (int pack, const LibraryEntry& entry) const
{
    if (entry.pack == pack)
        return true;

    if (pack < 0 || pack >= (int) libraryFolders.size() || removedPacks.count (pack) > 0)
        return false;

    return entry.file.getFullPathName().startsWith (folderPrefix (libraryFolders[(size_t) pack]));
}

bool QuorvelAudioProcessor::isInLibraryScopeUnderLock (const LibraryEntry& entry) const
{
    if (libraryScope.empty())
        return true;

    for (int pack : libraryScope)
        if (packHoldsUnderLock (pack, entry))
            return true;

    return false;
}

void QuorvelAudioProcessor::keepOfflinePack (const juce::File& folder)
{
    {
        const juce::ScopedLock lock (laneLock);
        if (removedPackPaths.contains (folder.getFullPathName()))
            return;
        const int pack = registerLibraryFolder (folder);
        if (pack < 0)
            return;
        offlinePacks.insert (pack);
        QuorvelLibraryList::record (libraryListChanges, folder.getFullPathName(), ListChange::added);
    }
    appendLog ("pack offline (folder missing)  " + folder.getFullPathName());
}
