// Generate undo and redo end to end: requests through the generation worker's
// slot on an indexed fixture pack, the 30-deep stacks, held lanes, vanished
// files, the restored swing, and the re-render flag a restore raises for loops
// left in the wrong key.

#include "support/GenerationFixtures.h"
#include "support/ProcessorHarness.h"

#include <gtest/gtest.h>

#include <mutex>

using lumbrant::test::GrooveRig;

namespace
{
using Processor = QuorvelAudioProcessor;

/** Lane by lane, what a generate undo entry holds, and the globals. */
void expectSame (const Processor::GenSnapshot& a, const Processor::GenSnapshot& b, const char* when)
{
    for (int l = 0; l < Processor::laneCount; ++l)
    {
        const auto& x = a.lanes[(size_t) l];
        const auto& y = b.lanes[(size_t) l];
        EXPECT_EQ (x.samplePath, y.samplePath) << when << " lane " << l;
        EXPECT_EQ (x.steps, y.steps) << when << " lane " << l;
        EXPECT_EQ (x.stepVel, y.stepVel) << when << " lane " << l;
        EXPECT_EQ (x.stepDelay, y.stepDelay) << when << " lane " << l;
        EXPECT_EQ (x.patternLength, y.patternLength) << when << " lane " << l;
        EXPECT_EQ (x.semitones, y.semitones) << when << " lane " << l;
        EXPECT_EQ (x.targetRoot, y.targetRoot) << when << " lane " << l;
    }
    EXPECT_EQ (a.style, b.style) << when;
    EXPECT_EQ (a.stepCount, b.stepCount) << when;
    EXPECT_FLOAT_EQ (a.swing, b.swing) << when;
    EXPECT_EQ (a.fills, b.fills) << when;
}

bool anyPathDiffers (const Processor::GenSnapshot& a, const Processor::GenSnapshot& b)
{
    for (int l = 0; l < Processor::laneCount; ++l)
        if (a.lanes[(size_t) l].samplePath != b.lanes[(size_t) l].samplePath)
            return true;
    return false;
}
} // namespace

TEST (GenerateUndo, UndoAndRedoStepBetweenGenerates)
{
    GrooveRig rig;
    ASSERT_TRUE (rig.indexed);
    EXPECT_EQ (rig.processor.getGenerateUndoCount(), 0);

    ASSERT_TRUE (rig.settle (Processor::requestAll));
    const auto first = rig.capture();
    ASSERT_TRUE (rig.settle (Processor::requestAll));
    const auto second = rig.capture();
    ASSERT_TRUE (anyPathDiffers (first, second));
    EXPECT_EQ (rig.processor.getGenerateUndoCount(), 2);
    EXPECT_EQ (rig.processor.getGenerateRedoCount(), 0);

    // The user's swing afterwards does not survive the undo, and stays the user's.
    rig.processor.setSwing (0.9f);
    const auto arms = rig.lane (5).armCounter;
    ASSERT_TRUE (rig.settle (Processor::requestUndo));
    expectSame (rig.capture(), first, "after undo");
    EXPECT_TRUE (rig.processor.swingUser.load());
    EXPECT_EQ (rig.processor.getGenerateUndoCount(), 1);
    EXPECT_EQ (rig.processor.getGenerateRedoCount(), 1);

    // The reloaded sample plays: it is the lane's, published and armed.
    const auto bass = rig.lane (5);
    ASSERT_NE (bass.current, nullptr);
    EXPECT_EQ (bass.name, juce::File (first.lanes[5].samplePath).getFileName());
    EXPECT_GT (bass.armCounter, arms);
    EXPECT_TRUE (bass.armOnEntry);
    EXPECT_EQ (lumbrant::test::publishedSnapshot (rig.processor).channels[5].current, bass.current);

    ASSERT_TRUE (rig.settle (Processor::requestRedo));
    auto redone = rig.capture();
    EXPECT_FLOAT_EQ (redone.swing, 0.9f); // the present state the undo stored
    redone.swing = second.swing;
    expectSame (redone, second, "after redo");
    EXPECT_EQ (rig.processor.getGenerateUndoCount(), 2);
    EXPECT_EQ (rig.processor.getGenerateRedoCount(), 0);
}

TEST (GenerateUndo, ThirtyDeepAndANewGenerateEmptiesRedo)
{
    GrooveRig rig (1);
    ASSERT_TRUE (rig.indexed);
    // One lane without candidates keeps each generate cheap (a new pattern, no
    // file); a tune set after each generate tells the entries apart.
    for (int l = 0; l < Processor::laneCount; ++l)
        rig.processor.setChannelLocked (l, l != 6);
    rig.processor.setChannelCategory (6, 8); // FX: the pack has none

    Processor::GenSnapshot afterFirst;
    for (int g = 0; g < 31; ++g)
    {
        ASSERT_TRUE (rig.settle (Processor::requestAll)) << g;
        rig.processor.setChannelTune (6, g % 25 - 12);
        if (g == 0)
            afterFirst = rig.capture();
    }
    EXPECT_EQ (rig.processor.getGenerateUndoCount(), 30);

    for (int u = 0; u < 30; ++u)
        ASSERT_TRUE (rig.settle (Processor::requestUndo)) << u;
    expectSame (rig.capture(), afterFirst, "after 30 undos");
    EXPECT_EQ (rig.processor.getGenerateUndoCount(), 0);
    EXPECT_EQ (rig.processor.getGenerateRedoCount(), 30);

    // The 31st undo finds the stack empty: it posts nothing and changes nothing.
    const auto counter = rig.processor.generationCounter.load();
    const auto requests = rig.processor.generateRequestCounter.load();
    ASSERT_TRUE (rig.settle (Processor::requestUndo));
    EXPECT_EQ (rig.processor.generateRequestCounter.load(), requests);
    EXPECT_EQ (rig.processor.generationCounter.load(), counter);
    expectSame (rig.capture(), afterFirst, "after the 31st undo");
    EXPECT_EQ (rig.processor.getGenerateRedoCount(), 30);

    ASSERT_TRUE (rig.settle (Processor::requestAll));
    EXPECT_EQ (rig.processor.getGenerateUndoCount(), 1);
    EXPECT_EQ (rig.processor.getGenerateRedoCount(), 0);
    ASSERT_TRUE (rig.settle (Processor::requestRedo));
    EXPECT_EQ (rig.processor.getGenerateUndoCount(), 1);
}

TEST (GenerateUndo, HeldLanesAreLeftAloneBothWays)
{
    GrooveRig rig;
    ASSERT_TRUE (rig.indexed);
    ASSERT_TRUE (rig.settle (Processor::requestAll));

    // Lane 3 is on hold while the second generate stores its entry, then let go.
    rig.processor.setChannelLocked (3, true);
    ASSERT_TRUE (rig.settle (Processor::requestAll));
    rig.processor.setChannelLocked (3, false);
    rig.processor.setStep (3, 5, ! rig.lane (3).steps[5]);
    const auto percBefore = rig.lane (3);

    // Lane 6 is put on hold after the generate.
    rig.processor.setChannelLocked (6, true);
    const auto synthBefore = rig.lane (6);

    ASSERT_TRUE (rig.settle (Processor::requestUndo));
    for (const auto& [l, before] : { std::pair<int, const Processor::SampleChannel&> { 3, percBefore },
                                     std::pair<int, const Processor::SampleChannel&> { 6, synthBefore } })
    {
        const auto after = rig.lane (l);
        EXPECT_EQ (after.samplePath, before.samplePath) << l;
        EXPECT_EQ (after.current, before.current) << l;
        EXPECT_EQ (after.steps, before.steps) << l;
        EXPECT_EQ (after.armCounter, before.armCounter) << l;
    }
}

TEST (GenerateUndo, VanishedFileKeepsTheSampleAndRestoresThePattern)
{
    GrooveRig rig;
    ASSERT_TRUE (rig.indexed);
    ASSERT_TRUE (rig.settle (Processor::requestAll));
    const auto first = rig.capture();
    ASSERT_TRUE (rig.settle (Processor::requestAll));
    const auto second = rig.lane (2);
    ASSERT_NE (second.samplePath, first.lanes[2].samplePath);

    ASSERT_TRUE (juce::File (first.lanes[2].samplePath).deleteFile());
    ASSERT_TRUE (rig.settle (Processor::requestUndo));

    const auto hat = rig.lane (2);
    EXPECT_EQ (hat.samplePath, second.samplePath);
    EXPECT_EQ (hat.current, second.current);
    EXPECT_EQ (hat.steps, first.lanes[2].steps);
    EXPECT_EQ (hat.stepVel, first.lanes[2].stepVel);
    EXPECT_EQ (hat.patternLength, first.lanes[2].patternLength);
    // The other lanes came back.
    EXPECT_EQ (rig.lane (0).samplePath, first.lanes[0].samplePath);
}

TEST (GenerateUndo, LoopLeftInTheWrongKeyAsksForARenderWithoutTheWorkerMutex)
{
    GrooveRig rig;
    ASSERT_TRUE (rig.indexed);
    ASSERT_TRUE (rig.settle (Processor::requestAll));
    ASSERT_TRUE (rig.settle (Processor::requestAll));

    // The undo reloads lane 7's first loop at today's tune (+3) and then puts the
    // stored tune (0) back, so that render is three semitones off.
    // The re-render it asks for runs to its end first (its pass takes the lane lock).
    const auto beforeTune = rig.processor.generationCounter.load();
    rig.processor.setChannelTune (7, 3);
    ASSERT_TRUE (lumbrant::test::waitFor ([&] { return ! rig.processor.loopRenderPending.load()
                                                       && rig.processor.generationCounter.load() != beforeTune; },
                                          10000));

    auto& p = rig.processor;
    const auto counter = p.generationCounter.load();
    bool served = false;
    {
        // The undo waits at its first lane lock while this thread takes the
        // worker's mutex; then the whole restore runs with the mutex held here.
        juce::CriticalSection& laneLock = p.getLaneLock();
        laneLock.enter();
        p.queueGeneration (Processor::requestUndo);
        const bool taken = lumbrant::test::waitFor ([&] { return p.pendingRequest.load() == Processor::requestNone; },
                                                    10000);
        std::unique_lock<std::mutex> workerMutex (p.generationMutex);
        laneLock.exit();
        ASSERT_TRUE (taken);
        served = lumbrant::test::waitFor ([&] { return p.generationCounter.load() != counter; }, 30000);
        // The worker cannot reach its next pass meanwhile: the flag is still up,
        // and the lane still holds the render made at the old tune.
        EXPECT_TRUE (p.loopRenderPending.load());
        const auto vocal = rig.lane (7);
        EXPECT_EQ (vocal.semitones, 0);
        EXPECT_NEAR (vocal.loopRenderedPitch, 3.0 + vocal.keyShift, 1.0e-6);
    }
    ASSERT_TRUE (served);
}

TEST (GenerateUndo, LoadSamplePackScopesItAndGenerates)
{
    GrooveRig rig (1);
    ASSERT_TRUE (rig.indexed);
    const auto pack = lumbrant::test::freshFolder ("second-pack");
    lumbrant::test::writeGroovePack (pack, 124.0, 1);

    const int scopeCount = [&] { const juce::ScopedLock lock (rig.processor.getLaneLock()); return rig.processor.scopeChangeCount; }();
    const auto requests = rig.processor.generateRequestCounter.load();
    const auto loaded = rig.processor.loadSamplePack (pack);

    EXPECT_EQ (loaded.fileCount, rig.processor.getLibraryFileCount());
    EXPECT_EQ (loaded.filledLanes, 0); // the names from before the generate it posts
    EXPECT_EQ (rig.processor.generateRequestCounter.load(), requests + 1);
    EXPECT_EQ (rig.processor.getLibraryScope(), 1);
    {
        const juce::ScopedLock lock (rig.processor.getLaneLock());
        EXPECT_EQ (rig.processor.scopeChangeCount, scopeCount + 1);
    }
    ASSERT_TRUE (lumbrant::test::waitFor ([&] { return rig.processor.generateServed (requests + 1); }, 60000));
    for (int l = 0; l < Processor::laneCount; ++l)
        EXPECT_TRUE (juce::File (rig.lane (l).samplePath).isAChildOf (pack)) << l;

    // A folder that is no pack posts nothing.
    const auto none = rig.processor.loadSamplePack (pack.getChildFile ("missing"));
    EXPECT_EQ (none.filledLanes, Processor::laneCount);
    EXPECT_EQ (rig.processor.generateRequestCounter.load(), requests + 1);
}
