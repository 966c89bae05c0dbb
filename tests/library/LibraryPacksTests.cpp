/*
 * Checks that a processor keeps its packs, its queue of indexing jobs, its scope and the saved
 * library list in step. Most processors here have a worker that takes no job, so the queue can be
 * compared exactly after a call; one runs a real worker to see files indexed. Jobs and scope refer
 * to a pack by its index, which stays reserved after a removal. The tests run in temporary homes,
 * and some start a later processor from the list an earlier one saved.
 */
#include "library/DefaultLibraryFolders.h"
#include "support/LibraryFixtures.h"
#include "support/ProcessorHarness.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
using lumbrant::test::ScopedTempHome;

// Copies the pack numbers of the waiting jobs, front of the queue first. The queue belongs to
// libraryMutex, so the copy is made while that is held and compared after it is released.
std::vector<int> queuedPacks (QuorvelAudioProcessor& p)
{
    const std::lock_guard<std::mutex> lock (p.libraryMutex);
    std::vector<int> packs;
    for (const auto& job : p.libraryJobs)
        packs.push_back (job.pack);
    return packs;
}

// Scope and pack state sit behind the lane lock, unlike the job queue, which has libraryMutex.
int scopeChanges (QuorvelAudioProcessor& p)
{
    const juce::ScopedLock lock (p.getLaneLock());
    return p.scopeChangeCount;
}

/** A processor whose library worker never takes a job, so the queue can be read. */
std::unique_ptr<QuorvelAudioProcessor> queueOnlyProcessor()
{
    // The hooks have to be set before the constructor runs, since construction itself restores the
    // saved packs and queues their jobs.
    QuorvelAudioProcessor::setNextWorkerHooks (lumbrant::test::idleLibraryWorker());
    return std::make_unique<QuorvelAudioProcessor>();
}

// Returns the folders in the order of the names, so that f[i] becomes pack i when they are added
// in that order to an empty library.
std::vector<juce::File> makeFolders (const juce::File& base, std::initializer_list<const char*> names)
{
    std::vector<juce::File> folders;
    for (const auto* name : names)
    {
        folders.push_back (base.getChildFile (name));
        folders.back().createDirectory();
    }
    return folders;
}
} // namespace

TEST (LibraryPacks, RegistersQueuesAndReordersPackJobs)
{
    // Declared ahead of the processor, so the temporary home outlives it: locals are destroyed in
    // reverse order.
    const ScopedTempHome home;
    auto p = queueOnlyProcessor();
    const auto f = makeFolders (home.folder(), { "Drums", "Bass", "Keys", "Vox", "Fresh" });

    for (int i = 0; i < 4; ++i)
        p->addLibraryFolderAsync (f[(size_t) i], false);
    p->addLibraryFolderAsync (f[1], true); // already active: no second job
    // -1 says that the folder is an active pack already and nothing was registered.
    EXPECT_EQ (p->registerLibraryFolder (f[1]), -1);
    EXPECT_EQ (queuedPacks (*p), (std::vector<int> { 0, 1, 2, 3 }));
    EXPECT_EQ (p->pendingLibraryJobs.load(), 4);

    // Scoped packs move to the front in descending order: the highest is next.
    p->setLibraryScopeSet ({ 1, 3 });
    EXPECT_EQ (queuedPacks (*p), (std::vector<int> { 3, 1, 0, 2 }));
    EXPECT_EQ (p->getLibraryScopeSet(), (std::vector<int> { 1, 3 }));
    // One number can't describe two packs, so the single-pack getter gives -1 here, just as it
    // does for an empty scope.
    EXPECT_EQ (p->getLibraryScope(), -1);

    p->prioritiseLibraryPack (3); // already at the front
    p->prioritiseLibraryPack (7); // no such job
    EXPECT_EQ (queuedPacks (*p), (std::vector<int> { 3, 1, 0, 2 }));

    // Removing a queued pack drops its job and its place in the scope.
    const int before = scopeChanges (*p);
    p->removeLibraryPack (2);
    p->removeLibraryPack (2);  // already removed: nothing
    p->removeLibraryPack (-1); // invalid: nothing
    EXPECT_EQ (queuedPacks (*p), (std::vector<int> { 3, 1, 0 }));
    EXPECT_EQ (p->pendingLibraryJobs.load(), 3);
    // Pack 2 was outside the scope { 1, 3 }, yet its removal moves the counter by one. The two
    // calls that remove nothing leave it alone.
    EXPECT_EQ (scopeChanges (*p), before + 1);

    // A new folder never reuses an index.
    p->addLibraryFolderAsync (f[4], false);
    // The removed pack leaves an empty name at index 2, so Fresh becomes pack 4 instead of filling
    // the gap. Indexes held by jobs and by the scope therefore keep their meaning.
    EXPECT_EQ (p->getLibraryPackNames(), juce::StringArray ({ "Drums", "Bass", "", "Vox", "Fresh" }));

    // A restore does not bring a removed folder back; the user does, under its old index, first in line.
    p->addLibraryFolderAsync (f[2], false);
    // The job of Fresh, pack 4, joined at the back; the refused restore of pack 2 added none.
    EXPECT_EQ (queuedPacks (*p), (std::vector<int> { 3, 1, 0, 4 }));
    p->addLibraryFolderAsync (f[2], true);
    EXPECT_EQ (queuedPacks (*p), (std::vector<int> { 2, 3, 1, 0, 4 }));
    EXPECT_EQ (p->getLibraryPackNames()[2], "Keys");
    {
        const juce::ScopedLock lock (p->getLaneLock());
        // The user's add must also clear the path from the removed ones. If it stayed there, a
        // saved list would name the folder as removed and the next start would leave it out.
        EXPECT_FALSE (p->removedPackPaths.contains (f[2].getFullPathName()));
    }

    const auto lines = lumbrant::test::logLines();
    EXPECT_TRUE (lines.joinIntoString ("\n").contains ("  pack removed pack=2"));
}

TEST (LibraryPacks, ScopeKeepsOnlyActivePacks)
{
    const ScopedTempHome home;
    auto p = queueOnlyProcessor();
    for (const auto& folder : makeFolders (home.folder(), { "A", "B", "C", "D", "E" }))
        p->addLibraryFolderAsync (folder, false);
    // Leaves packs 0 to 3 active. Index 4 is still in range but belongs to a removed pack, which
    // the second case needs.
    p->removeLibraryPack (4);

    struct Case
    {
        const char* what;
        std::vector<int> requested;
        std::vector<int> expected;
        int single;
    };
    const Case cases[] = {
        { "out of range and negative packs", { 5, -1, 9 }, {}, -1 },
        { "only removed packs", { 4 }, {}, -1 },
        { "duplicates collapse", { 2, 2, 0 }, { 0, 2 }, -1 },
        { "one pack", { 3 }, { 3 }, 3 },
    };
    for (const auto& c : cases)
    {
        const int before = scopeChanges (*p);
        // Each case replaces the scope set by the one before. The request is cut down to active
        // packs, sorted and freed of duplicates: { 2, 2, 0 } becomes { 0, 2 }. An empty result
        // stands for the whole library, so a request with no active pack widens the scope instead
        // of hiding everything.
        p->setLibraryScopeSet (c.requested);
        EXPECT_EQ (p->getLibraryScopeSet(), c.expected) << c.what;
        EXPECT_EQ (p->getLibraryScope(), c.single) << c.what;
        EXPECT_EQ (scopeChanges (*p), before + 1) << c.what << ": the counter moves even without a change";
    }

    // The single-pack setter works on the same set: -1 empties it and 1 makes it { 1 }.
    p->setLibraryScope (-1);
    EXPECT_TRUE (p->getLibraryScopeSet().empty());
    p->setLibraryScope (1);
    EXPECT_EQ (p->getLibraryScope(), 1);
    p->removeLibraryPack (1); // the only scoped pack: the whole library again
    EXPECT_TRUE (p->getLibraryScopeSet().empty());
}

TEST (LibraryPacks, LibraryListRoundTripsAndKeepsRemovedFoldersOut)
{
    const ScopedTempHome home;
    const auto f = makeFolders (home.folder(), { "Drums", "Bass", "Keys" });
    {
        // The inner block closes this processor before the file is read and before another one
        // starts from it.
        auto p = queueOnlyProcessor();
        for (const auto& folder : f)
            p->addLibraryFolderAsync (folder, true);
        p->removeLibraryPack (1); // saves the list
    }

    const auto listFile = lumbrant::test::dataFolder().getChildFile ("library.xml");
    const auto xml = juce::XmlDocument::parse (listFile);
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "QUORVEL_GLOBAL_LIBRARY");
    // Two PACK elements in pack order, then one REMOVED. The removed path stays in the file so
    // that a later restore can't bring the folder back.
    ASSERT_EQ (xml->getNumChildElements(), 3);
    EXPECT_EQ (xml->getChildElement (0)->getTagName(), "PACK");
    EXPECT_EQ (xml->getChildElement (0)->getStringAttribute ("path"), f[0].getFullPathName());
    EXPECT_EQ (xml->getChildElement (1)->getStringAttribute ("path"), f[2].getFullPathName());
    EXPECT_EQ (xml->getChildElement (2)->getTagName(), "REMOVED");
    EXPECT_EQ (xml->getChildElement (2)->getStringAttribute ("path"), f[1].getFullPathName());

    // A PACK that is also REMOVED is skipped; the others come back in order.
    auto text = listFile.loadFileAsString();
    // The extra PACK goes in ahead of the closing tag, so the file still parses as XML and now
    // names Bass both ways.
    listFile.replaceWithText (text.replace ("</QUORVEL_GLOBAL_LIBRARY>",
                                            "<PACK path=\"" + f[1].getFullPathName() + "\"/></QUORVEL_GLOBAL_LIBRARY>"));
    auto restored = queueOnlyProcessor();
    EXPECT_EQ (restored->getLibraryPackNames(), juce::StringArray ({ "Drums", "Keys" }));
    // Indexes hold within one processor only: Keys was pack 2 in the first one and is pack 1 here,
    // because the removed folder takes no place after a restart.
    EXPECT_EQ (queuedPacks (*restored), (std::vector<int> { 0, 1 }));
    const juce::ScopedLock lock (restored->getLaneLock());
    EXPECT_EQ (restored->removedPackPaths, juce::StringArray (f[1].getFullPathName()));
}

TEST (LibraryPacks, APackWhoseFolderIsMissingStaysListedAndIsIndexedOnceBack)
{
    // A pack on a drive that is unplugged at start-up.
    const ScopedTempHome home;
    const auto f = makeFolders (home.folder(), { "Drums", "Drive" });
    const auto drive = f[1];
    // Two samples give the real scan further down a count to check.
    lumbrant::test::writeTinyPack (drive, 2);
    {
        auto p = queueOnlyProcessor();
        for (const auto& folder : f)
            p->addLibraryFolderAsync (folder, true);
        p->saveGlobalLibrary();
    }

    // Renaming the folder imitates the unplugged drive: the saved path stays the same but leads
    // nowhere.
    const auto unplugged = home.folder().getChildFile ("Drive unplugged");
    ASSERT_TRUE (drive.moveFileTo (unplugged));
    const auto listFile = lumbrant::test::dataFolder().getChildFile ("library.xml");
    {
        // The log is cleared before construction, because the constructor restores the list and
        // reports the missing folder.
        lumbrant::test::clearLog();
        auto p = queueOnlyProcessor();
        EXPECT_EQ (p->getLibraryPackNames(), juce::StringArray ({ "Drums", "Drive" })) << "shown, with no files";
        EXPECT_EQ (queuedPacks (*p), (std::vector<int> { 0 })) << "only the folder that is there is indexed";
        EXPECT_TRUE (lumbrant::test::logLines().joinIntoString ("\n").contains ("pack offline (folder missing)  "
                                                                                + drive.getFullPathName()));
        // Any save of the list, here a removal, writes the offline pack back.
        p->removeLibraryPack (0);
    }
    auto xml = juce::XmlDocument::parse (listFile);
    ASSERT_NE (xml, nullptr);
    // Drums has moved to REMOVED, while Drive is still a PACK although its folder was absent for
    // the whole run.
    ASSERT_EQ (xml->getNumChildElements(), 2);
    EXPECT_EQ (xml->getChildElement (0)->getTagName(), "PACK");
    EXPECT_EQ (xml->getChildElement (0)->getStringAttribute ("path"), drive.getFullPathName());
    EXPECT_EQ (xml->getChildElement (1)->getTagName(), "REMOVED");

    // Plugged in again: a later start indexes it.
    ASSERT_TRUE (unplugged.moveFileTo (drive));
    {
        // No idle hooks are set for this processor, so its worker really scans, and the file count
        // means something only after the wait.
        QuorvelAudioProcessor p;
        ASSERT_TRUE (lumbrant::test::waitForLibraryIdle (p, 60000));
        EXPECT_EQ (p.getLibraryPackNames(), juce::StringArray ({ "Drive" }));
        EXPECT_EQ (p.getLibraryFileCount(), 2);
    }

    // Back while the plug-in runs: adding the folder again indexes the kept pack.
    ASSERT_TRUE (drive.moveFileTo (unplugged));
    // Built while the folder is away, this processor lists Drive as pack 0 without a job.
    auto p = queueOnlyProcessor();
    ASSERT_TRUE (unplugged.moveFileTo (drive));
    // The add has to find that kept entry and queue a job for it. A second registration would show
    // up as another name and as job 1 instead of 0.
    p->addLibraryFolderAsync (drive, true);
    EXPECT_EQ (p->getLibraryPackNames(), juce::StringArray ({ "Drive" }));
    EXPECT_EQ (queuedPacks (*p), (std::vector<int> { 0 }));
}

TEST (LibraryPacks, WithoutAUsableListTheFirstNonEmptyDefaultFolderIsTaken)
{
    // A function rather than a stored folder, because each case below has its own temporary home
    // and the location must be looked up again.
    const auto userData = [] { return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory); };

    struct Case
    {
        const char* what;
        const char* listText; // nullptr: no library.xml
        size_t offlinePacks;  // listed packs whose folder is missing: kept beside the default
    };
    const Case cases[] = {
        { "no list", nullptr, 0 },
        { "not XML", "<<<garbage", 0 },
        { "another root", "<OTHER><PACK path=\"/tmp\"/></OTHER>", 0 },
        { "packs that no longer exist", "<QUORVEL_GLOBAL_LIBRARY><PACK path=\"/nowhere/at/all\"/></QUORVEL_GLOBAL_LIBRARY>", 1 },
        { "the root as a pack", "<QUORVEL_GLOBAL_LIBRARY><PACK path=\"/\"/><PACK path=\"/tmp/..\"/></QUORVEL_GLOBAL_LIBRARY>", 0 },
    };

    for (const auto& c : cases)
    {
        const ScopedTempHome home;
        userData().getChildFile ("Lumbrant/Library").createDirectory(); // empty: passed over
        const auto library = userData().getChildFile ("Quorvel/Library");
        // create also makes the missing parent folders, so this one call gives a default folder
        // with a single entry.
        ASSERT_TRUE (library.getChildFile (".hidden").create());  // hidden entries count
        if (c.listText != nullptr)
            lumbrant::test::dataFolder().getChildFile ("library.xml").replaceWithText (c.listText);

        auto p = queueOnlyProcessor();
        const juce::ScopedLock lock (p->getLaneLock());
        // In the case of the missing pack the offline entry comes first and the default folder is
        // appended, which makes two. Both root paths, "/" and "/tmp/..", are dropped instead of
        // being kept as offline, so that case ends with the default alone. The ASSERT keeps back()
        // from being called on an empty list.
        ASSERT_EQ (p->libraryFolders.size(), 1u + c.offlinePacks) << c.what;
        EXPECT_EQ (p->libraryFolders.back(), library) << c.what;
        EXPECT_EQ (p->offlinePacks.size(), c.offlinePacks) << c.what;
    }

    // This home has no library folder at all. The result also rests on the system-wide default
    // folders being absent or empty.
    const ScopedTempHome empty;
    auto p = queueOnlyProcessor();
    EXPECT_EQ (p->getLibraryPackNames().size(), 0) << "no default folder: an empty library";

    const auto order = QuorvelDefaultLibrary::folders();
    // The first folder with content wins, so the order decides which library a new user gets. The
    // length and two positions are pinned here.
    ASSERT_EQ (order.size(), 6);
    EXPECT_EQ (order[1].getFullPathName(), "/usr/share/ferrovale/lumbrant/library");
    EXPECT_EQ (order.getLast(), lumbrant::test::dataFolder().getChildFile ("Library"));
}

TEST (LibraryPacks, PackPathsFromOutsideMustBeAbsoluteAndNeverTheRoot)
{
    const ScopedTempHome home;
    const auto pack = home.folder().getChildFile ("Pack");
    pack.createDirectory();
    // The link's own path looks like an ordinary folder, so refusing it takes a look at where it
    // leads.
    const auto rootLink = home.folder().getChildFile ("everything");
    ASSERT_TRUE (lumbrant::test::makeSymlink ("/", rootLink));

    struct Case
    {
        juce::String path;
        bool accepted;
    };
    const Case cases[] = {
        { pack.getFullPathName(), true },
        { "/", false },
        { "", false },
        { "/ab", false },
        { "/tmp/..", false },
        { "relative/folder", false },
        { "~/Pack", false },
        { rootLink.getFullPathName(), false },
    };
    // An empty juce::File is the sign of refusal, so a path counts as accepted when the result
    // differs from one.
    for (const auto& c : cases)
        EXPECT_EQ (QuorvelAudioProcessor::packFolderFromPath (c.path) != juce::File(), c.accepted) << c.path;

    // The same refusal has to hold for folders handed over as File objects, even when the user
    // adds them: no pack, no job, and 0 from addLibraryFolder.
    auto p = queueOnlyProcessor();
    p->addLibraryFolderAsync (juce::File ("/"), true);
    p->addLibraryFolderAsync (rootLink, true);
    EXPECT_EQ (p->addLibraryFolder (juce::File ("/")), 0);
    EXPECT_TRUE (queuedPacks (*p).empty());
    EXPECT_EQ (p->getLibraryPackNames().size(), 0);
}
