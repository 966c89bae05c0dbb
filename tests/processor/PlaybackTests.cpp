// The audio callback's clock and transport: the swung sixteenth grid, step
// triggers, block-size independence, tempo, start/stop/jump, the generate duck and
// sync entry.

#include "support/PlaybackRig.h"
#include "support/Watchdog.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

using namespace lumbrant::test;

namespace
{
/** A sequenced one-shot on `lane` that plays `sample` on the steps given. */
void sequenceOneShot (QuorvelAudioProcessor& p, int lane, SampleBuffer sample, double rate, std::initializer_list<int> steps)
{
    loadLane (p, lane, std::move (sample), rate, false);
    changeLane (p, lane, [&] (Lane& l)
    {
        l.sequencerEnabled = true;
        for (int s : steps)
            l.steps[(size_t) s] = true;
        ++l.restartCounter;
    });
}

/** The arming step of a generate: a new sample that enters at the next sync point. */
void armNewSample (QuorvelAudioProcessor& p, int lane, SampleBuffer sample, const std::function<void (Lane&)>& alsoChange = {})
{
    changeLane (p, lane, [&] (Lane& l)
    {
        l.current = std::move (sample);
        if (alsoChange)
            alsoChange (l);
        ++l.swapCounter;
        ++l.restartCounter;
        ++l.armCounter;
        l.armOnEntry = l.playbackEnabled;
    });
}

/** Lane 6 plays a loop of constant 0.25 (96000 samples at 48 kHz) under the
    sync mode given; a new sample enters at that mode's next entry point. */
std::unique_ptr<QuorvelAudioProcessor> playingOldLoop (int quantize)
{
    auto p = quietProcessor();
    p->generateQuantize = quantize;
    loadLane (*p, 6, constantSample (96000, 0.25f), 48000.0, true);
    return p;
}

struct BlockPattern
{
    juce::String name;
    std::function<std::function<int()>()> make;
};

/** Host block sizes every block-size test runs: fixed sizes and a seeded random mix. */
std::vector<BlockPattern> blockPatterns()
{
    std::vector<BlockPattern> patterns;
    for (int size : { 512, 1, 7, 64, 8192 })
        patterns.push_back ({ "blocks of " + juce::String (size), [size] { return std::function<int()> ([size] { return size; }); } });
    patterns.push_back ({ "random blocks", []
    {
        auto random = std::make_shared<juce::Random> (20240611);
        return std::function<int()> ([random] { return 1 + random->nextInt (3000); });
    } });
    return patterns;
}

float largestDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    float worst = 0.0f;
    for (int c = 0; c < a.getNumChannels(); ++c)
        for (int i = 0; i < a.getNumSamples(); ++i)
            worst = std::max (worst, std::abs (a.getSample (c, i) - b.getSample (c, i)));
    return worst;
}

/** Every sample equal (a zero's sign aside). */
bool identical (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    for (int c = 0; c < a.getNumChannels(); ++c)
        for (int i = 0; i < a.getNumSamples(); ++i)
            if (a.getSample (c, i) != b.getSample (c, i))
                return false;
    return true;
}
} // namespace

//==============================================================================
TEST (PlaybackClock, StepsLandOnTheSwungGridWhateverTheHostBlockSize)
{
    // Each case lists where the first eight sixteenths sound, in samples from beat 0.
    // An odd sixteenth begins 0.51 sample early, so one that falls between two
    // samples sounds on the nearer one (120 bpm at 44.1 kHz: 5512.5 -> 5512).
    struct Case { double bpm, rate; float swing; std::vector<int> triggers; };
    const Case cases[] = {
        { 120, 48000, 0.0f, { 0, 6000, 12000, 18000, 24000, 30000, 36000, 42000 } },
        { 120, 48000, 1.0f, { 0, 8880, 12000, 20880, 24000, 32880, 36000, 44880 } },
        { 90, 44100, 0.25f, { 0, 8232, 14700, 22932, 29400, 37632, 44100, 52332 } },
        { 120, 44100, 0.0f, { 0, 5512, 11025, 16537, 22050, 27562, 33075, 38587 } },
        { 128, 44100, 0.5f, { 0, 6408, 10336, 16744, 20672, 27080, 31008, 37416 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.bpm) + " bpm, " + juce::String (c.rate) + " Hz, swing " + juce::String (c.swing));
        const int total = (int) std::ceil (2.0 * 60.0 / c.bpm * c.rate); // two beats
        std::unique_ptr<juce::AudioBuffer<float>> reference;

        for (const auto& pattern : blockPatterns())
        {
            auto p = quietProcessor();
            p->swing = c.swing;
            loadLane (*p, 0, impulseSample(), c.rate, false);
            changeLane (*p, 0, [] (Lane& l) { l.sequencerEnabled = true; l.steps.fill (true); });

            HostRun run (*p, c.rate, c.bpm);
            const auto out = run.render (total, pattern.make());
            EXPECT_EQ (nonZeroPositions (out, 0), c.triggers) << pattern.name;
            if (reference == nullptr)
                reference = std::make_unique<juce::AudioBuffer<float>> (out);
            else
                EXPECT_TRUE (identical (out, *reference)) << pattern.name;
        }
    }
}

TEST (PlaybackClock, OneShotOutputIsIdenticalWhateverTheHostBlockSize)
{
    // Step triggers with velocities, micro-delays and a 12-step pattern, pitched
    // one-shots read between frames, a free one-shot restarting every beat with
    // fades: every sample must match whatever blocks the host sends.
    struct Case { double bpm, rate; float swing; };
    const Case cases[] = { { 120, 48000, 0.3f }, { 97, 44100, 0.6f }, { 174, 96000, 1.0f } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.bpm) + " bpm, " + juce::String (c.rate) + " Hz");
        const int total = (int) std::ceil (3.0 * 60.0 / c.bpm * c.rate);
        std::unique_ptr<juce::AudioBuffer<float>> reference;

        for (const auto& pattern : blockPatterns())
        {
            auto p = quietProcessor();
            p->swing = c.swing;
            sequenceOneShot (*p, 0, impulseSample(), c.rate, { 0, 1, 3, 6, 7, 9, 12, 14 });
            sequenceOneShot (*p, 1, rampSample (3000, 0.0003f), 44100.0, { 0, 5, 10 });
            changeLane (*p, 0, [] (Lane& l) { l.stepVel[1] = 127; l.stepVel[3] = 40; l.stepDelay[6] = 60; l.stepDelay[7] = 13; l.pan = -1.0f; });
            changeLane (*p, 1, [] (Lane& l) { l.patternLength = 12; l.semitones = 3; l.stepDelay[5] = 31; l.pan = 0.4f; });
            loadLane (*p, 2, makeSample (1, 5000, [] (int, int i) { return std::sin ((float) i * 0.05f) * 0.3f; }), 48000.0, false);
            changeLane (*p, 2, [] (Lane& l)
            {
                l.repeatEnabled = true;
                l.repeatCycleBeats = 1;
                l.semitones = -2;
                l.fadeIn = 0.1f;
                l.fadeOut = 0.2f;
                l.pan = 0.7f;
            });

            HostRun run (*p, c.rate, c.bpm);
            const auto out = run.render (total, pattern.make());
            if (reference == nullptr)
                reference = std::make_unique<juce::AudioBuffer<float>> (out);
            else
                EXPECT_TRUE (identical (out, *reference)) << pattern.name << ", largest difference "
                                                          << largestDifference (out, *reference);
        }
    }
}

TEST (PlaybackClock, BeatLockedLoopsAgreeWhateverTheHostBlockSize)
{
    // A loop's read position comes from the host's beat at the block start plus the
    // offset into the block; block starts round differently, so positions agree to
    // far below a sample rather than to the last bit.
    auto renderWith = [] (const BlockPattern& pattern)
    {
        auto p = quietProcessor();
        loadLane (*p, 3, rampSample (96000, 1.0f / 96000.0f), 48000.0, true, 1);
        changeLane (*p, 3, [] (Lane& l) { l.trimStart = 0.1f; l.trimEnd = 0.7f; l.fadeIn = 0.05f; });
        loadLane (*p, 8, makeSample (2, 70000, [] (int ch, int i) { return std::sin ((float) i * (ch == 0 ? 0.01f : 0.013f)); }),
                  44100.0, true, 2);
        changeLane (*p, 8, [] (Lane& l) { l.fadeOut = 0.3f; l.pan = -0.5f; });
        HostRun run (*p, 48000.0, 123.0);
        return run.render (48000 * 3, pattern.make());
    };

    const auto patterns = blockPatterns();
    const auto reference = renderWith (patterns.front());
    EXPECT_GT (reference.getMagnitude (0, 0, reference.getNumSamples()), 0.5f);
    for (size_t k = 1; k < patterns.size(); ++k)
        EXPECT_LT (largestDifference (renderWith (patterns[k]), reference), 1.0e-5f) << patterns[k].name;
}

TEST (PlaybackClock, VelocityDelayAndPatternLength)
{
    // 120 bpm at 44.1 kHz: a sixteenth is 5512.5 samples, a 1/480 beat 45.9375.
    auto p = quietProcessor();
    sequenceOneShot (*p, 0, impulseSample(), 44100.0, { 0, 1, 2 });
    changeLane (*p, 0, [] (Lane& l) { l.stepDelay[0] = 60; l.stepVel[1] = 127; l.stepVel[2] = 50; });
    HostRun run (*p, 44100.0, 120.0);
    const auto out = run.render (12000, 512);

    struct Hit { int sample; float gain; };
    const Hit hits[] = { { 2756, 1.0f }, { 5512, 1.2f }, { 11025, 0.5f } };
    ASSERT_EQ (nonZeroPositions (out, 0).size(), std::size (hits));
    for (const auto& hit : hits)
        EXPECT_FLOAT_EQ (out.getSample (0, hit.sample), hit.gain) << hit.sample;

    // A loop ignores velocity.
    auto q = quietProcessor();
    loadLane (*q, 4, constantSample (96000, 0.5f), 48000.0, true);
    changeLane (*q, 4, [] (Lane& l) { l.sequencerEnabled = true; l.steps[0] = true; l.stepVel[0] = 127; });
    HostRun loopRun (*q, 48000.0, 120.0);
    EXPECT_FLOAT_EQ (loopRun.render (100, 100).getSample (0, 50), 0.5f);
}

TEST (PlaybackClock, ATwelveStepPatternRepeatsUnderThirtyTwoSteps)
{
    auto p = quietProcessor();
    sequenceOneShot (*p, 0, impulseSample(), 48000.0, { 0 });
    changeLane (*p, 0, [] (Lane& l) { l.patternLength = 12; });
    HostRun run (*p, 48000.0, 120.0); // 6000 samples a sixteenth
    const auto out = run.render (36 * 6000 + 10, 480);
    EXPECT_EQ (nonZeroPositions (out, 0), (std::vector<int> { 0, 72000, 144000, 216000 }));
    EXPECT_EQ (p->currentStep.load(), 4) << "sixteenth 36 shows as step 4 of 32";
}

//==============================================================================
TEST (PlaybackTransport, HostTempoIsClampedAndZeroIsIgnored)
{
    struct Case { std::optional<double> reported; double expected; bool known; };
    const Case cases[] = {
        { 10.0, 20.0, true }, { 999.0, 400.0, true }, { 0.0, 128.0, false }, { std::nullopt, 128.0, false },
        { std::numeric_limits<double>::quiet_NaN(), 128.0, false }, { 133.5, 133.5, true },
    };
    for (const auto& c : cases)
    {
        QuorvelAudioProcessor p;
        HostRun run (p, 48000.0, 120.0);
        run.head.bpm = c.reported;
        run.process (256);
        EXPECT_DOUBLE_EQ (p.hostBpm.load(), c.expected);
        EXPECT_EQ (p.hostTempoKnown.load(), c.known);
    }
}

TEST (PlaybackTransport, JumpsRestartFreeOneShotsButJitterDoesNot)
{
    // The ramp's value is its read position, so the output shows where it plays.
    struct Case { double shiftSamples; bool restarts; };
    const Case cases[] = { { 3.0, false }, { -3.0, false }, { 600.0, true }, { -2000.0, true } };
    for (const auto& c : cases)
    {
        auto p = quietProcessor();
        loadLane (*p, 3, rampSample (48000), 48000.0, false);
        HostRun run (*p, 48000.0, 120.0);
        for (int b = 0; b < 8; ++b)
            run.process (512);
        run.moveBy (c.shiftSamples * run.beatsPerSample());
        EXPECT_FLOAT_EQ (run.process (512).getSample (0, 0), c.restarts ? 0.0f : 8.0f * 512.0f) << c.shiftSamples;
    }
}

TEST (PlaybackTransport, StoppingSilencesEveryVoiceAndResetsTheClock)
{
    auto p = quietProcessor();
    loadLane (*p, 5, constantSample (48000, 0.5f), 48000.0, true);
    HostRun run (*p, 48000.0, 120.0);
    run.render (4096, 512);
    EXPECT_TRUE (p->voices[5].active);
    EXPECT_GE (p->currentStep.load(), 0);

    run.head.playing = false;
    const auto& out = run.process (512);
    EXPECT_EQ (out.getMagnitude (0, 512), 0.0f);
    EXPECT_FALSE (p->voices[5].active);
    EXPECT_EQ (p->currentStep.load(), -1);
    EXPECT_EQ (p->beatPhase.load(), -1.0f);
    EXPECT_FALSE (p->hostPlaying.load());
    EXPECT_EQ (p->lanePlayPositions[5].load(), -1.0f);
}

TEST (PlaybackTransport, WithoutAHostPositionTheInternalClockRunsFromZero)
{
    auto p = quietProcessor();
    sequenceOneShot (*p, 0, impulseSample(), 48000.0, { 0, 4 });
    HostRun run (*p, 48000.0, 120.0);
    run.head.ppq.reset();
    EXPECT_EQ (nonZeroPositions (run.render (30000, 1000), 0), (std::vector<int> { 0, 24000 }));
}

TEST (PlaybackTransport, ANonFiniteHostPositionFallsBackToTheInternalClock)
{
    auto p = quietProcessor();
    sequenceOneShot (*p, 0, impulseSample(), 48000.0, { 0, 4 });
    HostRun run (*p, 48000.0, 120.0);
    run.startBeat = std::numeric_limits<double>::quiet_NaN();
    const auto out = run.render (30000, 1000);
    EXPECT_EQ (nonZeroPositions (out, 0), (std::vector<int> { 0, 24000 }));
    EXPECT_EQ (p->beatPhase.load(), -1.0f);
}

TEST (PlaybackTransport, ABlockBeyondThePreparedSizeStillPlays)
{
    auto p = quietProcessor();
    loadLane (*p, 5, constantSample (96000, 0.5f), 48000.0, true);
    HostRun run (*p, 48000.0, 120.0, 2, 20000);
    p->prepareToPlay (48000.0, 512); // the host promised small blocks
    const auto& out = run.process (20000);
    EXPECT_GE (p->laneScratch.getNumSamples(), 20000);
    EXPECT_FLOAT_EQ (out.getSample (0, 19999), 0.5f);
}

//==============================================================================
TEST (PlaybackDuck, AGenerateRequestSilencesItsLanesUntilItIsServed)
{
    // Lane 0 a sequenced kick on the left (idle between its steps), lane 5 a loop
    // on the right.
    auto p = quietProcessor();
    sequenceOneShot (*p, 0, constantSample (2000, 1.0f), 48000.0, { 0, 4, 8, 12 });
    changeLane (*p, 0, [] (Lane& l) { l.pan = -1.0f; });
    loadLane (*p, 5, constantSample (96000, 0.5f), 48000.0, true);
    changeLane (*p, 5, [] (Lane& l) { l.pan = 1.0f; });
    HostRun run (*p, 48000.0, 120.0);
    run.render (13000, 500); // past the kick's first hit

    auto request = [&] (uint32_t laneBits)
    {
        p->generateLaneMask.fetch_or (laneBits);
        return p->generateRequestCounter.fetch_add (1) + 1;
    };
    const uint32_t first = request ((1u << 0) | (1u << 5));

    auto out = run.render (24000 * 3, 500); // three more kick steps fall in here
    EXPECT_GT (out.getSample (1, 0), 0.0f);
    EXPECT_LT (out.getSample (1, 100), out.getSample (1, 0)) << "fading";
    for (int i = 192; i < out.getNumSamples(); ++i)
    {
        ASSERT_EQ (out.getSample (0, i), 0.0f) << "kick at " << i;
        ASSERT_EQ (out.getSample (1, i), 0.0f) << "loop at " << i;
    }

    // A second request before the first is served keeps both silent.
    request (1u << 0);
    p->generateServedCounter.store (first);
    out = run.render (24000, 500);
    EXPECT_EQ (out.getMagnitude (0, 0, out.getNumSamples()), 0.0f);
    EXPECT_EQ (out.getMagnitude (1, 0, out.getNumSamples()), 0.0f);

    // Served: both come back.
    p->generateServedCounter.store (p->generateRequestCounter.load());
    out = run.render (48000, 500);
    EXPECT_FLOAT_EQ (out.getSample (1, 1000), 0.5f);
    EXPECT_GT (out.getMagnitude (0, 0, out.getNumSamples()), 0.9f);
}

TEST (PlaybackDuck, ALaneTheServedRequestLeftAloneComesBackAtTheEntryFadesPace)
{
    // Lane 6 plays a constant loop; a request ducks it and is served without a new
    // sample for it (an undo that leaves it as it is, a request replaced by one for
    // another lane). It comes back from the level the duck left it at, by at most
    // one 128th of full level per sample, never in one sample.
    struct Case { const char* what; int servedAfter; };
    const Case cases[] = {
        { "served after the duck finished", 1024 },
        { "served halfway through the duck", 96 },
    };
    constexpr float level = 0.25f, rise = level / 128.0f;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto p = playingOldLoop (2);
        HostRun run (*p, 48000.0, 120.0);
        run.render (2048, 512);

        p->generateLaneMask.fetch_or (1u << 6);
        const uint32_t request = p->generateRequestCounter.fetch_add (1) + 1;
        const auto ducking = run.render (c.servedAfter, 32);
        p->generateServedCounter.store (request);
        const auto back = run.render (4096, 32);

        float previous = ducking.getSample (0, ducking.getNumSamples() - 1);
        EXPECT_LT (previous, level);
        for (int i = 0; i < back.getNumSamples(); ++i)
        {
            const float now = back.getSample (0, i);
            ASSERT_LE (std::abs (now - previous), rise + 1.0e-6f) << "jump at " << i;
            previous = now;
        }
        EXPECT_FLOAT_EQ (back.getSample (0, 200), level);
        EXPECT_FALSE (p->voices[6].ducked);

        // A new request while the lane comes back fades it from where it stands.
        p->generateLaneMask.fetch_or (1u << 6);
        const uint32_t next = p->generateRequestCounter.fetch_add (1) + 1;
        run.render (1024, 32);
        p->generateServedCounter.store (next);
        const auto rising = run.render (64, 32);
        p->generateLaneMask.fetch_or (1u << 6);
        p->generateRequestCounter.fetch_add (1);
        const auto falling = run.render (256, 32);
        EXPECT_NEAR (rising.getSample (0, 63), 0.5f * level, rise);
        EXPECT_LT (falling.getSample (0, 0), rising.getSample (0, 63)) << "no jump back to full level";
        EXPECT_EQ (falling.getSample (0, 255), 0.0f);
    }
}

//==============================================================================
TEST (PlaybackEntry, ANewSampleWaitsForItsSyncPointThenCrossfades)
{
    // 120 bpm at 48 kHz; the new loop is armed 3100 samples in.
    struct Case { int quantize; int entrySample; };
    const Case cases[] = {
        { 0, 6000 },  // the next sixteenth
        { 1, 24000 }, // the next beat
        { 2, 96000 }, // the next bar
        { 3, 3100 },  // the next block
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.quantize);
        auto p = playingOldLoop (c.quantize);
        HostRun run (*p, 48000.0, 120.0);
        const auto before = run.render (3100, 512);
        armNewSample (*p, 6, constantSample (96000, 0.75f));
        const auto after = run.render (100000, 512);
        const int entry = c.entrySample - 3100;

        const float justBefore = entry > 0 ? after.getSample (0, entry - 1) : before.getSample (0, before.getNumSamples() - 1);
        EXPECT_FLOAT_EQ (justBefore, 0.25f) << "the old loop plays until the entry point";
        EXPECT_FLOAT_EQ (after.getSample (0, entry), 0.25f);
        EXPECT_NEAR (after.getSample (0, entry + 64), 0.5f, 0.01f) << "halfway through 128 samples";
        EXPECT_FLOAT_EQ (after.getSample (0, entry + 128), 0.75f);
        EXPECT_FLOAT_EQ (after.getSample (0, after.getNumSamples() - 1), 0.75f);
    }
}

TEST (PlaybackEntry, ASampleArrivingInTheBlockThatStartsTheTransportEntersAtFullLevel)
{
    // A host's bounce may start its transport in the very block whose loops it
    // waited for: nothing sounded before, so nothing crossfades, as for a sample
    // that arrived while the transport was stopped. A jump while playing cuts what
    // played, so the new sample still fades in there, against a click.
    struct Case
    {
        const char* what;
        bool playedBefore;
        float first;
    };
    const Case cases[] = { { "from a stopped transport", false, 0.75f }, { "at a jump while playing", true, 0.0f } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto p = playingOldLoop (3);
        HostRun run (*p, 48000.0, 120.0);
        run.head.playing = c.playedBefore;
        run.render (1024, 512);
        armNewSample (*p, 6, constantSample (96000, 0.75f));
        run.head.playing = true;
        run.moveBy (8.0);
        const auto after = run.render (512, 512);
        EXPECT_FLOAT_EQ (after.getSample (0, 0), c.first);
        EXPECT_FLOAT_EQ (after.getSample (0, 200), 0.75f);
        p->setPlayHead (nullptr);
    }
}

TEST (PlaybackEntry, AGenerateKeepsTheReplacedSampleSilentUntilTheNewOneEnters)
{
    // What every GENERATE does to a lane: the request ducks it, the worker swaps
    // in a new sample (armed for the next entry point) and serves the request,
    // and the new sample enters at the entry point of the sync mode. 120 bpm at
    // 48 kHz: a sixteenth is 6000 samples, a beat 24000, a bar 96000.
    struct Case { int quantize; int entrySample; };
    const Case cases[] = {
        { 0, 6000 },  // the next sixteenth
        { 1, 24000 }, // the next beat
        { 2, 96000 }, // the next bar
        { 3, 4100 },  // the next block after the request is served
    };
    constexpr int requestAt = 3100, servedAt = 4100, duckLength = 192;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.quantize);
        auto p = playingOldLoop (c.quantize);
        HostRun run (*p, 48000.0, 120.0);
        juce::AudioBuffer<float> out (2, 100000);
        out.clear();
        const auto append = [&] (const juce::AudioBuffer<float>& part, int at)
        {
            for (int ch = 0; ch < 2; ++ch)
                out.copyFrom (ch, at, part, ch, 0, part.getNumSamples());
        };

        append (run.render (requestAt, 512), 0);
        p->generateLaneMask.fetch_or (1u << 6);
        const uint32_t request = p->generateRequestCounter.fetch_add (1) + 1;
        append (run.render (servedAt - requestAt, 512), requestAt);
        armNewSample (*p, 6, constantSample (96000, 0.75f));
        p->generateServedCounter.store (request);
        append (run.render (out.getNumSamples() - servedAt, 512), servedAt);

        EXPECT_FLOAT_EQ (out.getSample (0, requestAt - 1), 0.25f);
        EXPECT_LT (out.getSample (0, requestAt + duckLength / 2), 0.25f) << "fading";
        for (int i = requestAt + duckLength; i < c.entrySample; ++i)
            ASSERT_EQ (out.getSample (0, i), 0.0f) << "the replaced sample sounds at " << i;
        // The crossfade starts from the duck's silence: the new sample fades in alone.
        for (int i = 0; i < 128; ++i)
            ASSERT_NEAR (out.getSample (0, c.entrySample + i), 0.75f * (float) i / 128.0f, 1.0e-5f) << i;
        EXPECT_FLOAT_EQ (out.getSample (0, c.entrySample + 128), 0.75f);
        EXPECT_FLOAT_EQ (out.getSample (0, out.getNumSamples() - 1), 0.75f);
    }
}

TEST (PlaybackEntry, ACrossfadeRunsOutWhileTheLaneIsNotHeard)
{
    // The new sample enters (at once) while the lane cannot be heard; by the time
    // it can, the crossfade is over and the old sound gone for good.
    // A served duck lets the lane come back over the entry fade's 128 samples.
    struct Case
    {
        const char* what;
        std::function<void (QuorvelAudioProcessor&)> silence, restore;
        int returnSamples; // 0: at once
    };
    const Case cases[] = {
        { "muted",
          [] (QuorvelAudioProcessor& p) { changeLane (p, 6, [] (Lane& l) { l.mute = true; }); },
          [] (QuorvelAudioProcessor& p) { changeLane (p, 6, [] (Lane& l) { l.mute = false; }); }, 0 },
        { "another lane soloed",
          [] (QuorvelAudioProcessor& p) { changeLane (p, 2, [] (Lane& l) { l.solo = true; }); },
          [] (QuorvelAudioProcessor& p) { changeLane (p, 2, [] (Lane& l) { l.solo = false; }); }, 0 },
        { "ducked by a request not yet served",
          [] (QuorvelAudioProcessor& p)
          {
              p.generateLaneMask.fetch_or (1u << 6);
              p.generateRequestCounter.fetch_add (1);
          },
          [] (QuorvelAudioProcessor& p) { p.generateServedCounter.store (p.generateRequestCounter.load()); }, 128 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto p = playingOldLoop (3);
        HostRun run (*p, 48000.0, 120.0);
        run.render (2048, 512);
        c.silence (*p);
        run.render (1024, 512); // a duck has finished by now
        armNewSample (*p, 6, constantSample (96000, 0.75f));
        const auto unheard = run.render (1024, 512);
        EXPECT_EQ (unheard.getMagnitude (0, 0, unheard.getNumSamples()), 0.0f);
        EXPECT_EQ (p->voices[6].crossfadeLeft, 0);
        EXPECT_EQ (p->voices[6].previous.current, nullptr) << "the old buffer is let go of";

        c.restore (*p);
        const auto heard = run.render (4096, 512);
        for (int i = 0; i < heard.getNumSamples(); ++i)
        {
            const float level = c.returnSamples > 0 ? std::min (1.0f, (float) (i + 1) / (float) c.returnSamples) : 1.0f;
            ASSERT_NEAR (heard.getSample (0, i), 0.75f * level, 1.0e-5f) << "only the new sample at " << i;
        }
    }
}

TEST (PlaybackEntry, AnEnteringSequencedOneShotWaitsForItsStep)
{
    // The old loop fades out from the entry point; the new one-shot sounds only on
    // its step, never during the crossfade.
    auto p = quietProcessor();
    p->generateQuantize = 3;
    loadLane (*p, 0, constantSample (96000, 0.5f), 48000.0, true);
    HostRun run (*p, 48000.0, 120.0);
    run.render (1024, 512);
    armNewSample (*p, 0, constantSample (100, 1.0f), [] (Lane& l)
    {
        l.isLoop = false;
        l.sequencerEnabled = true;
        l.steps[2] = true;
    });
    const auto out = run.render (12000, 512);

    EXPECT_FLOAT_EQ (out.getSample (0, 0), 0.5f) << "the old sound at the entry point";
    for (int i = 1; i < 128; ++i)
        ASSERT_NEAR (out.getSample (0, i), 0.5f * (float) (128 - i) / 128.0f, 1.0e-5f) << i;
    for (int i = 128; i < 12000 - 1024; ++i)
        ASSERT_EQ (out.getSample (0, i), 0.0f) << i;
    EXPECT_FLOAT_EQ (out.getSample (0, 12000 - 1024), 1.0f) << "step 2 at sample 12000";
}

//==============================================================================
TEST (PlaybackSidechain, TwoKicksOnTheSameStepDriveTheAutomaticPump)
{
    // Both kick-category lanes trigger the automatic source on the same sample:
    // the phase pass must step over both entries (it once spun on the second).
    auto p = quietProcessor();
    sequenceOneShot (*p, 0, constantSample (2000, 0.5f), 48000.0, { 0, 4, 8, 12 });
    sequenceOneShot (*p, 3, constantSample (2000, 0.5f), 48000.0, { 0, 8 });
    changeLane (*p, 3, [] (Lane& l) { l.category = 0; });
    changeLane (*p, 5, [] (Lane& l)
    {
        l.pump.on = true;
        l.pump.depth = 0.5f;
        l.pump.source = -1;
    });
    HostRun run (*p, 48000.0, 120.0);
    const lumbrant::test::Watchdog watchdog (std::chrono::seconds (20), "the sidechain phase pass");
    const auto out = run.render (48000, 512);
    EXPECT_FLOAT_EQ (out.getSample (0, 10), 1.0f);
}
