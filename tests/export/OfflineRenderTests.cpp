// The offline lane render: its length rules, the loop and one-shot placement
// (the lane's own steps, swing, micro-delays, trims, fades), gains, raw mode,
// the master stage, the lane's effects, failures, and that it leaves playback alone.

#include "export/OfflineChain.h"
#include "support/EffectSignals.h"
#include "support/PlaybackRig.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace lumbrant::test;

namespace
{
struct Render
{
    bool ok = false;
    juce::AudioBuffer<float> audio;
    double tempo = -1.0;
    int category = -7;
    std::vector<double> hits;
};

Render render (const QuorvelAudioProcessor& p, int lane, bool raw = false)
{
    Render r;
    r.ok = p.renderLanes (lane, raw, r.audio, r.tempo, r.category, &r.hits);
    return r;
}

/** A quiet processor at 120 bpm with the given step count. */
std::unique_ptr<QuorvelAudioProcessor> project (int steps = 16, double bpm = 120.0)
{
    auto p = quietProcessor();
    p->setStepCount (steps);
    p->hostBpm.store (bpm);
    p->setSwing (0.0f);
    return p;
}

/** A one-shot on `lane`, sequenced on `steps` at velocity 100. */
void sequence (QuorvelAudioProcessor& p, int lane, SampleBuffer sample, std::initializer_list<int> steps)
{
    loadLane (p, lane, std::move (sample), 44100.0, false);
    changeLane (p, lane, [&] (Lane& l)
    {
        l.sequencerEnabled = true;
        for (int s : steps)
        {
            l.steps[(size_t) s] = true;
            l.stepVel[(size_t) s] = 100;
        }
    });
}

bool silent (const juce::AudioBuffer<float>& b, int channel)
{
    return b.getMagnitude (channel, 0, b.getNumSamples()) == 0.0f;
}
} // namespace

TEST (OfflineRender, LengthsFollowThePatternTheLoopsAndALoneOneShot)
{
    struct Case { const char* what; int steps; double bpm; int lane; double oneShotSeconds; int frames; double tempo; };
    const Case cases[] = {
        { "empty, 16 steps", 16, 120.0, -1, 0.0, 88200, 120.0 },
        { "empty, 32 steps", 32, 120.0, -1, 0.0, 176400, 120.0 },
        { "tempo 20 renders at 40", 16, 20.0, -1, 0.0, 264600, 40.0 },
        { "tempo 300 renders at 240", 16, 300.0, -1, 0.0, 44100, 240.0 },
        { "3 s one-shot alone", 16, 120.0, 4, 3.0, 132300, 120.0 },
        { "3 s one-shot in the mix", 16, 120.0, -1, 3.0, 88200, 120.0 },
    };
    for (const auto& c : cases)
    {
        auto p = project (c.steps, c.bpm);
        if (c.oneShotSeconds > 0.0)
            loadLane (*p, 4, constantSample ((int) (c.oneShotSeconds * 44100), 0.1f), 44100.0, false);
        const auto r = render (*p, c.lane);
        ASSERT_TRUE (r.ok) << c.what;
        EXPECT_EQ (r.audio.getNumChannels(), 2) << c.what;
        EXPECT_EQ (r.audio.getNumSamples(), c.frames) << c.what;
        EXPECT_EQ (r.tempo, c.tempo) << c.what;
    }
}

TEST (OfflineRender, AOneBarLoopOverThirtyTwoStepsPlaysTwiceBitForBit)
{
    auto p = project (32);
    loadLane (*p, 8, makeSample (2, 88200, [] (int c, int i) { return std::sin (0.001f * i * (c + 1)) * 0.5f; }),
              44100.0, true, 1);
    const auto r = render (*p, -1);
    ASSERT_EQ (r.audio.getNumSamples(), 176400);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 88200; ++i)
            ASSERT_EQ (r.audio.getSample (c, i), r.audio.getSample (c, i + 88200)) << c << " " << i;
    EXPECT_GT (r.audio.getMagnitude (0, 0, 88200), 0.4f);
    EXPECT_TRUE (r.hits.empty()); // a loop adds no hit times
}

TEST (OfflineRender, TheLanesOwnStepsPlayWithSwingAndMicroDelays)
{
    // An edited kick pattern is what exports (no forced four on the floor), with
    // its own pattern length: 8 steps repeat over 16.
    auto p = project (16);
    p->setSwing (0.5f);
    sequence (*p, 0, impulseSample(), { 1, 2 });
    changeLane (*p, 0, [] (Lane& l)
    {
        l.patternLength = 8;
        l.stepDelay[2] = 240; // half a beat late
        l.stepVel[1] = 50;
    });
    const auto r = render (*p, 0);
    ASSERT_TRUE (r.ok);
    EXPECT_EQ (r.category, 0);
    // Step 1 at 0.25 + 0.12 x 0.5 beat; step 2 at 0.5 + 0.5; steps 9 and 10 two beats later.
    const std::vector<int> want { 6836, 22050, 6836 + 44100, 22050 + 44100 };
    EXPECT_EQ (nonZeroPositions (r.audio, 0), want);
    EXPECT_FLOAT_EQ (r.audio.getSample (0, 6836), 0.5f);
    EXPECT_FLOAT_EQ (r.audio.getSample (1, 22050), 1.0f);
    ASSERT_EQ (r.hits.size(), 4u);
    EXPECT_DOUBLE_EQ (r.hits[1], 22050 / 44100.0);

    // A kick lane whose pattern is empty stays silent.
    changeLane (*p, 0, [] (Lane& l) { l.steps.fill (false); });
    EXPECT_TRUE (silent (render (*p, 0).audio, 0));
}

TEST (OfflineRender, OverlappingHitsSumAndRepeatsRestart)
{
    auto p = project (16);
    sequence (*p, 3, constantSample (44100, 0.25f), { 0, 1 });
    const auto r = render (*p, 3);
    EXPECT_FLOAT_EQ (r.audio.getSample (0, 100), 0.25f);
    EXPECT_FLOAT_EQ (r.audio.getSample (0, 5513 + 100), 0.5f); // the second does not cut the first
    EXPECT_FLOAT_EQ (r.audio.getSample (0, 44100 + 100), 0.25f);

    // A repeating free one-shot restarts every cycle, cut at the next start; alone,
    // its last start (a cycle before the pattern's end) plays out to 5 beats.
    changeLane (*p, 3, [] (Lane& l)
    {
        l.sequencerEnabled = false;
        l.repeatEnabled = true;
        l.repeatCycleBeats = 1;
    });
    const auto repeated = render (*p, 3);
    EXPECT_EQ (repeated.hits, (std::vector<double> { 0.0, 0.5, 1.0, 1.5, 2.0 }));
    EXPECT_FLOAT_EQ (repeated.audio.getSample (0, 22050 + 5), 0.25f);

    // Free and once: one hit at 0.
    changeLane (*p, 3, [] (Lane& l) { l.repeatEnabled = false; });
    EXPECT_EQ (render (*p, 3).hits, std::vector<double> { 0.0 });
}

TEST (OfflineRender, TrimsFadesPanAndMonoSources)
{
    auto p = project (16);
    // A mono ramp: frame i holds i / 1000.
    loadLane (*p, 5, makeSample (1, 1000, [] (int, int i) { return (float) i / 1000.0f; }), 44100.0, false);
    changeLane (*p, 5, [] (Lane& l)
    {
        l.trimStart = 0.25f;
        l.trimEnd = 0.75f;
        l.fadeIn = 0.5f;
    });
    auto r = render (*p, 5);
    // The region [250, 750): the first frame is 250, the fade reaches full level halfway.
    EXPECT_FLOAT_EQ (r.audio.getSample (0, 0), 0.0f);
    EXPECT_NEAR (r.audio.getSample (0, 125), 0.375f * (125.0f / 499.0f / 0.5f), 1e-5f);
    EXPECT_NEAR (r.audio.getSample (1, 400), 0.65f, 1e-5f); // mono feeds the right side too
    EXPECT_EQ (r.audio.getSample (0, 500), 0.0f);          // the region has ended

    p->setChannelPan (5, 1.0f);
    p->setSampleVolume (5, 0.5f);
    r = render (*p, 5);
    EXPECT_TRUE (silent (r.audio, 0));
    EXPECT_NEAR (r.audio.getSample (1, 400), 0.325f, 1e-5f);
}

TEST (OfflineRender, RawIgnoresTheMixAndTheMasterStageIsOnlyInTheMix)
{
    auto p = project (16);
    loadLane (*p, 6, constantSample (44100, 0.5f), 44100.0, false);
    p->setSampleVolume (6, 4.0f);
    p->masterGain.store (3.0f);
    auto mixed = render (*p, 6);
    auto raw = render (*p, 6, true);
    EXPECT_EQ (mixed.audio.getSample (0, 10), 1.0f); // 0.5 x 4 x 3, clipped
    EXPECT_EQ (raw.audio.getSample (0, 10), 0.5f);    // unity gains, no master, no clip

    p->setChannelMuted (6, true);
    EXPECT_TRUE (silent (render (*p, 6).audio, 0));
    EXPECT_FALSE (silent (render (*p, 6, true).audio, 0));
    p->setChannelMuted (6, false);
    p->setChannelSolo (2, true); // another lane's solo silences this one in the mix only
    EXPECT_TRUE (silent (render (*p, 6).audio, 0));
    EXPECT_FALSE (silent (render (*p, 6, true).audio, 0));
    p->setChannelSolo (2, false);
    p->setChannelPlaybackEnabled (6, false);
    EXPECT_TRUE (silent (render (*p, -1).audio, 0));
    EXPECT_FALSE (silent (render (*p, 6, true).audio, 0));
}

TEST (OfflineRender, SamplesThatAreNotNumbersBecomeSilence)
{
    auto p = project (16);
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    loadLane (*p, 1, makeSample (2, 1000, [=] (int, int i) { return i == 10 ? nan : i == 20 ? inf : 0.25f; }), 44100.0, false);
    for (bool raw : { false, true })
    {
        const auto r = render (*p, 1, raw);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < r.audio.getNumSamples(); ++i)
                ASSERT_TRUE (std::isfinite (r.audio.getSample (c, i))) << raw << " " << i;
        EXPECT_EQ (r.audio.getSample (0, 9), 0.0f);  // interpolates towards the NaN
        EXPECT_EQ (r.audio.getSample (0, 30), 0.25f);
    }
}

TEST (OfflineRender, EqualiserOutputGainIsOneGainOverTheWholeRender)
{
    auto p = project (16);
    loadLane (*p, 7, constantSample (88200, 0.25f), 44100.0, true, 1);
    changeLane (*p, 7, [] (Lane& l)
    {
        l.eqOn = true;
        l.eqOut = 6.0f;
    });
    const float gain = std::pow (10.0f, 6.0f / 20.0f);
    for (bool raw : { false, true })
    {
        const auto r = render (*p, 7, raw);
        EXPECT_FLOAT_EQ (r.audio.getSample (0, 0), 0.25f * gain) << raw;
        EXPECT_FLOAT_EQ (r.audio.getSample (1, r.audio.getNumSamples() - 1), 0.25f * gain) << raw;
    }
}

TEST (OfflineRender, BadLanesTouchNothing)
{
    auto p = project (16);
    for (int lane : { 9, -2, 1000 })
    {
        Render r;
        r.audio.setSize (1, 5);
        r.audio.clear();
        r.hits = { 1.0 };
        EXPECT_FALSE (p->renderLanes (lane, false, r.audio, r.tempo, r.category, &r.hits));
        EXPECT_EQ (r.audio.getNumSamples(), 5);
        EXPECT_EQ (r.tempo, -1.0);
        EXPECT_EQ (r.category, -7);
        EXPECT_EQ (r.hits, std::vector<double> { 1.0 });
    }
}

TEST (OfflineRender, RenderingLeavesPlaybackAlone)
{
    // Two processors play the same groove; one renders (twice, identically) in
    // the middle. Their playback stays bit-identical.
    auto a = project (16);
    auto b = project (16);
    for (auto* p : { a.get(), b.get() })
    {
        loadLane (*p, 8, makeSample (2, 88200, [] (int, int i) { return std::sin (0.01f * i) * 0.3f; }), 44100.0, true, 1);
        sequence (*p, 0, constantSample (2000, 0.4f), { 0, 4, 8, 12 });
    }
    HostRun runA (*a, 44100.0, 120.0), runB (*b, 44100.0, 120.0);
    auto firstA = runA.render (30000, 512);
    auto firstB = runB.render (30000, 512);

    const auto one = render (*a, -1), two = render (*a, -1);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < one.audio.getNumSamples(); ++i)
            ASSERT_EQ (one.audio.getSample (c, i), two.audio.getSample (c, i));

    const auto laterA = runA.render (30000, 512);
    const auto laterB = runB.render (30000, 512);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 30000; ++i)
        {
            ASSERT_EQ (firstA.getSample (c, i), firstB.getSample (c, i));
            ASSERT_EQ (laterA.getSample (c, i), laterB.getSample (c, i));
        }
}

TEST (OfflineRender, PumpPhaseCountsBeatsSinceTheLastTrigger)
{
    QuorvelOfflineRender::PumpPhase whole ({ 10, 60, 60, 200 }, 50.0);
    std::vector<float> all (300);
    whole.fill (0, 300, all.data());
    EXPECT_FLOAT_EQ (all[0], (float) (1.0e9 / 50.0)); // long ago before the first trigger
    EXPECT_FLOAT_EQ (all[10], 0.0f);
    EXPECT_FLOAT_EQ (all[59], 49.0f / 50.0f);
    EXPECT_FLOAT_EQ (all[60], 0.0f);
    EXPECT_FLOAT_EQ (all[199], 139.0f / 50.0f);
    EXPECT_FLOAT_EQ (all[250], 1.0f);

    // Run by run it is the same.
    QuorvelOfflineRender::PumpPhase runs ({ 10, 60, 60, 200 }, 50.0);
    std::vector<float> pieces (300);
    for (int start = 0; start < 300; start += 7)
        runs.fill (start, std::min (7, 300 - start), pieces.data() + start);
    EXPECT_EQ (all, pieces);
}

TEST (OfflineRender, EveryLaneRunsThroughAFreshChain)
{
    // A 1 kHz tone through a +12 dB bell at 1 kHz: the mixed and the raw render
    // both carry the equaliser; the live playback state is not used.
    auto p = project (16);
    loadLane (*p, 6, makeSample (1, 88200, [] (int, int i) { return 0.05f * std::sin (6.283185307179586f * 1000.0f * i / 44100.0f); }),
              44100.0, true, 1);
    QuorvelEq::Band bell;
    bell.freq = 1000.0f;
    bell.gain = 12.0f;
    bell.q = 1.0f;
    bell.type = QuorvelEq::bell;
    p->setChannelEqBandFull (6, 3, bell, 0);
    p->setChannelEqEnabled (6, true);
    for (bool raw : { false, true })
    {
        const auto r = render (*p, 6, raw);
        const float peak = r.audio.getMagnitude (0, 44100, 22050);
        EXPECT_NEAR (20.0f * std::log10 (peak / 0.05f), 12.0f, 0.2f) << raw;
    }
}

TEST (OfflineRender, TheMixCarriesTheLanesEffects)
{
    // An impulse on the first step through the stereo effect and a 250 ms delay:
    // the mixed render widens it and echoes it 11025 samples later; the raw one
    // has neither.
    auto p = project (16);
    sequence (*p, 4, impulseSample(), { 0 });
    p->setChannelFx (4, QuorvelFx::stereo, effectRecord (QuorvelFx::stereo));
    p->setChannelFx (4, QuorvelFx::delay, effectRecord (QuorvelFx::delay, { { 0, 0.0f }, { 1, 250.0f }, { 2, 0.0f },
                                                                             { 4, 20.0f }, { 5, 20000.0f }, { 6, 100.0f } }));
    const auto mixed = render (*p, 4), raw = render (*p, 4, true);
    ASSERT_TRUE (mixed.ok && raw.ok);

    auto loudestFrom = [] (const juce::AudioBuffer<float>& b, int from)
    {
        int at = from;
        for (int i = from; i < b.getNumSamples(); ++i)
            if (std::abs (b.getSample (0, i)) > std::abs (b.getSample (0, at)))
                at = i;
        return at;
    };
    const int click = loudestFrom (raw.audio, 0);
    EXPECT_LT (click, 64);
    EXPECT_EQ (raw.audio.getMagnitude (0, click + 64, raw.audio.getNumSamples() - click - 64), 0.0f) << "raw: no echo";

    const int echo = loudestFrom (mixed.audio, click + 5000);
    EXPECT_NEAR (echo - click, 11025, 64);
    EXPECT_GT (std::abs (mixed.audio.getSample (0, echo)), 0.1f);

    double side = 0.0;
    for (int i = 0; i < 5000; ++i)
        side += std::abs (mixed.audio.getSample (0, i) - mixed.audio.getSample (1, i));
    EXPECT_GT (side, 1.0e-3) << "the stereo effect widened the click";
}

TEST (OfflineRender, PumpSourcesAndTheirBeatFallback)
{
    // A steady loop on lane 5 pumped by: the host beat (9), a loop lane (falls back
    // to the beat) and a sequenced one-shot on the off-beats.
    struct Case { const char* what; int source; std::vector<int> dips; };
    const Case cases[] = {
        { "host beat", 9, { 0, 22050, 44100, 66150 } },
        { "loop lane", 8, { 0, 22050, 44100, 66150 } },
        { "off-beat one-shot", 3, { 11025, 33075, 55125, 77175 } },
    };
    for (const auto& c : cases)
    {
        auto p = project (16);
        loadLane (*p, 5, constantSample (88200, 0.5f), 44100.0, true, 1);
        loadLane (*p, 8, constantSample (88200, 0.0f), 44100.0, true, 1);
        sequence (*p, 3, constantSample (10, 0.0f), { 2, 6, 10, 14 });
        QuorvelPump::Params pump;
        pump.on = true;
        pump.depth = 0.6f;
        pump.release = 0.5f;
        pump.source = c.source;
        p->setChannelPump (5, pump);
        const auto r = render (*p, 5);
        for (int at : c.dips)
        {
            EXPECT_LT (r.audio.getSample (0, at + 200), 0.3f) << c.what << " dip at " << at;
            EXPECT_GT (r.audio.getSample (0, at - 200 + (at == 0 ? 11000 : 0)), 0.45f) << c.what << " before " << at;
        }
    }
}
