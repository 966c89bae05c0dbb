// What a generate installs on a loop lane is the render a load of the same file
// makes for the tempo, shift and swing the lane records: for picks prepared and
// rendered by the generate itself, for picks the prefetch left ready, and for
// prefetched picks whose swing moved by a hair after they were rendered.

#include "support/EditFixtures.h"
#include "support/GenerationFixtures.h"
#include "support/LoopFixtures.h"

#include <gtest/gtest.h>

using lumbrant::test::GrooveRig;

namespace
{
using Processor = QuorvelAudioProcessor;
constexpr double rigTempo = 124.0;

/** The lanes whose loop is not the render a load of its file makes for what the
    lane records, each with what differs; empty when every loop lane agrees. */
juce::String lanesUnlikeALoad (GrooveRig& rig)
{
    juce::String unlike;
    int loops = 0;
    for (int l = 0; l < Processor::laneCount; ++l)
    {
        const auto lane = rig.lane (l);
        if (! lane.isLoop || lane.unedited == nullptr)
            continue;
        ++loops;

        auto fresh = lumbrant::test::processorWithIdleWorker();
        fresh->hostBpm = rigTempo;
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
    EXPECT_EQ (lanesUnlikeALoad (rig).toStdString(), "") << "picks rendered by the generate";

    ASSERT_TRUE (rig.settle (Processor::requestAll));
    EXPECT_EQ (lanesUnlikeALoad (rig).toStdString(), "") << "picks the prefetch left ready";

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
    EXPECT_EQ (lanesUnlikeALoad (rig).toStdString(), "") << "a prefetched pick whose swing moved by a hair";
}
