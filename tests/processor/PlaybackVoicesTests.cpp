// How a voice renders its sample: pan law, pitch, fades, the loop region's end
// ramp and phase, and a muted lane that keeps its place.

#include "support/PlaybackRig.h"

#include <gtest/gtest.h>

using namespace lumbrant::test;

TEST (PlaybackVoices, PanLawKeepsTheNearSideAtFullLevel)
{
    struct Case { float pan, left, right; };
    const Case cases[] = { { -1.0f, 1.0f, 0.0f }, { 0.0f, 1.0f, 1.0f }, { 0.5f, 0.5f, 1.0f }, { -0.25f, 1.0f, 0.75f }, { 3.0f, 0.0f, 1.0f } };
    for (const auto& c : cases)
    {
        auto p = quietProcessor();
        loadLane (*p, 3, constantSample (4000, 0.8f), 48000.0, false);
        changeLane (*p, 3, [&] (Lane& l) { l.pan = c.pan; l.volume = 0.5f; });
        HostRun run (*p, 48000.0, 120.0);
        const auto& out = run.process (256);
        EXPECT_FLOAT_EQ (out.getSample (0, 100), 0.4f * c.left) << c.pan;
        EXPECT_FLOAT_EQ (out.getSample (1, 100), 0.4f * c.right) << c.pan;
    }
}

TEST (PlaybackVoices, OneShotsFollowPitchAndLoopsIgnoreIt)
{
    // The ramp's value is the frame read: a one-shot an octave up reads two frames
    // per output sample; its key shift counts too. A loop plays at its own rate.
    struct Case { bool loop; int semitones; double keyShift; double framesPerSample; };
    const Case cases[] = { { false, 12, 0.0, 2.0 }, { false, 5, 7.0, 2.0 }, { false, -12, 0.0, 0.5 }, { true, 12, 0.0, 1.0 } };
    for (const auto& c : cases)
    {
        auto p = quietProcessor();
        loadLane (*p, 4, rampSample (96000), 48000.0, c.loop);
        changeLane (*p, 4, [&] (Lane& l) { l.semitones = c.semitones; l.keyShift = c.keyShift; });
        HostRun run (*p, 48000.0, 120.0);
        const auto& out = run.process (1000);
        EXPECT_NEAR (out.getSample (0, 600), 600.0 * c.framesPerSample, 1.0e-2) << c.semitones;
    }
}

TEST (PlaybackVoices, FadesShapeTheTrimmedRegion)
{
    // 1001 frames: the region's fraction x is frame / 1000. Fades of 0.25 rise over
    // the first quarter and fall over the last.
    auto p = quietProcessor();
    loadLane (*p, 2, constantSample (1001, 1.0f), 48000.0, false);
    changeLane (*p, 2, [] (Lane& l) { l.fadeIn = 0.25f; l.fadeOut = 0.25f; });
    HostRun run (*p, 48000.0, 120.0);
    const auto& out = run.process (1200);
    struct Point { int frame; float gain; };
    const Point points[] = { { 0, 0.0f }, { 125, 0.5f }, { 250, 1.0f }, { 500, 1.0f }, { 875, 0.5f }, { 1000, 0.0f }, { 1100, 0.0f } };
    for (const auto& point : points)
        EXPECT_NEAR (out.getSample (0, point.frame), point.gain, 1.0e-6f) << point.frame;
}

TEST (PlaybackVoices, ALoopWhoseEndsDifferGetsAShortRampAtItsEnd)
{
    // A one-bar loop at 120 bpm and 48 kHz fills 96000 samples; its last frame
    // differs from its first by `jump`. Ramp length min(0.005 x 96000, 32) = 32.
    struct Case { float jump; bool ramps; };
    const Case cases[] = { { 0.02f, true }, { 0.01f, false } };
    for (const auto& c : cases)
    {
        auto p = quietProcessor();
        loadLane (*p, 8, makeSample (2, 96000, [&] (int, int i) { return i == 95999 ? 0.5f + c.jump : 0.5f; }), 48000.0, true);
        changeLane (*p, 8, [] (Lane& l) { l.bars = 1; });
        p->stepCount = 16; // the loop clock is the loop's own bar
        HostRun run (*p, 48000.0, 120.0);
        const auto out = run.render (96000 + 16, 512);
        EXPECT_NEAR (out.getSample (0, 96000 - 16), c.ramps ? 0.25f : 0.5f, 1.0e-4f) << c.jump;
        EXPECT_NEAR (out.getSample (0, 96000 - 40), 0.5f, 1.0e-6f);
        EXPECT_NEAR (out.getSample (0, 96000 + 8), 0.5f, 1.0e-6f) << "the next pass starts at full level";
    }
}

TEST (PlaybackVoices, ATrimmedLoopRepeatsItsRegionAndRestartsOnItsClock)
{
    // One bar trimmed to 0..0.3 lasts 1.2 beats; under 32 steps the clock is 8 beats,
    // so beat 8 plays the region start again, not 0.8 beat into it.
    auto p = quietProcessor();
    loadLane (*p, 8, rampSample (96000), 48000.0, true);
    changeLane (*p, 8, [] (Lane& l) { l.trimEnd = 0.3f; });
    HostRun run (*p, 48000.0, 120.0);
    const auto out = run.render (24000 * 8 + 100, 480);
    const double regionFrames = 96000 * 0.3;
    EXPECT_NEAR (out.getSample (0, 24000), 1.0 / 1.2 * regionFrames, 0.05); // beat 1
    EXPECT_NEAR (out.getSample (0, 24000 * 7), std::fmod (7.0, 1.2) / 1.2 * regionFrames, 0.05);
    EXPECT_NEAR (out.getSample (0, 24000 * 8), 0.0, 0.05) << "the clock restarts the region at beat 8";
}

TEST (PlaybackVoices, AMutedLaneKeepsItsPlace)
{
    auto p = quietProcessor();
    loadLane (*p, 1, rampSample (48000), 48000.0, false);
    HostRun run (*p, 48000.0, 120.0);
    run.render (1000, 500);
    changeLane (*p, 1, [] (Lane& l) { l.mute = true; });
    EXPECT_EQ (run.render (2000, 500).getMagnitude (0, 0, 2000), 0.0f);
    changeLane (*p, 1, [] (Lane& l) { l.mute = false; });
    EXPECT_FLOAT_EQ (run.process (500).getSample (0, 0), 3000.0f);
    EXPECT_NEAR (p->lanePlayPositions[1].load(), 3500.0f / 48000.0f, 1.0e-6f);
}

TEST (PlaybackVoices, SoloSilencesTheOtherLanes)
{
    auto p = quietProcessor();
    loadLane (*p, 1, constantSample (4000, 0.25f), 48000.0, false);
    loadLane (*p, 2, constantSample (4000, 0.5f), 48000.0, false);
    changeLane (*p, 2, [] (Lane& l) { l.solo = true; });
    HostRun run (*p, 48000.0, 120.0);
    EXPECT_FLOAT_EQ (run.process (256).getSample (0, 10), 0.5f);
}
