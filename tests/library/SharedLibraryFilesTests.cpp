// The saves of the files every instance shares, "library.xml" and
// "library_index.txt", when another instance holds the file's lock too long or
// the file on disk cannot be read.

#include "library/FileLock.h"
#include "library/IndexCache.h"
#include "support/LibraryFixtures.h"
#include "support/ProcessorHarness.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
using lumbrant::test::ScopedTempHome;

// Twice the 30000 ms bound checked in the first test, so a save that hangs on the lock for a while
// still reaches that check.
constexpr int idleTimeoutMs = 60000;

juce::File listFile()
{
    return lumbrant::test::dataFolder().getChildFile ("library.xml");
}

// The match is on the path of a direct child of the root, whatever its tag. A missing or
// unparsable list gives a null root and so counts as not holding the pack.
bool listHolds (const juce::File& pack)
{
    const auto root = juce::XmlDocument::parse (listFile());
    return root != nullptr && root->getChildByAttribute ("path", pack.getFullPathName()) != nullptr;
}

// One missing entry is enough for false. A folder without any .wav directly inside counts as held,
// so the pack must have been written before this is asked.
bool cacheHolds (const juce::File& pack)
{
    const auto cache = lumbrant::test::indexCacheOnDisk();
    for (const auto& file : pack.findChildFiles (juce::File::findFiles, false, "*.wav"))
        if (cache.count (file.getFullPathName().toStdString()) == 0)
            return false;
    return true;
}

/** The user adds the folder in the pack dialog, which saves the list. */
void addPack (QuorvelAudioProcessor& p, const juce::File& folder)
{
    // Nothing is waited for here: a caller has to run waitForLibraryIdle before it reads either
    // file.
    p.addLibraryFolderAsync (folder, true);
    p.saveGlobalLibrary();
}

bool logged (const juce::String& text)
{
    return lumbrant::test::logLines().joinIntoString ("\n").contains (text);
}

struct SharedFile
{
    const char* what;
    // A function rather than a stored file, because the table is built before any test has set up
    // its ScopedTempHome; each call gives the path for the home in force.
    std::function<juce::File()> target;
    std::function<bool (const juce::File& pack)> holds;
    const char* notSaved; // the log line of a save that gave up
};

// The second test picks its rows by index, 0 for the list and 1 for the cache, so the order must
// stay.
const SharedFile sharedFiles[] = {
    { "library list", listFile, listHolds, "library list not saved: " },
    { "index cache", [] { return QuorvelAudioProcessor::libraryIndexFile(); }, cacheHolds, "index cache not saved: " },
};
} // namespace

TEST (SharedLibraryFiles, ASaveGivesUpOnALockHeldTooLongAndTheNextChangeSavesIt)
{
    for (const auto& shared : sharedFiles)
    {
        SCOPED_TRACE (shared.what);
        // Declared before the processor, so that the processor is destroyed while its home still
        // exists.
        const ScopedTempHome home;
        const auto first = home.folder().getChildFile ("First"), second = home.folder().getChildFile ("Second");
        lumbrant::test::writeTinyPack (first, 3);
        lumbrant::test::writeTinyPack (second, 4);
        QuorvelAudioProcessor p;

        {
            // Another instance that holds the lock past the limit.
            const QuorvelFileLock held (QuorvelFileLock::besideFile (shared.target()), 0);
            // A failure here means that the setup did not get the lock, not that the save
            // misbehaved.
            ASSERT_TRUE (held.isHeld()) << held.failure();

            const double start = juce::Time::getMillisecondCounterHiRes();
            addPack (p, first);
            // Read straight after addPack returns, with the lock still held: a save that sat out
            // the 2000 ms on this thread would already have logged its line.
            EXPECT_FALSE (logged (shared.notSaved)) << "the caller does not wait for the lock";
            ASSERT_TRUE (lumbrant::test::waitForLibraryIdle (p, idleTimeoutMs));
            EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - start, 30000.0) << "the save gave up";

            EXPECT_TRUE (logged (shared.notSaved + QuorvelFileLock::besideFile (shared.target()).getFullPathName()
                                 + " stayed locked by another instance for 2000 ms; it is saved with the next change"));
            EXPECT_FALSE (shared.holds (first));
        }

        // Only the second pack is added, so the first can reach the file only through what p kept
        // from the save that gave up.
        addPack (p, second);
        ASSERT_TRUE (lumbrant::test::waitForLibraryIdle (p, idleTimeoutMs));
        EXPECT_TRUE (shared.holds (first)) << "the change left for later is in the next save";
        EXPECT_TRUE (shared.holds (second));
    }
}

TEST (SharedLibraryFiles, AnUnreadableFileIsLoggedAndWrittenAnewAndAnUnreadableListIsKeptAside)
{
    struct Case
    {
        const SharedFile& shared;
        const char* onDisk;
        const char* loggedAtSave;
    };
    // The list is broken as XML. The cache fails on its first line, which says 7 where the logged
    // message asks for 8.
    const Case cases[] = {
        { sharedFiles[0], "<<<not a list", "library list unreadable: kept as library.xml.unreadable and written anew" },
        { sharedFiles[1], "LMINDEX 7\n1\t2\t0\t0\t/a.wav\n", "index cache unreadable (not \"LMINDEX 8\"): written anew" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.shared.what);
        const ScopedTempHome home;
        const auto pack = home.folder().getChildFile ("Pack");
        lumbrant::test::writeTinyPack (pack, 3);
        const auto target = c.shared.target();
        ASSERT_TRUE (target.getParentDirectory().createDirectory());
        // Written before the processor is built, so that both its read at start and its later save
        // meet the broken file.
        ASSERT_TRUE (target.replaceWithText (c.onDisk));

        {
            // This instance is gone before the fresh one starts, which leaves the files on disk as
            // the only way to pass the pack on.
            QuorvelAudioProcessor p;
            addPack (p, pack);
            ASSERT_TRUE (lumbrant::test::waitForLibraryIdle (p, idleTimeoutMs));
        }
        EXPECT_TRUE (logged (c.loggedAtSave));
        EXPECT_TRUE (c.shared.holds (pack));
        if (target == listFile())
        {
            EXPECT_TRUE (logged ("library list unreadable: " + target.getFullPathName() + " is no list of packs"))
                << "said when read at start too";
            EXPECT_EQ (target.getSiblingFile ("library.xml.unreadable").loadFileAsString(), c.onDisk);
        }

        QuorvelAudioProcessor fresh;
        ASSERT_TRUE (lumbrant::test::waitForLibraryIdle (fresh, idleTimeoutMs));
        // Three files show that the list names the pack again; none analysed shows that their
        // entries came from the rewritten cache.
        EXPECT_EQ (fresh.getLibraryFileCount(), 3);
        EXPECT_EQ (fresh.analysedFileCount.load(), 0);
    }
}
