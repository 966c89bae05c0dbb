// Generate all and generate one lane, end to end in one process: a fixture pack
// indexed by the library worker, requests through the generation worker's slot,
// commits, patterns, arming and the log.

#include "library/ThreadRandom.h"
#include "support/GenerationFixtures.h"
#include "support/ProcessorHarness.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <thread>

using lumbrant::test::logLines;

namespace
{
using Processor = QuorvelAudioProcessor;

constexpr int indexTimeoutMs = 120000;
constexpr int generateTimeoutMs = 60000;

int countLines (const juce::StringArray& lines, const juce::String& text)
{
    int n = 0;
    for (const auto& line : lines)
        if (line.contains (text))
            ++n;
    return n;
}

/** A processor in its own HOME with one indexed fixture pack, host at 124 bpm. */
struct GenerateFixture
{
    explicit GenerateFixture (int perSound = 2)
    {
        lumbrant::test::primeHostTempo (processor, 124.0);
        pack = lumbrant::test::freshFolder ("groove-pack");
        lumbrant::test::writeGroovePack (pack, 124.0, perSound);
        indexed = lumbrant::test::indexPacks (processor, { pack }, indexTimeoutMs);
    }

    /** The library category of a file, -2 when the library does not list it. */
    int libraryCategory (const juce::String& path)
    {
        const juce::ScopedLock lock (processor.getLaneLock());
        for (const auto& entry : processor.libraryFiles)
            if (entry.file.getFullPathName() == path)
                return entry.category;
        return -2;
    }

    Processor::SampleChannel lane (int l)
    {
        const juce::ScopedLock lock (processor.getLaneLock());
        return processor.lanes[(size_t) l];
    }

    lumbrant::test::ScopedTempHome home;
    Processor processor;
    juce::File pack;
    bool indexed = false;
};

/** Holds the lane lock on the test thread, so that a generate the worker has
    started waits at its first lock: requests posted meanwhile find it running.
    Posting then takes the worker's mutex inside the lane lock, which the product
    never does; it cannot deadlock here, because the worker never waits for the
    lane lock while it holds its mutex. */
struct LaneLockHold
{
    explicit LaneLockHold (Processor& p) : lock (p.getLaneLock()) { lock.enter(); }
    ~LaneLockHold() { release(); }
    void release()
    {
        if (held)
            lock.exit();
        held = false;
    }
    juce::CriticalSection& lock;
    bool held = true;
};

bool waitForStage (Processor& p, const char* stage)
{
    return lumbrant::test::waitFor ([&] { return juce::String (p.generationWorkerStage.load()) == stage; }, 10000);
}
} // namespace

TEST (GenerateAll, FillsEveryUnheldLaneAndLeavesHeldLanesAlone)
{
    GenerateFixture f;
    ASSERT_TRUE (f.indexed);

    // Lane 3 holds a file of its own and a pattern of its own.
    const auto own = lumbrant::test::writeGrooveLoop (lumbrant::test::freshFolder ("own").getChildFile ("Perc Loop 124bpm.wav"),
                                                      lumbrant::test::GrooveSound::perc, 124.0);
    ASSERT_TRUE (f.processor.loadSample (3, own));
    f.processor.setStep (3, 1, true);
    f.processor.setChannelLocked (3, true);
    const auto held = f.lane (3);

    lumbrant::test::clearLog();
    const auto armBefore = f.lane (0).armCounter;
    ASSERT_TRUE (lumbrant::test::generateAllAndWait (f.processor, generateTimeoutMs));

    for (int l = 0; l < Processor::laneCount; ++l)
    {
        if (l == 3)
            continue;
        const auto lane = f.lane (l);
        ASSERT_TRUE (lane.samplePath.isNotEmpty()) << "lane " << l;
        EXPECT_TRUE (juce::File (lane.samplePath).isAChildOf (f.pack)) << lane.samplePath;
        EXPECT_GT (Processor::libraryMatchRank (lane.category >= 0 ? lane.category : l, lane.subtype,
                                                f.libraryCategory (lane.samplePath)), 0)
            << "lane " << l << " got " << lane.samplePath;
        EXPECT_TRUE (lane.isLoop);
        EXPECT_TRUE (lane.armOnEntry);
    }
    // Two lanes never share a file when there are enough.
    for (int a = 0; a < Processor::laneCount; ++a)
        for (int b = a + 1; b < Processor::laneCount; ++b)
            EXPECT_NE (f.lane (a).samplePath, f.lane (b).samplePath) << a << " " << b;

    const auto stillHeld = f.lane (3);
    EXPECT_EQ (stillHeld.samplePath, held.samplePath);
    EXPECT_EQ (stillHeld.steps, held.steps);
    EXPECT_EQ (stillHeld.armCounter, held.armCounter);

    // The kick plays four on the floor, accented on the one.
    const auto kick = f.lane (0);
    EXPECT_EQ (kick.patternLength, 16);
    for (int s = 0; s < Processor::stepSlots; ++s)
        EXPECT_EQ (kick.steps[(size_t) s], s % 4 == 0 && s < 16) << s;
    EXPECT_EQ (kick.stepVel[0], 118);
    EXPECT_EQ (kick.armCounter, armBefore + 1);

    // The snapshot the audio thread reads carries the new samples.
    const auto snapshot = lumbrant::test::publishedSnapshot (f.processor);
    EXPECT_EQ (snapshot.channels[0].current, kick.current);
    EXPECT_EQ (f.processor.stepCount.load(), 32);
    EXPECT_GE (f.processor.generationCounter.load(), 1);

    const auto lines = logLines();
    EXPECT_EQ (countLines (lines, "queueGeneration(-1)"), 1);
    int files = 0;
    {
        const juce::ScopedLock lock (f.processor.getLaneLock());
        files = (int) f.processor.libraryFiles.size();
    }
    EXPECT_EQ (countLines (lines, "GENERATE ALL start  scopePacks=0  files=" + juce::String (files)
                                      + "  folders=1  libraryJobs=0"), 1);
    EXPECT_EQ (countLines (lines, "   lane 3 cat=-1 sub=0 loop=1 locked=1 now=Perc Loop 124bpm.wav"), 1);
    EXPECT_EQ (countLines (lines, "   lane 8 cat=9 sub=0 loop=1 locked=0 now="), 1);
    EXPECT_EQ (countLines (lines, "GENERATE ALL picks:"), 1);
    EXPECT_EQ (countLines (lines, "   lane 3 HOLD"), 1);
    EXPECT_EQ (countLines (lines, "   lane 0 -> Kick Loop "), 1);
    EXPECT_EQ (countLines (lines, " of 9 loops were pre-rendered)"), 1);
    bool readyShape = false;
    for (const auto& line : lines)
        readyShape = readyShape || line.matchesWildcard ("*  GENERATE ALL ready in * ms  (0 of 9 loops were pre-rendered)", false);
    EXPECT_TRUE (readyShape);

    // One undoable step, and the style drawn brings its swing.
    {
        const juce::ScopedLock lock (f.processor.getLaneLock());
        EXPECT_EQ (f.processor.genUndo.size(), 1u);
        EXPECT_EQ (f.processor.genUndo[0].lanes[3].regenerated, false);
    }
    EXPECT_FLOAT_EQ (f.processor.swing.load(), Processor::styleSwing (f.processor.grooveStyle.load()));
}

TEST (GenerateAll, AllLanesHeldStillDrawsAStyleAndPublishes)
{
    GenerateFixture f (1);
    ASSERT_TRUE (f.indexed);
    for (int l = 0; l < Processor::laneCount; ++l)
        f.processor.setChannelLocked (l, true);
    f.processor.setSwing (0.41f);
    f.processor.nextStyle.store (3);

    lumbrant::test::clearLog();
    ASSERT_TRUE (lumbrant::test::generateAllAndWait (f.processor, generateTimeoutMs));

    EXPECT_EQ (f.processor.grooveStyle.load(), 3);
    EXPECT_FLOAT_EQ (f.processor.swing.load(), 0.41f); // the user's swing stays
    for (int l = 0; l < Processor::laneCount; ++l)
        EXPECT_TRUE (f.lane (l).samplePath.isEmpty());
    EXPECT_EQ (countLines (logLines(), " HOLD"), 9);
    const juce::ScopedLock lock (f.processor.getLaneLock());
    EXPECT_EQ (f.processor.genUndo.size(), 1u);
}

TEST (GenerateAll, NarrowedScopeEmptiesALaneWhoseFileLiesOutside)
{
    GenerateFixture f (1);
    ASSERT_TRUE (f.indexed);
    const auto otherPack = lumbrant::test::freshFolder ("no-kicks");
    lumbrant::test::writeGrooveLoop (otherPack.getChildFile ("Clap Loop 124bpm.wav"), lumbrant::test::GrooveSound::clap, 124.0);
    ASSERT_TRUE (lumbrant::test::indexPacks (f.processor, { otherPack }, indexTimeoutMs));

    ASSERT_TRUE (lumbrant::test::generateAllAndWait (f.processor, generateTimeoutMs));
    const auto kickFile = f.lane (0).samplePath;
    ASSERT_TRUE (juce::File (kickFile).isAChildOf (f.pack));

    f.processor.setLibraryScope (1);
    lumbrant::test::clearLog();
    ASSERT_TRUE (lumbrant::test::generateAllAndWait (f.processor, generateTimeoutMs));
    EXPECT_TRUE (f.lane (0).samplePath.isEmpty());
    EXPECT_EQ (f.lane (0).current, nullptr);
    EXPECT_EQ (countLines (logLines(), "lane 0 emptied: the selected pack(s) have nothing for it"), 1);
    EXPECT_EQ (countLines (logLines(), "   lane 0 NO CANDIDATE"), 1);
    EXPECT_EQ (f.lane (0).undoStates.size(), 1u); // the sample undo brings it back
    EXPECT_EQ (f.lane (0).patternLength, 16);      // still a new pattern

    // With the whole library in scope a lane without candidates keeps its sample.
    f.processor.setLibraryScope (-1);
    f.processor.setChannelCategory (6, 8); // FX: the pack has none
    const auto synth = f.lane (6).samplePath;
    ASSERT_TRUE (lumbrant::test::generateAllAndWait (f.processor, generateTimeoutMs));
    EXPECT_EQ (f.lane (6).samplePath, synth);
}

TEST (GenerateRequests, NewestRequestWinsAndQuickClicksRunOnceMore)
{
    GenerateFixture f (1);
    ASSERT_TRUE (f.indexed);
    lumbrant::test::clearLog();

    {
        LaneLockHold hold (f.processor);
        f.processor.generateAll();
        ASSERT_TRUE (waitForStage (f.processor, "generating"));
        f.processor.generateAll();
        f.processor.generateAll();
    }
    ASSERT_TRUE (lumbrant::test::waitFor ([&] { return f.processor.generateServed (f.processor.generateRequestCounter.load()); },
                                          generateTimeoutMs));
    auto lines = logLines();
    EXPECT_EQ (countLines (lines, "queueGeneration(-1)"), 3);
    EXPECT_EQ (countLines (lines, "GENERATE ALL start"), 2);

    // A pending generate-all replaced by a one-lane request: only the lane runs.
    // The prefetch after the last generate needs the lane lock: it must be done
    // before this thread holds the lock.
    ASSERT_TRUE (lumbrant::test::waitFor ([&]
    {
        const juce::String stage (f.processor.generationWorkerStage.load());
        return stage != "generating" && stage != "pre-loading next picks";
    }, generateTimeoutMs));
    lumbrant::test::clearLog();
    const auto synthBefore = f.lane (6).samplePath;
    const auto percArms = f.lane (3).armCounter;
    {
        LaneLockHold hold (f.processor);
        f.processor.generateChannel (3); // keeps the worker busy
        ASSERT_TRUE (waitForStage (f.processor, "generating"));
        f.processor.generateAll();
        f.processor.generateChannel (3);
        EXPECT_EQ (f.processor.generateLaneMask.load(), 0x1ffu); // nobody plays: the masks add up
    }
    ASSERT_TRUE (lumbrant::test::waitFor ([&] { return f.processor.generateServed (f.processor.generateRequestCounter.load()); },
                                          generateTimeoutMs));
    lines = logLines();
    EXPECT_EQ (countLines (lines, "GENERATE ALL start"), 0);
    EXPECT_EQ (f.lane (6).samplePath, synthBefore);
    EXPECT_EQ (f.lane (3).armCounter, percArms + 2);
}

TEST (GenerateRequests, OutOfRangeLanesAndUnknownCodes)
{
    lumbrant::test::ScopedTempHome home;
    Processor p;
    lumbrant::test::clearLog();

    p.generateChannel (9);
    p.generateChannel (-1);
    EXPECT_EQ (p.generateRequestCounter.load(), 0u);
    EXPECT_EQ (countLines (logLines(), "queueGeneration"), 0);

    p.queueGeneration (9); // logged, counted and served, but nothing runs
    EXPECT_EQ (p.generateLaneMask.load(), 0u);
    ASSERT_TRUE (lumbrant::test::waitFor ([&] { return p.generateServed (1); }, generateTimeoutMs));
    EXPECT_EQ (countLines (logLines(), "queueGeneration(9)"), 1);
    EXPECT_EQ (countLines (logLines(), "GENERATE ALL"), 0);

    p.queueGeneration (-2); // the empty slot's code posts nothing
    EXPECT_EQ (p.generateRequestCounter.load(), 1u);
    EXPECT_EQ (p.generateLaneMask.load(), 0u);
}

TEST (GenerateRequests, ClosingWithARequestPendingNeverRunsIt)
{
    lumbrant::test::ScopedTempHome home;
    auto owned = std::make_unique<Processor>();
    Processor* p = owned.get();
    lumbrant::test::clearLog();

    auto hold = std::make_unique<LaneLockHold> (*p);
    p->generateAll();
    ASSERT_TRUE (waitForStage (*p, "generating"));
    p->generateAll(); // waits in the slot

    std::atomic<bool> closed { false };
    std::thread closer ([&] { owned.reset(); closed = true; });
    ASSERT_TRUE (lumbrant::test::waitFor ([&] { return p->closing.load(); }, 10000));
    hold.reset(); // the running generate goes on and the worker ends
    const bool finished = lumbrant::test::waitFor ([&] { return closed.load(); }, 30000);
    if (finished)
        closer.join();
    else
        closer.detach();
    ASSERT_TRUE (finished);

    const auto lines = logLines();
    EXPECT_EQ (countLines (lines, "queueGeneration(-1)"), 2);
    EXPECT_EQ (countLines (lines, "GENERATE ALL start"), 1);
}

TEST (GenerationWorker, AsksForARerenderOnlyOnceTempoHasSettled)
{
    lumbrant::test::ScopedTempHome home;
    Processor p;
    auto rendered = [&p]
    {
        const std::lock_guard<std::mutex> lock (p.generationMutex);
        return p.renderedHostBpm;
    };

    // The first steady host tempo asks for one pass.
    lumbrant::test::primeHostTempo (p, 124.0);
    ASSERT_TRUE (lumbrant::test::waitFor ([&] { return rendered() == 124.0; }, 10000));

    // A tempo that keeps moving asks for none.
    const double moveEnd = juce::Time::getMillisecondCounterHiRes() + 1200.0;
    double bpm = 124.0;
    while (juce::Time::getMillisecondCounterHiRes() < moveEnd)
    {
        bpm += 0.5;
        p.hostBpm.store (bpm);
        std::this_thread::sleep_for (std::chrono::milliseconds (40));
        EXPECT_EQ (rendered(), 124.0);
    }
    // Held steady, it asks again.
    EXPECT_TRUE (lumbrant::test::waitFor ([&] { return rendered() == bpm; }, 10000));
}

TEST (GenerateAll, EachStyleBringsItsOwnSwing)
{
    // Every lane on hold: only the style and its swing change.
    lumbrant::test::ScopedTempHome home;
    Processor p;
    lumbrant::test::primeHostTempo (p, 124.0);
    for (int l = 0; l < Processor::laneCount; ++l)
        p.setChannelLocked (l, true);

    struct Case
    {
        int style;
        float swing;
    };
    const Case cases[] = { { 0, 0.22f }, { 1, 0.18f }, { 2, 0.30f }, { 3, 0.27f } };
    for (const auto& c : cases)
    {
        p.nextStyle.store (c.style);
        ASSERT_TRUE (lumbrant::test::generateAllAndWait (p, generateTimeoutMs));
        EXPECT_EQ (p.grooveStyle.load(), c.style);
        EXPECT_FLOAT_EQ (p.swing.load(), c.swing) << "style " << c.style;
    }
}

TEST (GenerateAll, StyleAndFillsAreDrawnWithTheirOdds)
{
    // Style 3 seven times in ten, style 0 in 12 %, style 1 in 10 %, style 2 in
    // 8 %; fills four times in ten. Seeded, so the counts never change.
    lumbrant::test::ScopedTempHome home;
    Processor p;
    qvelThreadRandom().setSeed (20240613);
    constexpr int draws = 20000;
    int styles[4] = {}, fills = 0;
    for (int i = 0; i < draws; ++i)
    {
        p.drawNextStyle();
        const int style = p.nextStyle.load();
        ASSERT_TRUE (style >= 0 && style <= 3) << style;
        ++styles[style];
        fills += p.nextFills.load() ? 1 : 0;
    }
    const double expected[4] = { 0.12, 0.10, 0.08, 0.70 };
    for (int s = 0; s < 4; ++s)
        EXPECT_NEAR ((double) styles[s] / draws, expected[s], 0.012) << "style " << s;
    EXPECT_NEAR ((double) fills / draws, 0.40, 0.012);
}

TEST (GenerateAll, AFirstPickThatFailsFallsBackToAnotherFile)
{
    // The kick lane's only fresh candidate cannot be read; the fallback drops it
    // and draws again, and finds the lane's own current file.
    GenerateFixture f (2);
    ASSERT_TRUE (f.indexed);
    const auto good = f.pack.getChildFile (lumbrant::test::grooveFileName (lumbrant::test::GrooveSound::kick, 124.0, 0));
    const auto broken = f.pack.getChildFile (lumbrant::test::grooveFileName (lumbrant::test::GrooveSound::kick, 124.0, 1));
    ASSERT_TRUE (f.processor.loadSample (0, good));
    ASSERT_TRUE (broken.replaceWithText ("not a sample any more"));

    lumbrant::test::clearLog();
    ASSERT_TRUE (lumbrant::test::generateAllAndWait (f.processor, generateTimeoutMs));

    const auto lines = logLines();
    EXPECT_EQ (countLines (lines, "   lane 0 -> " + broken.getFileName()), 1) << "the first pick";
    EXPECT_GE (countLines (lines, "LOAD FAIL (no reader for this file): " + broken.getFullPathName()), 1);
    const auto kick = f.lane (0);
    EXPECT_EQ (kick.samplePath, good.getFullPathName());
    EXPECT_NE (kick.current, nullptr);
    EXPECT_TRUE (kick.armOnEntry);
    EXPECT_EQ (lumbrant::test::publishedSnapshot (f.processor).channels[0].current, kick.current);
}
