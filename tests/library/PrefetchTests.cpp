// The prefetch of the next picks, end to end on an indexed fixture pack: what a
// second GENERATE ALL takes ready, what a tempo or scope change between the two
// costs, a one-lane generate, and a click during a running prefetch.

#include "support/GenerationFixtures.h"
#include "support/ProcessorHarness.h"

#include <gtest/gtest.h>

#include <mutex>
#include <set>

using lumbrant::test::GrooveRig;

namespace
{
using Processor = QuorvelAudioProcessor;

/** K of the newest "GENERATE ALL ready in X ms  (K of 9 loops were pre-rendered)"
    line, -1 when there is none. */
int preRenderedCount()
{
    const auto lines = lumbrant::test::logLines();
    for (int i = lines.size(); --i >= 0;)
        if (lines[i].contains ("GENERATE ALL ready in "))
            return lines[i].fromLastOccurrenceOf ("(", false, false).getIntValue();
    return -1;
}

int loopLanes (GrooveRig& rig)
{
    int loops = 0;
    for (int l = 0; l < Processor::laneCount; ++l)
        loops += rig.lane (l).isLoop ? 1 : 0;
    return loops;
}

/** The files the prefetch left ready, read while the worker is idle. */
std::array<juce::String, Processor::laneCount> readyFiles (Processor& p)
{
    std::array<juce::String, Processor::laneCount> files;
    for (int l = 0; l < Processor::laneCount; ++l)
        files[(size_t) l] = p.prefetched[(size_t) l].valid ? p.prefetched[(size_t) l].file.getFullPathName() : "";
    return files;
}
} // namespace

TEST (Prefetch, SecondGenerateAllFindsEveryLoopReady)
{
    GrooveRig rig;
    ASSERT_TRUE (rig.indexed);
    ASSERT_TRUE (rig.settle (Processor::requestAll));
    EXPECT_EQ (preRenderedCount(), 0);
    const auto ready = readyFiles (rig.processor);

    ASSERT_TRUE (rig.settle (Processor::requestAll));
    EXPECT_EQ (preRenderedCount(), loopLanes (rig));
    EXPECT_EQ (loopLanes (rig), Processor::laneCount);
    for (int l = 0; l < Processor::laneCount; ++l)
        EXPECT_EQ (rig.lane (l).samplePath, ready[(size_t) l]) << l;
}

TEST (Prefetch, TempoOrScopeChangeMeansNothingComesReady)
{
    GrooveRig rig;
    ASSERT_TRUE (rig.indexed);

    // One beat per minute more: the prepared picks still serve, their renders do not.
    ASSERT_TRUE (rig.settle (Processor::requestAll));
    const auto ready = readyFiles (rig.processor);
    lumbrant::test::primeHostTempo (rig.processor, 125.0);
    ASSERT_TRUE (rig.settle (Processor::requestAll));
    EXPECT_EQ (preRenderedCount(), 0);
    for (int l = 0; l < Processor::laneCount; ++l)
        EXPECT_EQ (rig.lane (l).samplePath, ready[(size_t) l]) << l;
    EXPECT_NEAR (rig.lane (0).loopRenderedBpm, 125.0, 1.0e-9);

    // The same scope set again still moves the scope on: every slot is refused.
    rig.processor.setLibraryScopeSet ({});
    ASSERT_TRUE (rig.settle (Processor::requestAll));
    EXPECT_EQ (preRenderedCount(), 0);
}

TEST (Prefetch, OneLaneGeneratePrefetchesThatLaneOnly)
{
    GrooveRig rig;
    ASSERT_TRUE (rig.indexed);
    ASSERT_TRUE (rig.settle (Processor::requestAll));
    const auto before = readyFiles (rig.processor);

    std::mutex seenMutex;
    std::set<int> seen;
    rig.processor.prefetchJobObserver = [&] (int lane)
    {
        const std::lock_guard<std::mutex> lock (seenMutex);
        seen.insert (lane);
    };
    ASSERT_TRUE (rig.settle (3));
    EXPECT_EQ (seen, std::set<int> { 3 });

    const auto after = readyFiles (rig.processor);
    for (int l = 0; l < Processor::laneCount; ++l)
        if (l != 3)
            EXPECT_EQ (after[(size_t) l], before[(size_t) l]) << l;
    EXPECT_TRUE (after[3].isNotEmpty());
    EXPECT_NE (after[3], rig.lane (3).samplePath);
}

TEST (Prefetch, AClickDuringThePrefetchStopsItAtOnce)
{
    GrooveRig rig;
    ASSERT_TRUE (rig.indexed);

    // The first prefetch job to start posts the next GENERATE ALL: no further
    // job may start, and at most the ones already running alongside it finish.
    std::atomic<int> jobsStarted { 0 };
    std::atomic<bool> clicked { false }, posted { false };
    auto& p = rig.processor;
    // The request number the next generate gets (loop re-render passes move the
    // generation counter too, so the request is what tells the prefetch apart).
    const uint32_t first = p.generateRequestCounter.load() + 1;
    p.prefetchJobObserver = [&] (int)
    {
        if (p.generateServedCounter.load() != first)
            return; // only the prefetch after the first generate
        ++jobsStarted;
        if (! clicked.exchange (true))
        {
            p.generateAll();
            posted.store (true);
        }
    };

    lumbrant::test::clearLog();
    p.generateAll();
    ASSERT_TRUE (lumbrant::test::waitFor ([&] { return posted.load(); }, 60000));
    const auto second = p.generateRequestCounter.load();
    ASSERT_TRUE (lumbrant::test::waitFor ([&] { return p.generateServed (second); }, 60000));

    EXPECT_GE (jobsStarted.load(), 1);
    EXPECT_LE (jobsStarted.load(), 3); // the prefetch's own width; nine lanes were to be prefetched
    int starts = 0;
    for (const auto& line : lumbrant::test::logLines())
        starts += line.contains ("GENERATE ALL start") ? 1 : 0;
    EXPECT_EQ (starts, 2);
    EXPECT_LE (preRenderedCount(), 3);
}
