// Several processors sharing one HOME, as instances in one host do: what each
// registers, removes, re-adds, restores from a state or indexes must survive
// the others' saves of "library.xml" and "library_index.txt".

#include "library/IndexCache.h"
#include "support/LibraryFixtures.h"
#include "support/ProcessorHarness.h"
#include "support/StateFixtures.h"
#include "support/TempHome.h"
#include "support/Watchdog.h"

#include <gtest/gtest.h>

#include <iostream>
#include <memory>
#include <set>
#include <thread>

namespace
{
using lumbrant::test::indexCacheOnDisk;
using lumbrant::test::ScopedTempHome;

// Applies to one instance at a time, since allIdle waits for them in turn.
constexpr int idleTimeoutMs = 120000;

enum class Act
{
    add,     // the user adds the folder and the list is saved, as the pack dialog does
    remove,  // the user removes the pack
    restore, // the host restores a state whose packs are the folders
};

struct Step
{
    // Index into the case's processors, so it must be below Case::instances. Within a round each
    // instance appears once, which keeps two threads off the same processor.
    int instance;
    Act act;
    std::vector<char> packs; // pack names 'A'..'F'
};

/** The steps of one round run at once, each instance on its own thread. */
using Round = std::vector<Step>;

struct Case
{
    const char* what;
    int instances;
    std::vector<char> listedAtStart; // "library.xml" before the instances start
    std::vector<Round> rounds;
    std::set<char> listed;           // PACK elements afterwards
    std::set<char> removed;          // REMOVED elements afterwards
    // Compares the list's bytes from before the last round with those at the end, so a row that
    // sets it needs at least one round.
    bool lastRoundWritesNothing = false;
};

struct Library
{
    std::set<juce::String> packs, removed;
};

// A missing or unparsable file gives two empty sets, the same as a list without packs.
Library listOnDisk()
{
    Library library;
    if (const auto root = juce::XmlDocument::parse (lumbrant::test::dataFolder().getChildFile ("library.xml")))
    {
        for (auto* pack : root->getChildWithTagNameIterator ("PACK"))
            library.packs.insert (pack->getStringAttribute ("path"));
        for (auto* removed : root->getChildWithTagNameIterator ("REMOVED"))
            library.removed.insert (removed->getStringAttribute ("path"));
    }
    return library;
}

// The lane lock covers only the search. The index is therefore good only until the processor's
// folders change, and -1 means that the folder is not among them.
int packIndex (QuorvelAudioProcessor& p, const juce::File& folder)
{
    const juce::ScopedLock lock (p.getLaneLock());
    for (size_t i = 0; i < p.libraryFolders.size(); ++i)
        if (p.libraryFolders[i] == folder)
            return (int) i;
    return -1;
}

/** A state whose PACK elements name the folders, as a session saved elsewhere. */
juce::MemoryBlock stateNaming (QuorvelAudioProcessor& p, const std::vector<juce::File>& folders)
{
    // Starts from a state p itself saved, so that everything but the packs is what a real session
    // holds.
    auto document = lumbrant::test::stateDocument (lumbrant::test::savedState (p));
    // Looks up the first PACK afresh after each removal instead of iterating over children that
    // are being deleted.
    while (auto* pack = document->getChildByName ("PACK"))
        document->removeChildElement (pack, true);
    for (const auto& folder : folders)
        document->createNewChildElement ("PACK")->setAttribute ("path", folder.getFullPathName());
    return lumbrant::test::stateBlock (*document);
}

struct Home
{
    // First member, so it is in place before the packs are written below it and is destroyed after
    // the maps.
    ScopedTempHome home;
    std::map<char, juce::File> folders;
    std::map<char, int> sizes;

    Home()
    {
        // Distinct sizes, so a count tells which packs a library holds.
        int size = 23;
        // Gives A 23 files, B 29, C 35, D 41, E 47 and F 53.
        for (char name = 'A'; name <= 'F'; ++name, size += 6)
        {
            folders[name] = home.folder().getChildFile (juce::String ("Pack ") + name);
            lumbrant::test::writeTinyPack (folders[name], size);
            sizes[name] = size;
        }
    }

    // The names must lie in 'A' to 'F': the constructor has entered those, while operator[] would
    // add an empty File for another one.
    std::vector<juce::File> foldersOf (const std::vector<char>& names)
    {
        std::vector<juce::File> result;
        for (char name : names)
            result.push_back (folders[name]);
        return result;
    }

    std::set<juce::String> pathsOf (const std::set<char>& names)
    {
        std::set<juce::String> paths;
        for (char name : names)
            paths.insert (folders[name].getFullPathName());
        return paths;
    }

    // Has to run before the first processor is built, because the instances take the starting list
    // from disk. ASSERT_TRUE requires a void function, and a failure leaves only this function,
    // not the test that called it.
    void writeList (const std::vector<char>& names)
    {
        juce::XmlElement root ("QUORVEL_GLOBAL_LIBRARY");
        for (char name : names)
            root.createNewChildElement ("PACK")->setAttribute ("path", folders[name].getFullPathName());
        ASSERT_TRUE (lumbrant::test::dataFolder().createDirectory());
        ASSERT_TRUE (lumbrant::test::dataFolder().getChildFile ("library.xml").replaceWithText (root.toString()));
    }

    // Runs on the step's own thread and returns without waiting for background work; the test
    // calls allIdle once every thread of the round has been joined.
    void run (QuorvelAudioProcessor& p, const Step& step)
    {
        const auto chosen = foldersOf (step.packs);
        switch (step.act)
        {
            case Act::add:
                for (const auto& folder : chosen)
                    p.addLibraryFolderAsync (folder, true);
                // One save after all folders of the step. The other two acts ask for no save, so
                // their effect on the list has to come from the processor's own handling of the
                // removal or the restore.
                p.saveGlobalLibrary();
                break;
            case Act::remove:
                // The index is looked up again for each folder, as a removal can move the packs
                // behind it. The folder must be listed in this instance at that moment.
                for (const auto& folder : chosen)
                    p.removeLibraryPack (packIndex (p, folder));
                break;
            case Act::restore:
                lumbrant::test::restoreState (p, stateNaming (p, chosen));
                break;
        }
    }
};

bool allIdle (std::vector<std::unique_ptr<QuorvelAudioProcessor>>& instances)
{
    bool idle = true;
    // The wait stands left of the &&, so the remaining instances are still waited for after one
    // has timed out.
    for (auto& p : instances)
        idle = lumbrant::test::waitForLibraryIdle (*p, idleTimeoutMs) && idle;
    return idle;
}
} // namespace

// Each row gets its own home. Its instances start from the same list, go through the rounds and
// are destroyed; then the list and the cache are read from disk, and a new processor shows whether
// a later session would find the same library without analysing it again.
TEST (SharedLibraryStress, InstancesInOneHomeKeepEachOthersPacksAndIndexEntries)
{
    // Bounds the whole table, while idleTimeoutMs bounds a single wait.
    const lumbrant::test::Watchdog watchdog (std::chrono::seconds (400), "the shared library table");
    using R = Round;
    // Steps inside one R run at once, separate R entries one after another, so a row with several
    // rounds gives an instance an older list than the one on disk. In the row where both remove A,
    // instance 1 still lacks A when it adds C; its save must keep the A that instance 0 has put
    // back, which leaves A, B and C. In the first restore row the state names A and E: E is new
    // and gets listed, A was removed and stays so, which leaves B and E.
    const Case cases[] = {
        { "add A, then add B in another instance", 2, {},
          { R { { 0, Act::add, { 'A' } } }, R { { 1, Act::add, { 'B' } } } }, { 'A', 'B' }, {} },
        { "four instances add four folders at once", 4, {},
          { R { { 0, Act::add, { 'A' } }, { 1, Act::add, { 'B' } }, { 2, Act::add, { 'C' } }, { 3, Act::add, { 'D' } } } },
          { 'A', 'B', 'C', 'D' }, {} },
        { "remove A in one instance, add C in the other", 2, { 'A', 'B' },
          { R { { 0, Act::remove, { 'A' } } }, R { { 1, Act::add, { 'C' } } } }, { 'B', 'C' }, { 'A' } },
        { "remove and add at once in four instances", 4, { 'A', 'B' },
          { R { { 0, Act::remove, { 'A' } }, { 1, Act::add, { 'C' } }, { 2, Act::remove, { 'B' } }, { 3, Act::add, { 'D' } } } },
          { 'C', 'D' }, { 'A', 'B' } },
        { "remove A, the other instance adds C, re-add A", 2, { 'A', 'B' },
          { R { { 0, Act::remove, { 'A' } } }, R { { 1, Act::add, { 'C' } } }, R { { 0, Act::add, { 'A' } } } },
          { 'A', 'B', 'C' }, {} },
        { "both remove A, one re-adds it, the other's older list keeps the re-add", 2, { 'A', 'B' },
          { R { { 0, Act::remove, { 'A' } } }, R { { 1, Act::remove, { 'A' } } }, R { { 0, Act::add, { 'A' } } },
            R { { 1, Act::add, { 'C' } } } },
          { 'A', 'B', 'C' }, {} },
        { "a restore adds the state's new packs and brings no removed one back", 2, { 'A', 'B' },
          { R { { 0, Act::remove, { 'A' } } }, R { { 1, Act::restore, { 'A', 'E' } } } }, { 'B', 'E' }, { 'A' } },
        { "restores in every instance of a reopened session that add nothing write nothing", 4, { 'A', 'B' },
          { R { { 0, Act::add, { 'C' } } },
            R { { 1, Act::restore, { 'A', 'B' } }, { 2, Act::restore, { 'B' } }, { 3, Act::restore, { 'A' } } } },
          { 'A', 'B', 'C' }, {}, true },
        { "four instances index four different packs at once", 4, {},
          { R { { 0, Act::add, { 'C' } }, { 1, Act::add, { 'D' } }, { 2, Act::add, { 'E' } }, { 3, Act::add, { 'F' } } } },
          { 'C', 'D', 'E', 'F' }, {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        Home home;
        if (! c.listedAtStart.empty())
            home.writeList (c.listedAtStart);

        // Packs that some instance has indexed. A removed pack stays in this set, because its
        // cache entries are expected to outlive its place in the list.
        std::set<char> indexed (c.listedAtStart.begin(), c.listedAtStart.end());
        juce::MemoryBlock before;
        {
            std::vector<std::unique_ptr<QuorvelAudioProcessor>> instances;
            for (int i = 0; i < c.instances; ++i)
                instances.push_back (std::make_unique<QuorvelAudioProcessor>());
            // Start-up has to be over before the first round, or a step could meet an instance
            // that has not taken in the starting list yet.
            ASSERT_TRUE (allIdle (instances));

            for (const auto& round : c.rounds)
            {
                // Overwritten in every round, so after the loop it holds the list as it was before
                // the last one.
                before = lumbrant::test::fileBytes (lumbrant::test::dataFolder().getChildFile ("library.xml"));
                std::vector<std::thread> threads;
                for (const auto& step : round)
                {
                    if (step.act != Act::remove)
                        indexed.insert (step.packs.begin(), step.packs.end());
                    // The home and the processors are captured by reference, which holds because
                    // the threads are joined before either goes away.
                    threads.emplace_back ([&home, &instances, step] { home.run (*instances[(size_t) step.instance], step); });
                }
                // Joined before the assertion below can leave the test: destroying a std::thread
                // that is still joinable terminates the program.
                for (auto& t : threads)
                    t.join();
                ASSERT_TRUE (allIdle (instances));
            }
        }

        const auto list = listOnDisk();
        // Both counts only feed the figures line. The set comparisons below decide, and they also
        // catch a pack that nobody expected.
        int packsKept = 0, removedBack = 0;
        for (const auto& path : home.pathsOf (c.listed))
            packsKept += list.packs.count (path) > 0 ? 1 : 0;
        for (const auto& path : home.pathsOf (c.removed))
            removedBack += list.packs.count (path) > 0 ? 1 : 0;
        EXPECT_EQ (list.packs, home.pathsOf (c.listed));
        EXPECT_EQ (list.removed, home.pathsOf (c.removed));
        if (c.lastRoundWritesNothing)
            EXPECT_TRUE (lumbrant::test::fileBytes (lumbrant::test::dataFolder().getChildFile ("library.xml")) == before);

        // Every file an instance analysed stays in the cache.
        const auto cache = indexCacheOnDisk();
        int entries = 0, entriesKept = 0;
        for (char name : indexed)
            for (const auto& file : home.folders[name].findChildFiles (juce::File::findFiles, false, "*.wav"))
            {
                ++entries;
                entriesKept += cache.count (file.getFullPathName().toStdString()) > 0 ? 1 : 0;
            }
        EXPECT_EQ (entriesKept, entries);

        // A fresh instance finds every listed pack with all its files, every one from the cache.
        QuorvelAudioProcessor fresh;
        ASSERT_TRUE (lumbrant::test::waitForLibraryIdle (fresh, idleTimeoutMs));
        // When A was removed and C added to A and B, the packs B and C remain: 29 + 35 = 64 files.
        int files = 0;
        for (char name : c.listed)
            files += home.sizes[name];
        EXPECT_EQ (fresh.getLibraryFileCount(), files);
        std::cout << "[ figures  ] " << c.what << ": packs kept " << packsKept << " of " << c.listed.size()
                  << ", removed packs listed again " << removedBack << ", index entries kept " << entriesKept << " of "
                  << entries << ", a fresh instance found " << fresh.getLibraryFileCount() << " of " << files
                  << " files and analysed " << fresh.analysedFileCount.load() << " again" << std::endl;
        // Having an entry in the cache is not enough; the new instance must also accept it as
        // current for the file.
        EXPECT_EQ (fresh.analysedFileCount.load(), 0) << "files analysed again";
    }
}
