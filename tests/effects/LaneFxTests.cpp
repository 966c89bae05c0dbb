// The lane chain's own rules: nothing before prepare, the effect tail, the stop
// of the post stage once a silent lane's tail has died away, and the idle state.
// They hold whatever the six stages do to the audio.

#include "effects/LaneFx.h"
#include "effects/ParameterTables.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace QuorvelFx;

namespace
{
constexpr double rate = 44100.0;

Params delayRecord (float sync, float timeMs, float feedback)
{
    auto p = defaults (QuorvelFx::delay);
    p.on = true;
    p.v[0] = sync;
    p.v[1] = timeMs;
    p.v[2] = feedback;
    return p;
}

Records recordsWith (int effect, Params record)
{
    Records records;
    for (int e = 0; e < effectCount; ++e)
        records[(size_t) e] = defaults (e);
    records[(size_t) effect] = record;
    return records;
}

/** Runs silent blocks of 512 with the lane inactive; the samples after which the
    post stage stopped running, or -1 when it ran throughout. */
long long silentSamplesUntilStop (LaneFx& chain, const Records& records, double bpm, long long limit)
{
    std::vector<float> l (512, 0.0f), r (512, 0.0f);
    for (long long done = 0; done < limit; done += 512)
        if (! chain.processPost (l.data(), r.data(), 512, records, bpm, false))
            return done;
    return -1;
}
} // namespace

TEST (LaneFx, NothingHappensBeforePrepare)
{
    LaneFx chain;
    std::vector<float> l (256, 0.5f), r (256, -0.5f);
    auto records = recordsWith (QuorvelFx::delay, delayRecord (0, 100, 50));
    for (auto& record : records)
        record.on = true;
    chain.processPre (l.data(), r.data(), 256, records);
    EXPECT_FALSE (chain.processPost (l.data(), r.data(), 256, records, 120.0, true));
    EXPECT_EQ (l, std::vector<float> (256, 0.5f));
    EXPECT_EQ (r, std::vector<float> (256, -0.5f));
}

TEST (LaneFx, TheTailFollowsTheTimeTheDelayPlaysAt)
{
    struct Case { Params delay; Params reverb; double bpm; double tail; };
    auto reverb = defaults (QuorvelFx::reverb);
    reverb.on = true;
    reverb.v[1] = 10.0f;
    const Case cases[] = {
        { delayRecord (0, 375, 0), {}, 120, 0.375 },
        { delayRecord (0, 2000, 95), {}, 120, 30.0 },
        // 1/2 at 60 bpm plays every 2 s: 40 % feedback needs the 30 s cap, not 7.65 s.
        { delayRecord (6, 375, 40), {}, 60, 30.0 },
        // 1/8 at 120 bpm plays every 0.25 s.
        { delayRecord (2, 375, 40), {}, 120, 2.0 * 0.25 * 6.907755 / -std::log (0.4) + 2.0 },
        { {}, reverb, 120, 13.3 },
    };
    for (const auto& c : cases)
        EXPECT_NEAR (LaneFx::effectTail (c.delay, c.reverb, c.bpm), c.tail, 1.0e-3) << c.delay.v[0] << " " << c.bpm;

    EXPECT_NEAR (LaneFx::delaySeconds (delayRecord (6, 375, 40), 40.0), 1.5, 1.0e-9) << "3 s halved";
    EXPECT_NEAR (LaneFx::delaySeconds (delayRecord (6, 375, 40), 20.0), 2.0, 1.0e-9) << "at least 30 bpm";
    EXPECT_NEAR (LaneFx::delaySeconds (delayRecord (0, 5000, 40), 120.0), 2.0, 1.0e-9) << "TIME clamped";
    // A host that reports no tempo: the tail follows the floor the delay plays at.
    EXPECT_NEAR (LaneFx::delaySeconds (delayRecord (6, 375, 40), std::nan ("")), 2.0, 1.0e-9) << "NaN tempo";
    EXPECT_NEAR (LaneFx::delaySeconds (delayRecord (6, 375, 40), 0.0), 2.0, 1.0e-9) << "no tempo";
}

TEST (LaneFx, ThePostStageStopsOnlyWhenTheTailHasPassedAndTheOutputIsQuiet)
{
    // No feedback: the delay stops right after its own time.
    {
        LaneFx chain;
        chain.prepare (rate);
        const auto records = recordsWith (QuorvelFx::delay, delayRecord (0, 375, 0));
        std::vector<float> l (512, 0.0f), r (512, 0.0f);
        EXPECT_TRUE (chain.processPost (l.data(), r.data(), 512, records, 120.0, true));
        const auto stoppedAfter = silentSamplesUntilStop (chain, records, 120.0, 10 * 44100);
        EXPECT_GE (stoppedAfter, (long long) (0.375 * rate) - 512);
        EXPECT_LE (stoppedAfter, (long long) (0.375 * rate) + 1024);
    }
    // FREE 2000 ms at 95 %: past the 30 s cap an echo still sounds; the stage runs
    // on for a whole echo period after it instead of cutting it off in the gap.
    {
        LaneFx chain;
        chain.prepare (rate);
        // MIX 0: the echo put in below reaches the output once, as an echo would,
        // but does not go on repeating there, so the output is quiet after it.
        auto delay = delayRecord (0, 2000, 95);
        delay.v[6] = 0.0f;
        const auto records = recordsWith (QuorvelFx::delay, delay);
        std::vector<float> l (512, 0.0f), r (512, 0.0f);
        EXPECT_TRUE (chain.processPost (l.data(), r.data(), 512, records, 120.0, true));
        EXPECT_EQ (silentSamplesUntilStop (chain, records, 120.0, (long long) (29.5 * rate)), -1) << "within the tail";
        l[100] = r[100] = 0.3f; // what an echo at -7 dB, 0.5 s before the tail ends, looks like to the chain
        EXPECT_TRUE (chain.processPost (l.data(), r.data(), 512, records, 120.0, false));
        l[100] = r[100] = 0.0f;
        const auto stoppedAfter = silentSamplesUntilStop (chain, records, 120.0, 60 * 44100);
        EXPECT_GE (stoppedAfter, (long long) (2.0 * rate) - 512);
        EXPECT_LE (stoppedAfter, (long long) (2.0 * rate) + 1024);
    }
}

TEST (LaneFx, IdleAfterPrepareAfterBothPostEffectsGoOffAndAfterAFullClear)
{
    LaneFx chain;
    chain.prepare (rate);
    EXPECT_TRUE (chain.isIdle());

    std::vector<float> l (64, 0.1f), r (64, 0.1f);
    auto records = recordsWith (QuorvelFx::delay, delayRecord (0, 100, 20));
    chain.processPost (l.data(), r.data(), 64, records, 120.0, true);
    EXPECT_FALSE (chain.isIdle());
    EXPECT_TRUE (chain.delayRan);

    records[QuorvelFx::delay].on = false;
    EXPECT_FALSE (chain.processPost (l.data(), r.data(), 64, records, 120.0, true));
    EXPECT_FALSE (chain.delayRan);
    EXPECT_TRUE (chain.isIdle());

    // A pre stage that ran keeps the chain from idling until it has been cleared.
    records[QuorvelFx::filter].on = true;
    chain.processPre (l.data(), r.data(), 64, records);
    EXPECT_FALSE (chain.isIdle());
    records[QuorvelFx::filter].on = false;
    chain.processPre (l.data(), r.data(), 64, records);
    EXPECT_TRUE (chain.isIdle());

    records[QuorvelFx::reverb].on = true;
    chain.processPost (l.data(), r.data(), 64, records, 120.0, true);
    chain.clear();
    EXPECT_TRUE (chain.isIdle());
    EXPECT_EQ (chain.silentSamples, LaneFx::idle);
}
