/*
 * Puts the library code under contention, to bring out races, deadlocks and threads that outlive
 * their processor. Several threads make random calls on two processors that share a data folder
 * while the workers index. Hardly any values are compared: the run has to finish within the
 * watchdog's time, and no library thread may be left once both processors are gone.
 */
#include "library/LibraryThreads.h"
#include "support/LibraryFixtures.h"
#include "support/ProcessorHarness.h"
#include "support/TempHome.h"
#include "support/Watchdog.h"

#include <gtest/gtest.h>

#include <memory>
#include <thread>

namespace
{
/** Adds, removes, re-adds and scopes packs and reads the library, from several
    threads at once, for a fixed number of rounds. */
void churn (QuorvelAudioProcessor& p, const std::vector<juce::File>& packs, int seed, int rounds)
{
    // A fixed seed repeats the same sequence of calls in each run, though not the way the threads
    // interleave.
    juce::Random rng (seed);
    for (int i = 0; i < rounds; ++i)
    {
        const int pick = rng.nextInt ((int) packs.size());
        switch (rng.nextInt (8))
        {
            case 0: p.addLibraryFolderAsync (packs[(size_t) pick], rng.nextBool()); break;
            // nextInt excludes its upper bound, so five packs give -1 to 4 and the invalid index
            // is tried too.
            case 1: p.removeLibraryPack (rng.nextInt ((int) packs.size() + 1) - 1); break;
            // Draws -1 to 6 and 0 to 7, so requests often name packs that do not exist.
            case 2: p.setLibraryScopeSet ({ rng.nextInt (8) - 1, rng.nextInt (8) }); break;
            case 3: p.setLibraryScope (rng.nextInt (8) - 1); break;
            case 4: p.saveGlobalLibrary(); break;
            case 5: p.prioritiseLibraryPack (pick); break;
            case 6:
            {
                // The lock is held for the whole walk, because a worker may change libraryFiles
                // meanwhile.
                const juce::ScopedLock lock (p.getLaneLock());
                int inScope = 0;
                for (const auto& entry : p.libraryFiles)
                    inScope += p.isInLibraryScopeUnderLock (entry) ? 1 : 0;
                juce::ignoreUnused (inScope);
                break;
            }
            default:
                juce::ignoreUnused (p.getLibraryFileCount(), p.getLibraryPackNames(), p.getLibraryScope(),
                                    p.pendingLibraryJobs.load(), p.libraryChangeCount.load());
                break;
        }
        std::this_thread::sleep_for (std::chrono::microseconds (rng.nextInt (400)));
    }
}
} // namespace

TEST (LibraryStress, PacksChangeWhileIndexingRunsAndProcessorsCloseMidScan)
{
    const lumbrant::test::ScopedTempHome home;
    const lumbrant::test::Watchdog watchdog (std::chrono::seconds (240), "the library stress test");

    // Five packs, one nested inside another, each with hits and a few real sounds.
    std::vector<juce::File> packs;
    for (const char* name : { "A", "B", "C", "D" })
    {
        packs.push_back (home.folder().getChildFile (juce::String ("Pack ") + name));
        lumbrant::test::writeTinyPack (packs.back(), 40);
    }
    // Lies inside Pack A, so its files fall under two packs.
    packs.push_back (packs[0].getChildFile ("Nested"));
    lumbrant::test::writeTinyPack (packs.back(), 20);
    lumbrant::test::writeSoundPack (packs[1]);

    for (int round = 0; round < 3; ++round)
    {
        // Two processors at once share the data folder: their cache saves and
        // list writes overlap.
        auto first = std::make_unique<QuorvelAudioProcessor>();
        auto second = std::make_unique<QuorvelAudioProcessor>();
        for (const auto& pack : packs)
            first->addLibraryFolderAsync (pack, false);
        second->addLibraryFolderAsync (packs[2], true);

        std::vector<std::thread> callers;
        // t is captured by value because the loop goes on changing it. The references stay valid,
        // since the callers are joined before the processors are reset.
        for (int t = 0; t < 3; ++t)
            callers.emplace_back ([&, t] { churn (*first, packs, 100 * round + t, 300); });
        callers.emplace_back ([&] { churn (*second, packs, 100 * round + 9, 200); });
        for (auto& caller : callers)
            caller.join();

        if (round == 0)
        {
            EXPECT_TRUE (lumbrant::test::waitForLibraryIdle (*first, 120000));
            EXPECT_TRUE (lumbrant::test::waitForLibraryIdle (*second, 120000));
        }
        // Later rounds close while the workers are still scanning.
        first.reset();
        second.reset();
        // Read straight after the resets without a wait, so the destructors must have ended their
        // threads before returning.
        EXPECT_EQ (QuorvelLibraryThreads::running(), 0) << "round " << round;
    }
}
