// processBlock on a marked audio thread makes no call of any global operator new
// or delete - so it neither allocates nor frees a sample buffer - while lanes play,
// enter with a crossfade, duck for a generate request and change samples, for host
// blocks of 1 to 8192 samples.

#include "AudioThreadAllocations.h"
#include "support/EditFixtures.h"
#include "support/PlaybackRig.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>

using namespace lumbrant::test;

namespace
{
uint64_t callsSoFar()
{
    const auto counts = audioThreadAllocations();
    return counts.allocations + counts.deallocations;
}

/** Plays `blocks` blocks of each size on the marked thread; returns the calls made. */
uint64_t playMarked (HostRun& run, std::initializer_list<int> sizes, int blocks)
{
    const uint64_t before = callsSoFar();
    for (int size : sizes)
        for (int b = 0; b < blocks; ++b)
        {
            const ScopedAudioThread mark;
            run.process (size);
        }
    return callsSoFar() - before;
}

void arm (QuorvelAudioProcessor& p, int lane, SampleBuffer sample)
{
    changeLane (p, lane, [&] (Lane& l)
    {
        l.current = std::move (sample);
        ++l.swapCounter;
        ++l.restartCounter;
        ++l.armCounter;
        l.armOnEntry = true;
    });
}
} // namespace

TEST (AudioThreadAllocations, TheCounterSeesMarkedAllocations)
{
    const uint64_t before = callsSoFar();
    {
        const ScopedAudioThread mark;
        auto* volatile probe = new int (3);
        delete probe;
        auto shared = std::make_shared<juce::AudioBuffer<float>> (2, 16);
    }
    EXPECT_EQ (callsSoFar() - before, 4u) << "two allocations and two releases";
}

TEST (PlaybackRealtime, ProcessBlockNeverAllocatesOrFrees)
{
    // The generation worker frees the buffers the voices let go of on its own
    // passes too; idle, it leaves the release below to the publish alone, so the
    // test sees where it happens whatever the machine's load.
    idleWorkerForNextProcessor();
    QuorvelAudioProcessor p;
    HostRun run (p, 48000.0, 120.0, 2, 8192);
    const auto allSizes = { 1, 7, 64, 512, 8192, 333, 4000 };

    // Kick, clap and hat keep their default steps; the kick and clap as sequenced
    // one-shots with micro-delays, the hat a sequenced loop. Lane 3 repeats, lanes 5
    // and 8 are loops; lane 5's pump listens to the automatic kick, lane 6's to the
    // host beat, lane 7's to lane 3.
    loadLane (p, 0, impulseSample (2000), 48000.0, false);
    loadLane (p, 1, rampSample (3000, 0.0001f), 44100.0, false);
    loadLane (p, 2, constantSample (30000, 0.1f), 48000.0, true);
    loadLane (p, 3, constantSample (4000, 0.2f), 48000.0, false);
    loadLane (p, 5, constantSample (96000, 0.3f), 48000.0, true);
    loadLane (p, 6, rampSample (50000, 0.00001f), 44100.0, true);
    loadLane (p, 8, constantSample (192000, 0.1f), 48000.0, true, 2);
    changeLane (p, 0, [] (Lane& l) { l.sequencerEnabled = true; l.stepDelay[4] = 30; });
    changeLane (p, 1, [] (Lane& l) { l.sequencerEnabled = true; l.stepDelay[12] = 60; l.semitones = 4; });
    changeLane (p, 2, [] (Lane& l) { l.sequencerEnabled = true; });
    changeLane (p, 3, [] (Lane& l) { l.repeatEnabled = true; l.repeatCycleBeats = 1; l.fadeOut = 0.2f; });
    changeLane (p, 6, [] (Lane& l) { l.pump = { true, 0.5f, 0.5f, 1, 9 }; });
    changeLane (p, 7, [] (Lane& l) { l.pump = { true, 0.5f, 0.5f, 1, 3 }; });
    changeLane (p, 8, [] (Lane& l) { l.trimStart = 0.2f; l.fadeIn = 0.1f; l.pan = -0.4f; });

    EXPECT_EQ (playMarked (run, allSizes, 20), 0u) << "playing";

    // Sync entry with its crossfade, in every quantize mode.
    for (int mode = 0; mode < 4; ++mode)
    {
        p.generateQuantize = mode;
        arm (p, 5, constantSample (96000, 0.4f + 0.01f * (float) mode));
        arm (p, 8, constantSample (100000, 0.05f));
        EXPECT_EQ (playMarked (run, { 8192 }, 14), 0u) << "entry in mode " << mode;
    }

    // A generate request ducks lanes 0 and 5, a second one lane 3; then both are served.
    p.generateLaneMask.fetch_or (1u | (1u << 5));
    p.generateRequestCounter.fetch_add (1);
    EXPECT_EQ (playMarked (run, allSizes, 3), 0u) << "ducking";
    p.generateLaneMask.fetch_or (1u << 3);
    p.generateRequestCounter.fetch_add (1);
    EXPECT_EQ (playMarked (run, { 512 }, 10), 0u);
    p.generateServedCounter.store (p.generateRequestCounter.load());
    EXPECT_EQ (playMarked (run, allSizes, 3), 0u) << "served";

    // New samples replace the ones the voices hold: the voices let go of the old
    // buffers' last references on the audio thread, which must not free them.
    std::weak_ptr<const juce::AudioBuffer<float>> oldKick, oldLoop;
    {
        const juce::ScopedLock lock (p.getLaneLock());
        oldKick = p.lanes[0].current;
        oldLoop = p.lanes[8].current;
    }
    loadLane (p, 0, impulseSample (500), 48000.0, false);
    changeLane (p, 0, [] (Lane& l) { l.unedited = l.current; });
    loadLane (p, 8, constantSample (50000, 0.2f), 48000.0, true);
    changeLane (p, 8, [] (Lane& l) { l.unedited = l.current; });
    EXPECT_EQ (playMarked (run, { 1, 64, 8192 }, 3), 0u) << "sample swap";
    EXPECT_FALSE (oldKick.expired());
    EXPECT_FALSE (oldLoop.expired());
    changeLane (p, 4, [] (Lane&) {}); // any publish releases them, off the audio thread
    EXPECT_TRUE (oldKick.expired());
    EXPECT_TRUE (oldLoop.expired());

    // Trims, previews, stop, start and a jump.
    changeLane (p, 3, [] (Lane& l) { l.trimStart = 0.5f; ++l.trimCounter; ++l.previewCounter; });
    EXPECT_EQ (playMarked (run, allSizes, 2), 0u) << "trim and preview";
    run.head.playing = false;
    EXPECT_EQ (playMarked (run, allSizes, 2), 0u) << "stopped";
    run.head.playing = true;
    run.moveBy (17.0);
    EXPECT_EQ (playMarked (run, allSizes, 2), 0u) << "restart and jump";
}

TEST (PlaybackRealtime, EveryEffectStageOnAndTogglingNeverAllocates)
{
    QuorvelAudioProcessor p;
    HostRun run (p, 44100.0, 124.0, 2, 8192);

    // A sequenced kick, loops on the other lanes; pumps from the automatic kick,
    // the host beat and a loop lane's attacks.
    loadLane (p, 0, impulseSample (3000), 44100.0, false);
    changeLane (p, 0, [] (Lane& l) { l.sequencerEnabled = true; });
    for (int lane = 1; lane < 9; ++lane)
        loadLane (p, lane, makeSample (2, 40000 + 1000 * lane, [lane] (int c, int i)
                  { return 0.3f * std::sin ((float) i * (0.01f + 0.002f * (float) lane) + (float) c) * (i % 9000 < 400 ? 2.0f : 1.0f); }),
                  44100.0, true);

    QuorvelEq::Band cut { 80, 0, 0.9f, QuorvelEq::lowCut, 2, 0, true };
    QuorvelEq::Band bell { 900, 5, 2, QuorvelEq::bell, 0, 0, true };
    QuorvelEq::Band shelf { 6000, -4, 0.7f, QuorvelEq::highShelf, 0, 0, true };
    QuorvelTransient::Params shaper;
    shaper.attack[0] = 0.7f;
    shaper.sustain[3] = -0.5f;
    shaper.clip = 1;
    shaper.output = 2.0f;

    auto configure = [&] (int round)
    {
        for (int lane = 0; lane < 9; ++lane)
        {
            const bool on = (round + lane) % 3 != 0;
            for (int set = 0; set < QuorvelEq::setCount; ++set)
            {
                p.setChannelEqBandFull (lane, 0, cut, set);
                p.setChannelEqBandFull (lane, 2 + set, bell, set);
                p.setChannelEqBandFull (lane, 7, shelf, set);
            }
            p.setChannelEqEnabled (lane, on);
            p.setChannelEqOptions (lane, on ? 3.0f : -2.0f, round % 2 == 0);
            shaper.on = (round + lane) % 2 == 0;
            shaper.clip = round % 3;
            p.setChannelShaper (lane, shaper);
            const int sources[] = { -1, 9, 3, 0 };
            p.setChannelPump (lane, { (round + lane) % 4 != 1, 0.5f, 0.3f + 0.1f * (float) (round % 5), round % 8,
                                      sources[(size_t) (lane + round) % 4] });
            for (int effect = 0; effect < QuorvelFx::effectCount; ++effect)
            {
                auto record = QuorvelFx::defaults (effect);
                record.on = (round + lane + effect) % 2 == 0;
                p.setChannelFx (lane, effect, record);
            }
        }
    };

    for (int round = 0; round < 12; ++round)
    {
        configure (round);
        EXPECT_EQ (playMarked (run, { 1, 64, 512, 8192, 333 }, 2), 0u) << "round " << round;
    }

    // Everything off while tails still run, then the transport stops.
    configure (1);
    for (int lane = 0; lane < 9; ++lane)
        for (int effect = 0; effect < QuorvelFx::effectCount; ++effect)
            p.setChannelFx (lane, effect, QuorvelFx::defaults (effect));
    EXPECT_EQ (playMarked (run, { 512, 4000 }, 3), 0u) << "all effects off";
    run.head.playing = false;
    EXPECT_EQ (playMarked (run, { 512, 8192 }, 3), 0u) << "stopped";
}

TEST (PlaybackRealtime, AllNineLanesClearingEveryStageInOneBlockNeverAllocates)
{
    QuorvelAudioProcessor p;
    HostRun run (p, 48000.0, 124.0, 2, 8192);
    for (int lane = 0; lane < 9; ++lane)
        loadLane (p, lane, makeSample (2, 30000 + 500 * lane, [lane] (int c, int i)
                  { return 0.4f * std::sin ((float) i * (0.02f + 0.003f * (float) lane) + (float) c); }),
                  48000.0, true);

    QuorvelTransient::Params shaper;
    shaper.attack[1] = 0.6f;
    shaper.clip = 1;
    auto everything = [&] (bool on)
    {
        for (int lane = 0; lane < 9; ++lane)
        {
            p.setChannelEqBandFull (lane, 3, { 700, 6, 1, QuorvelEq::bell, 0, 0, true }, lane % QuorvelEq::setCount);
            p.setChannelEqEnabled (lane, on);
            shaper.on = on;
            p.setChannelShaper (lane, shaper);
            p.setChannelPump (lane, { on, 0.6f, 0.5f, 1, 9 });
            for (int effect = 0; effect < QuorvelFx::effectCount; ++effect)
            {
                auto record = QuorvelFx::defaults (effect);
                record.on = on;
                p.setChannelFx (lane, effect, record);
            }
        }
    };

    for (int round = 0; round < 3; ++round)
    {
        everything (true);
        EXPECT_EQ (playMarked (run, { 512 }, 20), 0u) << "all on, round " << round;
        // Every stage of every lane was in use; the next block clears them all.
        everything (false);
        EXPECT_EQ (playMarked (run, { 512 }, 1), 0u) << "all cleared at once, round " << round;
        EXPECT_TRUE (std::all_of (p.laneFx.begin(), p.laneFx.end(), [] (const QuorvelFx::LaneFx& fx) { return fx.isIdle(); }));
    }

    // The same with the pre stages switched off one block and the post stages the next.
    everything (true);
    playMarked (run, { 512 }, 10);
    for (int lane = 0; lane < 9; ++lane)
        for (int effect : { QuorvelFx::filter, QuorvelFx::saturator, QuorvelFx::compressor, QuorvelFx::stereo })
            p.setChannelFx (lane, effect, QuorvelFx::defaults (effect));
    EXPECT_EQ (playMarked (run, { 512 }, 1), 0u) << "the pre stages of every lane cleared";
    everything (false);
    EXPECT_EQ (playMarked (run, { 512, 64 }, 2), 0u) << "then the post stages";
}
