/*
 * Runs the processor's background indexing on packs written into a temporary home. A test writes a
 * pack, queues it with addLibraryFolderAsync, waits until the library is idle and then compares
 * the library, the cache file, the log and the counters with what it wrote. The home is declared
 * before the processor, so it is destroyed after it. Tests of the saved cache close one processor
 * and read the file, or let a new processor restore the pack from the same home.
 */
#include "library/IndexCache.h"
#include "library/LibraryThreads.h"
#include "library/SampleCategory.h"
#include "support/LibraryFixtures.h"
#include "support/ProcessorHarness.h"
#include "support/TempHome.h"
#include "support/Watchdog.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>

namespace
{
using lumbrant::test::ExpectedSample;
using lumbrant::test::indexCacheOnDisk;
using lumbrant::test::ScopedTempHome;
using lumbrant::test::waitForLibraryIdle;

// Milliseconds allowed for the library to go idle; the thousand-file test allows twice as long.
constexpr int idleTimeoutMs = 60000;

// One call of the observer. savesBefore is the save count at the moment of that call, so a save
// that follows the job shows up first in the next record.
struct JobRecord
{
    int files, threads, savesBefore;
};

/** A processor with a recorder of its analysis jobs, fixed before any pack is queued. */
struct Recorded
{
    // The observer captures this, so the object has to stay where it was built; the mutex member
    // already rules out copying and moving. It is set here because a pack queued earlier could run
    // jobs that go unrecorded.
    Recorded()
    {
        processor.analysisJobObserver = [this] (int files, int threads)
        {
            const std::lock_guard<std::mutex> lock (mutex);
            jobs.push_back ({ files, threads, processor.indexCacheSaveCount.load() });
        };
    }

    // Returns a copy made under the lock, so a test can walk the records while the observer may
    // still add to them.
    std::vector<JobRecord> recorded()
    {
        const std::lock_guard<std::mutex> lock (mutex);
        return jobs;
    }

    QuorvelAudioProcessor processor;
    std::mutex mutex;
    std::vector<JobRecord> jobs;
};

// Looks up each expected file by its full path. Extra files in the library go unnoticed here, so
// callers that care compare the counts as well. A missing file ends this helper only, not the
// calling test, because ASSERT_NE just returns from the function it stands in.
void expectLibraryHolds (QuorvelAudioProcessor& p, const juce::File& pack, const std::vector<ExpectedSample>& expected)
{
    const auto library = lumbrant::test::libraryByPath (p);
    for (const auto& e : expected)
    {
        const auto path = pack.getChildFile (e.path).getFullPathName();
        const auto found = library.find (path);
        ASSERT_NE (found, library.end()) << e.path;
        EXPECT_EQ (found->second.category, e.category) << e.path;
        EXPECT_EQ (found->second.isLoop, e.isLoop) << e.path;
    }
}
} // namespace

TEST (LibraryIndexing, ClassifiesAPackBySoundAndByNameAndReportsIt)
{
    const ScopedTempHome home;
    const auto pack = home.folder().getChildFile ("Starter Pack");
    auto expected = lumbrant::test::writeSoundPack (pack);
    const auto named = lumbrant::test::writeNamedSilentPack (pack);
    const auto odd = lumbrant::test::writeOddFilesPack (pack);
    // One list for all three packs: its size is the number the library count, the analysis count
    // and the log line must each match.
    expected.insert (expected.end(), named.begin(), named.end());
    expected.insert (expected.end(), odd.begin(), odd.end());

    QuorvelAudioProcessor p;
    p.addLibraryFolderAsync (pack, true);
    // Queuing returns before the work is done, so the library, log and report mean nothing until
    // this wait succeeds.
    ASSERT_TRUE (waitForLibraryIdle (p, idleTimeoutMs));

    expectLibraryHolds (p, pack, expected);
    EXPECT_EQ (p.getLibraryFileCount(), (int) expected.size()) << "nothing else is indexed";
    EXPECT_EQ (p.analysedFileCount.load(), (int) expected.size());

    const auto log = lumbrant::test::logLines().joinIntoString ("\n");
    EXPECT_TRUE (log.contains ("  index start pack=0  " + pack.getFullPathName()));
    EXPECT_TRUE (log.contains ("  index done pack=0 newFiles=" + juce::String (expected.size()) + " total="
                               + juce::String (expected.size())));

    // The report counts sub-codes on their own lines, in code order, and lists the unidentified files.
    std::map<int, int> counts;
    juce::StringArray unidentified;
    for (const auto& e : expected)
    {
        // A negative category marks a file that could not be identified; it goes into the list at
        // the end of the report and not into the counts.
        if (e.category >= 0)
            ++counts[e.category];
        else
            unidentified.add ("  " + pack.getChildFile (e.path).getFullPathName() + "\r\n");
    }
    juce::String categoryLines;
    // std::map walks its keys in ascending order, which gives the code order the report uses.
    // Names are padded to 18 columns, so SNARE gets 13 spaces before its count.
    for (const auto& [code, count] : counts)
        categoryLines << juce::String (SampleCategory::name (code)).paddedRight (' ', 18) << count << "\r\n";
    // Checks the text built here, not the report: if the sample packs change, this fails first and
    // shows that the expectation itself has moved.
    ASSERT_TRUE (categoryLines.contains ("\r\nSNARE             1\r\nOPEN HAT          2\r\n"));

    const auto report = QuorvelAudioProcessor::libraryIndexFile().getSiblingFile ("library_report.txt").loadFileAsString();
    const auto head = "LUMBRANT - library report\r\nFiles in the library: " + juce::String (expected.size()) + "\r\n\r\n"
                    + categoryLines + "\r\nNOT IDENTIFIED (unreadable, silent or damaged files): "
                    + juce::String (unidentified.size()) + "\r\n";
    // Header, counts and the number of unidentified files have a fixed order, so they are compared
    // as one block from the first character.
    EXPECT_EQ (report.substring (0, head.length()), head);
    // The order of the unidentified files is left open, so each line is searched for anywhere in
    // the report. The length check after the loop then rules out any further text.
    for (const auto& line : unidentified)
        EXPECT_TRUE (report.contains (line)) << line;
    EXPECT_EQ (report.length(), head.length() + unidentified.joinIntoString ("").length());
}

TEST (LibraryIndexing, ASecondProcessorReusesTheCacheAndATouchedFileIsAnalysedAlone)
{
    const ScopedTempHome home;
    const auto pack = home.folder().getChildFile ("Loops Pack");
    const auto expected = lumbrant::test::writeSoundPack (pack);
    {
        QuorvelAudioProcessor first;
        first.addLibraryFolderAsync (pack, true);
        // The later processors never add the folder themselves, so the pack has to reach them
        // through the saved library.
        first.saveGlobalLibrary();
        ASSERT_TRUE (waitForLibraryIdle (first, idleTimeoutMs));
        EXPECT_EQ (first.analysedFileCount.load(), (int) expected.size());
    }

    // Read after the block has closed the first processor, so its work on the file is over.
    const auto saved = indexCacheOnDisk();
    EXPECT_EQ (saved.size(), expected.size());
    EXPECT_TRUE (QuorvelAudioProcessor::libraryIndexFile().loadFileAsString().startsWith ("LMINDEX 8\n"));
    {
        QuorvelAudioProcessor second; // restores the pack from "library.xml"
        ASSERT_TRUE (waitForLibraryIdle (second, idleTimeoutMs));
        EXPECT_EQ (second.analysedFileCount.load(), 0) << "every file came from the cache";
        expectLibraryHolds (second, pack, expected);
    }

    // A changed file is a miss: analysed again, its cache entry replaced.
    const auto touched = pack.getChildFile (expected.front().path);
    // Puts a clap under a path the cache already knows. The other files keep their size and time,
    // which is why the third processor must analyse exactly one.
    ASSERT_TRUE (lumbrant::test::writeSoundFile (touched, lumbrant::test::makeCategorySound (lumbrant::test::CategorySound::clap, 44100.0), 44100.0));
    {
        QuorvelAudioProcessor third;
        ASSERT_TRUE (waitForLibraryIdle (third, idleTimeoutMs));
        EXPECT_EQ (third.analysedFileCount.load(), 1);
        EXPECT_EQ (lumbrant::test::libraryByPath (third)[touched.getFullPathName()].category, SampleCategory::clap);
    }
    // The new state has to be on disk too, with the new size as well as the new category;
    // otherwise the next start would miss on this file again.
    const auto resaved = indexCacheOnDisk();
    const auto entry = resaved.find (touched.getFullPathName().toStdString());
    ASSERT_NE (entry, resaved.end());
    EXPECT_EQ (entry->second.size, touched.getSize());
    EXPECT_EQ (entry->second.category, SampleCategory::clap);
}

TEST (LibraryIndexing, AnalysesNewFilesFortyEightAtATimeOnUpToFourThreads)
{
    struct Case
    {
        int files;
        std::vector<std::pair<int, int>> jobs; // files, threads
    };
    // New files are cut into jobs of 48 and a rest, and a job gets one thread per file up to four.
    // So 100 files give 48 + 48 + 4 with four threads each, while 99 leave a rest of 3 that gets
    // three threads, and a single file gets one.
    const Case cases[] = {
        { 100, { { 48, 4 }, { 48, 4 }, { 4, 4 } } },
        { 99, { { 48, 4 }, { 48, 4 }, { 3, 3 } } },
        { 1, { { 1, 1 } } },
    };

    for (const auto& c : cases)
    {
        // A fresh home for each case: with the cache of the case before, known files would need no
        // analysis and the job list would come out short.
        const ScopedTempHome home;
        const auto pack = home.folder().getChildFile ("Hits");
        lumbrant::test::writeTinyPack (pack, c.files);

        Recorded r;
        r.processor.addLibraryFolderAsync (pack, true);
        ASSERT_TRUE (waitForLibraryIdle (r.processor, idleTimeoutMs));

        std::vector<std::pair<int, int>> jobs;
        for (const auto& job : r.recorded())
            jobs.emplace_back (job.files, job.threads);
        // Comparing the vectors checks the order of the jobs as well as their sizes, so the short
        // job has to come last.
        EXPECT_EQ (jobs, c.jobs) << c.files << " files";
        EXPECT_EQ (r.processor.getLibraryFileCount(), c.files);
    }
}

TEST (LibraryIndexing, AThousandNewFilesSaveTheCacheTwiceOnTheWayAndOnceAtTheEnd)
{
    const ScopedTempHome home;
    const auto pack = home.folder().getChildFile ("Thousand");
    lumbrant::test::writeTinyPack (pack, 1000);

    Recorded r;
    r.processor.addLibraryFolderAsync (pack, true);
    ASSERT_TRUE (waitForLibraryIdle (r.processor, 120000));

    const auto jobs = r.recorded();
    ASSERT_EQ (jobs.size(), 21u); // 20 x 48 + 40
    for (size_t i = 0; i < jobs.size(); ++i)
    {
        // Saves come after the jobs that bring the count to 432 and 864 files.
        const int expectedSaves = i < 9 ? 0 : (i < 18 ? 1 : 2);
        // Job 8 completes 9 x 48 = 432 files but was recorded before the save that follows, so it
        // still shows 0 and job 9 is the first to show 1. In the same way job 17 completes 864 and
        // job 18 is the first to show 2.
        EXPECT_EQ (jobs[i].savesBefore, expectedSaves) << "job " << i;
    }
    // The last 136 files (48 + 48 + 40) come after the second save and reach the disk only with
    // the third, made at the end of the walk.
    EXPECT_EQ (r.processor.indexCacheSaveCount.load(), 3);
    EXPECT_EQ (indexCacheOnDisk().size(), 1000u) << "the last save holds every file";
}

TEST (LibraryIndexing, ClosingDuringAnAnalysisJobAbandonsItOnceAndLeavesNoThread)
{
    const ScopedTempHome home;
    const auto pack = home.folder().getChildFile ("Slow");
    pack.createDirectory();
    // One loop is built once and written 60 times. That is more than the 48 files of one job, so a
    // walk that went on after the close would have a second job to start and could log a second
    // abandon.
    const auto loop = lumbrant::test::makeCategorySound (lumbrant::test::CategorySound::chordLoop, 44100.0);
    for (int i = 0; i < 60; ++i)
        lumbrant::test::writeSoundFile (pack.getChildFile ("take " + juce::String (i) + ".wav"), loop, 44100.0);

    // Declared outside the block so that it outlives the processor, whose observer writes to it.
    std::atomic<bool> jobStarted { false };
    {
        auto p = std::make_unique<QuorvelAudioProcessor>();
        // The observer needs a plain pointer: reset() empties p before it deletes the processor,
        // so p would already be null when the observer looks at the closing flag.
        auto* raw = p.get();
        p->analysisJobObserver = [&jobStarted, raw] (int, int)
        {
            jobStarted = true;
            // Hold the worker until the close has begun, so the job is still running at its first poll.
            lumbrant::test::waitFor ([raw] { return raw->closing.load(); }, 10000);
        };
        p->addLibraryFolderAsync (pack, true);
        // Closing before a job has started would leave nothing to abandon, and the test would pass
        // through another path than the one it is for.
        ASSERT_TRUE (lumbrant::test::waitFor ([&] { return jobStarted.load(); }, 20000));

        // Declared before the reset so that its 60 seconds cover the destructor, where a worker
        // that doesn't stop would hang the test.
        const lumbrant::test::Watchdog watchdog (std::chrono::seconds (60), "closing during analysis");
        p.reset();
    }
    EXPECT_EQ (QuorvelLibraryThreads::running(), 0);

    const auto log = lumbrant::test::logLines().joinIntoString ("\n");
    // Equal first and last positions mean one occurrence, but both are -1 when the text is
    // missing, so its presence has to be checked first.
    EXPECT_GE (log.indexOf ("ABANDON analysis job"), 0);
    EXPECT_EQ (log.indexOf ("ABANDON analysis job"), log.lastIndexOf ("ABANDON analysis job")) << "once";
    // The walk still logs its end, with 0 new files: nothing from the abandoned job enters the
    // library.
    EXPECT_TRUE (log.contains ("index done pack=0 newFiles=0 total=0"));
    EXPECT_FALSE (QuorvelAudioProcessor::libraryIndexFile().exists()) << "a stopped walk saves nothing";
}

TEST (LibraryIndexing, WhenNoThreadCanStartTheWorkerAnalysesOnItsOwn)
{
    const ScopedTempHome home;
    const auto pack = home.folder().getChildFile ("Inline");
    const auto expected = lumbrant::test::writeNamedSilentPack (pack);

    // The count is far more than the test can use up, so every start is refused until it is set
    // back to 0. It is set before the processor exists and is not tied to one processor, so it
    // must be back at 0 before another test runs.
    QuorvelLibraryThreads::refuseNextStarts (1000000);
    {
        Recorded r;
        r.processor.addLibraryFolderAsync (pack, true);
        ASSERT_TRUE (waitForLibraryIdle (r.processor, idleTimeoutMs));
        QuorvelLibraryThreads::refuseNextStarts (0);

        expectLibraryHolds (r.processor, pack, expected);
        ASSERT_FALSE (r.recorded().empty());
        // 0 threads means that no helper was started for the job, yet the files must be classified
        // just as they are with helpers.
        EXPECT_EQ (r.recorded().front().threads, 0);
        EXPECT_EQ (QuorvelLibraryThreads::running(), 0);
    }
    QuorvelLibraryThreads::refuseNextStarts (0);
    EXPECT_EQ (indexCacheOnDisk().size(), expected.size()) << "the cache is written without a writer thread";
}

TEST (LibraryIndexing, NestedPacksShareFilesForScopeAndRemoval)
{
    const ScopedTempHome home;
    const auto outer = home.folder().getChildFile ("Outer");
    const auto inner = outer.getChildFile ("Inner");
    // Inner lies inside Outer, so the walk of Outer finds 3 + 2 = 5 files. The walk of Inner then
    // meets two files it already knows, which is why its log line reports 0 new ones.
    lumbrant::test::writeTinyPack (outer, 3);
    lumbrant::test::writeTinyPack (inner, 2);

    QuorvelAudioProcessor p;
    p.addLibraryFolderAsync (outer, false);
    p.addLibraryFolderAsync (inner, false);
    ASSERT_TRUE (waitForLibraryIdle (p, idleTimeoutMs));
    EXPECT_EQ (p.getLibraryFileCount(), 5);
    EXPECT_TRUE (lumbrant::test::logLines().joinIntoString ("\n").contains ("index done pack=1 newFiles=0 total=5"))
        << "files already indexed through the outer pack are not added twice";

    // Lists the files in scope. The lane lock is held over the whole loop because the worker can
    // change libraryFiles and the scope check expects its caller to hold the lock. The folder name
    // is included because both packs have a "hit 0001.wav", and sorting makes the result
    // independent of the order of the walk.
    const auto inScope = [&p]
    {
        juce::StringArray names;
        const juce::ScopedLock lock (p.getLaneLock());
        for (const auto& entry : p.libraryFiles)
            if (p.isInLibraryScopeUnderLock (entry))
                names.add (entry.file.getParentDirectory().getFileName() + "/" + entry.file.getFileName());
        names.sort (false);
        return names;
    };

    // The two files entered the library through pack 0, yet they must show up in the scope of pack
    // 1: a file belongs to every pack whose folder contains it.
    p.setLibraryScope (1);
    EXPECT_EQ (inScope(), juce::StringArray ({ "Inner/hit 0001.wav", "Inner/hit 0002.wav" }));
    p.setLibraryScope (0);
    EXPECT_EQ (inScope().size(), 5);

    // The inner pack still holds its files when the outer one goes.
    p.removeLibraryPack (0);
    // No pack has the index -1, so this lists what is left in the library without narrowing it to
    // one pack.
    p.setLibraryScope (-1);
    EXPECT_EQ (inScope(), juce::StringArray ({ "Inner/hit 0001.wav", "Inner/hit 0002.wav" }));
    {
        // The files found through Outer must now carry the index of Inner. That index stays 1
        // although pack 0 is gone, and the known paths shrink from 5 to 2 along with the files.
        const juce::ScopedLock lock (p.getLaneLock());
        for (const auto& entry : p.libraryFiles)
            EXPECT_EQ (entry.pack, 1);
        EXPECT_EQ (p.knownLibraryPaths.size(), 2u);
    }

    // Re-added by the user: the same index, the rest back from the cache.
    const int analysed = p.analysedFileCount.load();
    p.addLibraryFolderAsync (outer, true);
    ASSERT_TRUE (waitForLibraryIdle (p, idleTimeoutMs));
    EXPECT_EQ (p.getLibraryPackNames(), juce::StringArray ({ "Outer", "Inner" }));
    EXPECT_EQ (p.getLibraryFileCount(), 5);
    EXPECT_EQ (p.analysedFileCount.load(), analysed);
}

TEST (LibraryIndexing, FollowsLinksButNotRoundACycle)
{
    const ScopedTempHome home;
    const auto pack = home.folder().getChildFile ("Linked");
    lumbrant::test::writeTinyPack (pack.getChildFile ("Kit"), 2);
    const auto elsewhere = home.folder().getChildFile ("Elsewhere");
    lumbrant::test::writeTinyPack (elsewhere, 1);

    // This link and the next two lead back to the pack itself, by a relative parent, by an
    // absolute path and by ".". Following them without noticing folders already walked would never
    // end, or would add the same two hits again under longer paths.
    ASSERT_TRUE (lumbrant::test::makeSymlink ("..", pack.getChildFile ("Kit/up")));
    ASSERT_TRUE (lumbrant::test::makeSymlink (pack.getFullPathName(), pack.getChildFile ("Kit/again")));
    ASSERT_TRUE (lumbrant::test::makeSymlink (".", pack.getChildFile ("self")));
    // A link to a folder outside the pack is followed, so its file counts: 2 from the kit + 1 from
    // here = 3.
    ASSERT_TRUE (lumbrant::test::makeSymlink (elsewhere.getFullPathName(), pack.getChildFile ("Borrowed")));
    // The root contains the pack, so this is a cycle as well, and walking it would pull in the
    // whole disk.
    ASSERT_TRUE (lumbrant::test::makeSymlink ("/", pack.getChildFile ("Everything")));

    QuorvelAudioProcessor p;
    const lumbrant::test::Watchdog watchdog (std::chrono::seconds (60), "indexing a pack with a link cycle");
    p.addLibraryFolderAsync (pack, true);
    ASSERT_TRUE (waitForLibraryIdle (p, idleTimeoutMs));
    EXPECT_EQ (p.getLibraryFileCount(), 3) << "two files of the kit once, and the linked folder's file; the root is not walked";
}

TEST (LibraryIndexing, NamedPipesAndOtherNonFilesAreSkippedWithALogLine)
{
    // Opening a pipe to read waits until something writes to it: a pack that
    // holds one must still be indexed, without it.
    const ScopedTempHome home;
    const auto pack = home.folder().getChildFile ("Piped");
    lumbrant::test::writeTinyPack (pack, 2);
    // The name ends in .wav, so the extension can't keep the pipe out; the kind of file has to be
    // checked before it is opened.
    ASSERT_TRUE (lumbrant::test::makeFifo (pack.getChildFile ("Kick Fifo.wav")));
    // The four cases differ in what lies behind the name: a pipe, a link to that pipe, a link to
    // nothing and a link to a regular file. Only the last may be indexed, so a link is judged by
    // its target.
    ASSERT_TRUE (lumbrant::test::makeSymlink ("Kick Fifo.wav", pack.getChildFile ("Linked Fifo.wav")));
    ASSERT_TRUE (lumbrant::test::makeSymlink ("/nowhere/at/all.wav", pack.getChildFile ("Gone.wav")));
    ASSERT_TRUE (lumbrant::test::makeSymlink ("hit 0001.wav", pack.getChildFile ("Linked Hit.wav")));

    // Emptied before the processor is built, so the lines searched below come from this run.
    lumbrant::test::clearLog();
    QuorvelAudioProcessor p;
    const lumbrant::test::Watchdog watchdog (std::chrono::seconds (60), "indexing a pack with a named pipe");
    p.addLibraryFolderAsync (pack, true);
    ASSERT_TRUE (waitForLibraryIdle (p, idleTimeoutMs));

    const auto library = lumbrant::test::libraryByPath (p);
    EXPECT_EQ (library.size(), 3u) << "the two hits and the link to one of them";
    EXPECT_EQ (library.count (pack.getChildFile ("Linked Hit.wav").getFullPathName()), 1u);

    const auto lines = lumbrant::test::logLines();
    // The log must name the path inside the pack, also for the two links, and not the place they
    // point to.
    for (const char* name : { "Kick Fifo.wav", "Linked Fifo.wav", "Gone.wav" })
        EXPECT_TRUE (lines.joinIntoString ("\n").contains ("SKIP (not a regular file): "
                                                          + pack.getChildFile (name).getFullPathName()))
            << name;
}

TEST (LibraryIndexing, FilesWhosePathsWouldBreakACacheLineAreIndexedButNotCached)
{
    const ScopedTempHome home;
    const auto pack = home.folder().getChildFile ("Odd Names");
    lumbrant::test::writeTinyPack (pack, 2);
    // A tab ends a field, and a line feed or carriage return would break the line, so none of
    // these paths can be stored in the cache. The files themselves are ordinary and must be
    // indexed.
    for (const char* name : { "tab\there.wav", "line\nbreak.wav", "carriage\rreturn.wav" })
        ASSERT_TRUE (lumbrant::test::writeSilence (pack.getChildFile (name), 0.2));

    {
        QuorvelAudioProcessor first;
        first.addLibraryFolderAsync (pack, true);
        first.saveGlobalLibrary();
        ASSERT_TRUE (waitForLibraryIdle (first, idleTimeoutMs));
        EXPECT_EQ (first.getLibraryFileCount(), 5);
    }
    const auto saved = indexCacheOnDisk();
    // 5 files in the library but 2 in the cache: the three odd names are left out of the file
    // without holding back the others.
    EXPECT_EQ (saved.size(), 2u);
    for (const auto& [path, entry] : saved)
        EXPECT_TRUE (juce::String (path).contains ("hit ")) << path;

    // Restores the pack from the same home, with 2 of its 5 files in the cache, so 5 - 2 = 3 have
    // to be analysed again.
    QuorvelAudioProcessor second;
    ASSERT_TRUE (waitForLibraryIdle (second, idleTimeoutMs));
    EXPECT_EQ (second.getLibraryFileCount(), 5);
    EXPECT_EQ (second.analysedFileCount.load(), 3) << "only the uncached files are analysed again";
}

TEST (LibraryIndexing, ACacheFileIsTrustedOnlyUnderTheCurrentHeaderAndLineByLine)
{
    struct Case
    {
        const char* header;
        bool breakSecondLine;
        int expectedAnalysed;
    };
    // With three files in the pack, a good header and good lines leave 0 to analyse, one broken
    // line leaves 1, and a header that doesn't match leaves all 3.
    const Case cases[] = {
        { "LMINDEX 8", false, 0 },
        { "LMINDEX 8", true, 1 },  // the line with four fields is skipped
        { "LMINDEX 7", false, 3 }, // an older cache is ignored whole
        { "LMINDEX", false, 3 },
    };

    for (const auto& c : cases)
    {
        const ScopedTempHome home;
        const auto pack = home.folder().getChildFile ("Cached");
        lumbrant::test::writeTinyPack (pack, 3);

        // Every file claims to be a bass loop: only a trusted line can say so.
        juce::String text = juce::String (c.header) + "\n";
        int line = 0;
        // Size and time are taken from the real files, because a line counts as a hit only while
        // both still match; otherwise every case would end in 3 analyses.
        for (const auto& file : pack.findChildFiles (juce::File::findFiles, false))
        {
            // The counter moves only in the case that breaks a line, since && stops early. Which
            // file comes second doesn't matter: one line loses its loop flag and is left with four
            // fields.
            const bool broken = c.breakSecondLine && ++line == 2;
            text << file.getSize() << "\t" << file.getLastModificationTime().toMilliseconds() << "\t5\t"
                 << (broken ? "" : "1\t") << file.getFullPathName() << "\n";
        }
        // The folder of the cache file may not exist yet in a fresh home. The file is written
        // before the processor is built, so it is in place whenever the processor comes to read
        // it.
        ASSERT_TRUE (QuorvelAudioProcessor::libraryIndexFile().getParentDirectory().createDirectory());
        ASSERT_TRUE (QuorvelAudioProcessor::libraryIndexFile().replaceWithText (text));

        QuorvelAudioProcessor p;
        p.addLibraryFolderAsync (pack, true);
        ASSERT_TRUE (waitForLibraryIdle (p, idleTimeoutMs));
        EXPECT_EQ (p.analysedFileCount.load(), c.expectedAnalysed) << c.header;

        int fromCache = 0;
        for (const auto& [path, entry] : lumbrant::test::libraryByPath (p))
            fromCache += (entry.category == 5 && entry.isLoop) ? 1 : 0;
        EXPECT_EQ (fromCache, 3 - c.expectedAnalysed) << c.header;
    }
}
