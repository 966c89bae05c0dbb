// Two lumbrant-render processes at once under one HOME, as two hosts with the
// plug-in open: each registers and indexes its own pack, and neither loses the
// other's pack or index entries.

#include "e2e/ToolRun.h"
#include "library/IndexCache.h"
#include "support/GenerationFixtures.h"
#include "support/LibraryFixtures.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <iostream>
#include <thread>

TEST (SharedLibraryTool, TwoProcessesAtOnceKeepBothPacksAndEveryIndexEntry)
{
    const lumbrant::test::ScopedTempHome home;
    std::vector<juce::File> packs;
    int files = 0;
    for (const char* name : { "First Pack", "Second Pack" })
    {
        packs.push_back (home.folder().getChildFile (name));
        files += (int) lumbrant::test::writeGroovePack (packs.back()).size();
        lumbrant::test::writeTinyPack (packs.back().getChildFile ("Hits"), 60);
        files += 60;
    }

    lumbrant::test::ToolRun runs[2];
    {
        std::vector<std::thread> tools;
        for (size_t i = 0; i < 2; ++i)
            tools.emplace_back ([&, i]
            {
                runs[i] = lumbrant::test::runRenderTool (
                    { "--library", packs[i].getFullPathName(), "--bpm", "124", "--bars", "1", "--out",
                      home.folder().getChildFile ("run" + juce::String ((int) i) + ".wav").getFullPathName() },
                    home.folder(), 300000);
            });
        for (auto& t : tools)
            t.join();
    }
    for (const auto& run : runs)
        ASSERT_EQ (run.exitCode, 0) << run.output;

    const auto cache = lumbrant::test::indexCacheOnDisk();
    EXPECT_EQ ((int) cache.size(), files);

    QuorvelAudioProcessor fresh;
    ASSERT_TRUE (lumbrant::test::waitForLibraryIdle (fresh, 120000));
    auto names = fresh.getLibraryPackNames();
    names.sort (false); // in the order the two processes happened to save
    EXPECT_EQ (names.joinIntoString (", "), "First Pack, Second Pack");
    EXPECT_EQ (fresh.getLibraryFileCount(), files);
    EXPECT_EQ (fresh.analysedFileCount.load(), 0) << "every file comes from the cache";
    std::cout << "[ figures  ] two processes: packs kept " << names.size() << " of 2, index entries kept "
              << cache.size() << " of " << files << std::endl;
}
