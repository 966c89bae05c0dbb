// The meters the editor polls, the analyser ring and the master stage.

#include "support/PlaybackRig.h"

#include <gtest/gtest.h>

using namespace lumbrant::test;

// Two kinds of peak share one rule: a block only raises the stored value, and a reader or a click
// brings it down. A constant sample makes each expected peak plain arithmetic.
TEST (PlaybackMeters, PeaksAreOnlyRaisedSoAnEditorResetIsNeverLost)
{
    auto p = quietProcessor();
    loadLane (*p, 2, constantSample (96000, 0.5f), 48000.0, false);
    HostRun run (*p, 48000.0, 120.0);
    run.process (512);
    EXPECT_FLOAT_EQ (p->masterPeakLeft.load(), 0.5f);
    EXPECT_FLOAT_EQ (p->masterPeakHold.load(), 0.5f);
    EXPECT_FLOAT_EQ (p->lanePeaks[2].load(), 0.5f);
    EXPECT_FLOAT_EQ (p->lanePeakSinceRead[2].load(), 0.5f);

    // The editor's timer takes the peaks since its last read; the next block
    // raises them again.
    EXPECT_FLOAT_EQ (p->masterPeakLeft.exchange (0.0f), 0.5f);
    EXPECT_FLOAT_EQ (p->lanePeakSinceRead[2].exchange (0.0f), 0.5f);
    // The sample's 0.5 times volume 0.2 gives 0.1. The peaks taken above must read exactly that,
    // so the new volume has to hold from the block's first sample: a glide down from the old level
    // would leave a higher peak.
    changeLane (*p, 2, [] (Lane& l) { l.volume = 0.2f; });
    run.process (512);
    EXPECT_FLOAT_EQ (p->masterPeakLeft.load(), 0.1f);
    EXPECT_FLOAT_EQ (p->lanePeakSinceRead[2].load(), 0.1f);
    EXPECT_FLOAT_EQ (p->lanePeaks[2].load(), 0.5f) << "a quieter block does not lower a held peak";
    EXPECT_FLOAT_EQ (p->masterPeakHold.load(), 0.5f);

    // A click resets a held peak to 0.
    p->lanePeaks[2].store (0.0f);
    p->masterPeakHold.store (0.0f);
    run.process (512);
    EXPECT_FLOAT_EQ (p->lanePeaks[2].load(), 0.1f);
    EXPECT_FLOAT_EQ (p->masterPeakHold.load(), 0.1f);
}

TEST (PlaybackMeters, MasterGainScalesTheOutputAndTheMeters)
{
    struct Case { float master; float sample; float level; };
    // At gain 4 the output reaches 1.2 unclipped, while the lane level stops at 1.
    const Case cases[] = { { 1.0f, 0.3f, 0.3f }, { 2.0f, 0.6f, 0.6f }, { 4.0f, 1.2f, 1.0f }, { 0.0f, 0.0f, 0.0f } };
    for (const auto& c : cases)
    {
        auto p = quietProcessor();
        p->masterGain = c.master;
        loadLane (*p, 6, constantSample (96000, 0.3f), 48000.0, false);
        HostRun run (*p, 48000.0, 120.0);
        // These 80 blocks last 0.8 s, time for the smoothed master RMS to settle before the block
        // that is checked.
        for (int b = 0; b < 80; ++b)
            run.process (480);
        const auto& out = run.process (480);
        EXPECT_FLOAT_EQ (out.getSample (1, 100), c.sample) << c.master;
        EXPECT_FLOAT_EQ (p->laneLevels[6].load(), c.level) << "limited to 1";
        // A constant signal's RMS equals its size, and this one is not limited: gain 4 gives 1.2.
        EXPECT_NEAR (p->laneAnalysis[0][6].load(), 0.3f * c.master, 1.0e-5f) << "rms";
        EXPECT_NEAR (p->masterRmsLeft.load(), c.sample, 1.0e-3f) << "smoothed over 50 ms";
        // The position is a fraction of the sample at the end of the last block: 38880 / 96000 =
        // 0.405, whatever the gain.
        EXPECT_NEAR (p->lanePlayPositions[6].load(), 81.0f * 480.0f / 96000.0f, 1.0e-6f);
    }
}

TEST (PlaybackMeters, AMonoBusHearsTheLeftLaneChannelsOnly)
{
    // Lane 1 is panned hard right: nothing of it reaches a mono output, nor its level.
    auto p = quietProcessor();
    loadLane (*p, 1, constantSample (96000, 0.5f), 48000.0, false);
    changeLane (*p, 1, [] (Lane& l) { l.pan = 1.0f; });
    loadLane (*p, 2, constantSample (96000, 0.25f), 48000.0, false);
    HostRun run (*p, 48000.0, 120.0, 1);
    for (int b = 0; b < 30; ++b)
        run.process (480);
    const auto& out = run.process (480);
    EXPECT_EQ (out.getNumChannels(), 1);
    // Lane 2 arrives at its full 0.25, neither halved by a mono mix nor joined by lane 1.
    EXPECT_FLOAT_EQ (out.getSample (0, 200), 0.25f);
    EXPECT_FLOAT_EQ (p->laneLevels[1].load(), 0.0f);
    EXPECT_FLOAT_EQ (p->laneLevels[2].load(), 0.25f);
    EXPECT_NEAR (p->masterRmsRight.load(), 0.25f, 1.0e-3f) << "the right meter reads the one channel";
    EXPECT_FLOAT_EQ (p->masterPeakRight.load(), 0.25f);
}

TEST (PlaybackMeters, TheAnalyserRingHoldsTheLatestMonoSamples)
{
    auto p = quietProcessor();
    loadLane (*p, 7, rampSample (48000, 0.001f), 48000.0, false);
    changeLane (*p, 7, [] (Lane& l) { l.pan = -1.0f; }); // left only: mono is half the left
    HostRun run (*p, 48000.0, 120.0);
    // The third block covers samples 2000 to 2999, so it wraps past the ring's end at 2048.
    run.render (3000, 1000);
    const int write = p->analyserWrite[7].load();
    EXPECT_EQ (write, 3000 % 2048);
    // The write index is the next slot to fill, here 952, so the newest sample is in 951. Adding
    // 2047 instead of subtracting 1 keeps the index from going negative when the write index is 0.
    const int newest = (write + 2047) % 2048;
    EXPECT_NEAR (p->analyserRing[7][(size_t) newest].load(), 2999 * 0.001f * 0.5f, 1.0e-5f);
}
