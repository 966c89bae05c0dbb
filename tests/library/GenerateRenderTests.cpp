// What a generate installs on a loop lane is the render a load of the same file
// makes for the tempo, shift and swing the lane records: for picks prepared and
// rendered by the generate itself, for picks the prefetch left ready, for
// prefetched picks whose swing moved by a hair after they were rendered, and for
// prefetched loops fitted to bars against a tempo the host has since left.

#include "support/EditFixtures.h"
#include "support/GenerationFixtures.h"
#include "support/LoopFixtures.h"
#include "support/SampleFiles.h"
#include "support/SignalMakers.h"

#include <gtest/gtest.h>

using lumbrant::test::GrooveRig;
using lumbrant::test::GrooveSound;
using lumbrant::test::grooveLoop;

namespace
{
using Processor = QuorvelAudioProcessor;
constexpr double rigTempo = 124.0;

/** The lanes whose loop is not the render a load of its file makes, with the
    host at `tempo`, for what the lane records, each with what differs; empty
    when every loop lane agrees. */
juce::String lanesUnlikeALoad (Processor& p, double tempo = rigTempo)
{
    juce::String unlike;
    int loops = 0;
    for (int l = 0; l < Processor::laneCount; ++l)
    {
        Processor::SampleChannel lane;
        {
            const juce::ScopedLock lock (p.getLaneLock());
            lane = p.lanes[(size_t) l];
        }
        if (! lane.isLoop || lane.unedited == nullptr)
            continue;
        ++loops;

        auto fresh = lumbrant::test::processorWithIdleWorker();
        fresh->hostBpm = tempo;
        fresh->hostTempoKnown = true;
        fresh->setSwing (lane.loopRenderedSwing);
        if (! fresh->loadSample (l, juce::File (lane.samplePath)))
        {
            unlike << " lane " << l << ": not loaded;";
            continue;
        }
        const juce::ScopedLock lock (fresh->getLaneLock());
        const auto& loaded = fresh->lanes[(size_t) l];
        if (lumbrant::test::differingSamples (lane.unedited, loaded.unedited) != 0)
            unlike << " lane " << l << ": another render;";
        if (loaded.loopRenderedBpm != lane.loopRenderedBpm || loaded.loopRenderedPitch != lane.loopRenderedPitch)
            unlike << " lane " << l << ": rendered for another tempo or shift;";
        if (loaded.bars != lane.bars)
            unlike << " lane " << l << ": " << lane.bars << " bars, a load fits " << loaded.bars << ";";
    }
    return loops > 0 ? unlike : juce::String ("no loop lane");
}
} // namespace

TEST (GenerateRender, EveryPathOfAGenerateInstallsTheRenderALoadMakes)
{
    GrooveRig rig;
    ASSERT_TRUE (rig.indexed);
    auto& p = rig.processor;

    ASSERT_TRUE (rig.settle (Processor::requestAll));
    EXPECT_EQ (lanesUnlikeALoad (p).toStdString(), "") << "picks rendered by the generate";

    ASSERT_TRUE (rig.settle (Processor::requestAll));
    EXPECT_EQ (lanesUnlikeALoad (p).toStdString(), "") << "picks the prefetch left ready";

    // The swing moves by less than a prefetched render's tolerance after the
    // prefetch has rendered: the picks are taken as they are, and each lane must
    // record the swing its render was made with, not the one in force at the commit.
    p.setSwing (0.3f);
    ASSERT_TRUE (rig.settle (Processor::requestAll));
    p.prefetchJobObserver = [&p] (int) { p.setSwing (0.303f); };
    ASSERT_TRUE (rig.settle (3)); // the prefetch of lane 3 renders at 0.3, then the swing moves
    p.prefetchJobObserver = nullptr;
    ASSERT_TRUE (rig.settle (3));
    EXPECT_FLOAT_EQ (rig.lane (3).loopRenderedSwing, 0.3f);
    EXPECT_EQ (lanesUnlikeALoad (p).toStdString(), "") << "a prefetched pick whose swing moved by a hair";
}

TEST (GenerateRender, APrefetchedLoopFittedAgainstAnotherTempoIsPreparedAgain)
{
    // Two 3 s perc loops whose names give no tempo: one bar at 80 BPM or two at
    // 160. The prefetch fits its pick against 150 BPM (two bars); with the host at
    // 90 since, the generate that takes it must fit it as a load does now (a bar).
    const lumbrant::test::ScopedTempHome home;
    Processor p;
    lumbrant::test::primeHostTempo (p, 150.0);
    const auto pack = lumbrant::test::freshFolder ("fit-pack");
    int variant = 0;
    for (const char* name : { "Perc Loop A.wav", "Perc Loop B.wav" })
        lumbrant::test::writeWav (pack.getChildFile (name),
                                  lumbrant::test::toStereo (grooveLoop (GrooveSound::perc, 80.0, 1, 44100.0, variant++)),
                                  44100.0);
    ASSERT_TRUE (lumbrant::test::indexPacks (p, { pack }, 120000));

    ASSERT_TRUE (lumbrant::generation::requestAndWait (p, 3, true, 60000)); // and the prefetch of lane 3
    ASSERT_TRUE (p.prefetched[3].valid);
    lumbrant::test::primeHostTempo (p, 90.0);
    ASSERT_TRUE (lumbrant::generation::requestAndWait (p, 3, true, 60000));
    EXPECT_EQ (lanesUnlikeALoad (p, 90.0).toStdString(), "");
    const juce::ScopedLock lock (p.getLaneLock());
    EXPECT_TRUE (p.lanes[3].isLoop);
    EXPECT_EQ (p.lanes[3].bars, 1);
}
