// What a generate installs on a loop lane is the render a load of the same file
// makes for the tempo, shift and swing the lane records: for picks prepared and
// rendered by the generate itself, for picks the prefetch left ready, for
// prefetched picks whose swing moved by a hair after they were rendered, and for
// prefetched loops fitted to bars against a tempo the host has since left; and a
// generate undo brings loops back fitted as they were.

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

/** The lanes (all, or only `onlyLane`) whose loop is not the render a load of
    its file makes, with the host at `tempo`, for what the lane records, each
    with what differs; empty when every such loop lane agrees. */
juce::String lanesUnlikeALoad (Processor& p, double tempo = rigTempo, int onlyLane = -1)
{
    juce::String unlike;
    int loops = 0;
    for (int l = 0; l < Processor::laneCount; ++l)
    {
        if (onlyLane >= 0 && l != onlyLane)
            continue;
        Processor::SampleChannel lane;
        {
            const juce::ScopedLock lock (p.getLaneLock());
            lane = p.lanes[(size_t) l];
        }
        if (! lane.isLoop || lane.unedited == nullptr)
            continue;
        ++loops;

        auto fresh = lumbrant::test::processorWithLoadedLoop (tempo, lane.loopRenderedSwing, l,
                                                              juce::File (lane.samplePath));
        const juce::ScopedLock lock (fresh->getLaneLock());
        const auto& loaded = fresh->lanes[(size_t) l];
        if (! lumbrant::test::sameAudio (lane.unedited, loaded.unedited))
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

    int rendered = 0;
    for (const auto& slot : p.prefetched)
        rendered += slot.valid && slot.rendered != nullptr ? 1 : 0;
    ASSERT_GT (rendered, 0) << "the prefetch left renders ready";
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
    // Perc loops of 3 s whose names give no tempo: one bar at 80 BPM or two at
    // 160. The prefetch fits its picks against the host tempo of the moment; a
    // generate that takes them after the host has moved fits them as a load does.
    const lumbrant::test::ScopedTempHome home;
    Processor p;
    lumbrant::test::primeHostTempo (p, 150.0);
    const auto pack = lumbrant::test::freshFolder ("fit-pack");
    int variant = 0;
    for (const char* name : { "Perc Loop A.wav", "Perc Loop B.wav", "Perc Loop C.wav", "Perc Loop D.wav" })
        lumbrant::test::writeWav (pack.getChildFile (name),
                                  lumbrant::test::toStereo (grooveLoop (GrooveSound::perc, 80.0, 1, 44100.0, variant++)),
                                  44100.0);
    ASSERT_TRUE (lumbrant::test::indexPacks (p, { pack }, 120000));
    const auto request = [&p] (int code) { return lumbrant::generation::requestAndWait (p, code, true, 60000); };
    const auto bars = [&p] (int lane)
    {
        const juce::ScopedLock lock (p.getLaneLock());
        return p.lanes[(size_t) lane].isLoop ? p.lanes[(size_t) lane].bars : 0;
    };

    // Both perc lanes and their prefetched picks are fitted against 150: two bars.
    ASSERT_TRUE (request (Processor::requestAll));
    ASSERT_EQ (bars (3), 2);
    ASSERT_TRUE (p.prefetched[3].valid && p.prefetched[4].valid);

    // GENERATE ALL at 90 takes the picks: a bar each, as a load at 90 fits them.
    lumbrant::test::primeHostTempo (p, 90.0);
    ASSERT_TRUE (request (Processor::requestAll));
    EXPECT_EQ (bars (3), 1);
    EXPECT_EQ (bars (4), 1);
    EXPECT_EQ (lanesUnlikeALoad (p, 90.0).toStdString(), "");

    // Its undo brings the first picks back as they were: fitted against 150.
    ASSERT_TRUE (request (Processor::requestUndo));
    EXPECT_EQ (bars (3), 2);
    EXPECT_EQ (bars (4), 2);

    // One lane generated at 150 takes the pick prefetched at 90: two bars again.
    ASSERT_TRUE (p.prefetched[3].valid);
    lumbrant::test::primeHostTempo (p, 150.0);
    ASSERT_TRUE (request (3));
    EXPECT_EQ (bars (3), 2);
    EXPECT_EQ (lanesUnlikeALoad (p, 150.0, 3).toStdString(), "");
}
