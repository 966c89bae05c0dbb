// Every lane's chain in the audio callback: the equaliser and the transient
// shaper on real playback, the sidechain pump and its sources, the recovery from
// non-finite audio and the chain's refusal of an unusable sample rate.

#include "support/PlaybackRig.h"
#include "support/ProcessorHarness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

using namespace lumbrant::test;

namespace
{
constexpr double rate = 48000.0;
constexpr int beat = 24000; // samples per beat at 120 bpm and 48 kHz

/** A one-bar loop (two seconds at 120 bpm) on `lane`. */
void loopOn (QuorvelAudioProcessor& p, int lane, const std::function<float (int)>& value)
{
    // The length, 2 * beat * 2 = 96000 frames, is four beats. The callback ignores the channel, so
    // left and right are identical.
    loadLane (p, lane, makeSample (2, 2 * beat * 2, [&] (int, int i) { return value (i); }), rate, true);
}

// The range leaves out `to` and must not be empty, because the sum is divided by its length.
double rmsOf (const juce::AudioBuffer<float>& b, int channel, int from, int to)
{
    double sum = 0.0;
    for (int i = from; i < to; ++i)
        sum += (double) b.getSample (channel, i) * b.getSample (channel, i);
    return std::sqrt (sum / (to - from));
}

/** Where |channel| falls below `below` times its largest magnitude, as the first
    sample of each such stretch; stretches closer than `spacing` to the last one
    found count as the same dip. */
std::vector<int> dips (const juce::AudioBuffer<float>& b, int channel, float below, int spacing)
{
    // The threshold is relative to the buffer's own peak, so the lane's level does not matter. A
    // silent buffer has no dips, since 0 is not below 0.
    float top = 0.0f;
    for (int i = 0; i < b.getNumSamples(); ++i)
        top = std::max (top, std::abs (b.getSample (channel, i)));
    std::vector<int> found;
    bool wasBelow = false;
    for (int i = 0; i < b.getNumSamples(); ++i)
    {
        const bool isBelow = std::abs (b.getSample (channel, i)) < below * top;
        // Only the step from above to below the threshold counts, and the spacing is measured from
        // the last recorded dip. A buffer that starts below the threshold yields a dip at 0,
        // because wasBelow starts out false.
        if (isBelow && ! wasBelow && (found.empty() || i - found.back() >= spacing))
            found.push_back (i);
        wasBelow = isBelow;
    }
    return found;
}

void setPump (QuorvelAudioProcessor& p, int lane, QuorvelPump::Params pump)
{
    p.setChannelPump (lane, pump);
}
} // namespace

TEST (LaneChain, TheEqualiserRaisesAToneThroughPlayback)
{
    auto p = quietProcessor();
    loopOn (*p, 0, [] (int i) { return 0.1f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 1000.0 * i / rate); });
    HostRun run (*p, rate, 120.0);
    const auto dry = run.render (beat * 2, 512);

    // The bell sits exactly on the 1000 Hz tone, so the tone receives the band's full 12 dB.
    p->setChannelEqBandFull (0, 3, { 1000, 12, 1, QuorvelEq::bell, 0, 0, true }, 0);
    p->setChannelEqEnabled (0, true);
    run.moveBy (-run.beatsPerSample() * beat * 2); // the same stretch of the loop again
    const auto wet = run.render (beat * 2, 512);
    // Only the second beat is measured, which leaves the first for the filter to settle. It holds
    // 500 whole periods of 48 samples, so no partial period skews the level.
    const double gainDb = 20.0 * std::log10 (rmsOf (wet, 0, beat, 2 * beat) / rmsOf (dry, 0, beat, 2 * beat));
    EXPECT_NEAR (gainDb, 12.0, 0.05);
}

TEST (LaneChain, ANeutralShaperLeavesTheLaneBitForBit)
{
    // Two processors play the same noise loop; one has a neutral shaper switched on.
    auto noiseLoop = [] (QuorvelAudioProcessor& p)
    {
        // The fixed seed gives both processors the same noise, without which a sample-by-sample
        // comparison would mean nothing.
        juce::Random random (5);
        loopOn (p, 2, [&] (int) { return random.nextFloat() * 0.4f - 0.2f; });
    };
    auto reference = quietProcessor();
    noiseLoop (*reference);
    auto p = quietProcessor();
    noiseLoop (*p);
    QuorvelTransient::Params shaper;
    shaper.on = true;
    shaper.mix = 0.4f;
    p->setChannelShaper (2, shaper);

    HostRun referenceRun (*reference, rate, 120.0), run (*p, rate, 120.0);
    const auto dry = referenceRun.render (8000, 333);
    const auto neutral = run.render (8000, 333);
    for (int i = 0; i < 8000; ++i)
        ASSERT_EQ (neutral.getSample (0, i), dry.getSample (0, i)) << i;
    // A mix of 0.4 with nothing to mix in still counts as neutral: the shaper is on but its state
    // is never put to use.
    EXPECT_FALSE (p->shaperStates[2].inUse);

    shaper.output = 6.0f;
    p->setChannelShaper (2, shaper);
    const auto louder = run.render (8000, 333);
    // The reference renders the same stretch, which keeps both loops at the same position for the
    // comparison.
    const auto dryAgain = referenceRun.render (8000, 333);
    // 6 dB is a factor of 10^(6/20) = 1.9953. If the mix of 0.4 scaled the output gain too, the
    // ratio would be only about 1.4.
    EXPECT_NEAR (rmsOf (louder, 0, 1000, 8000) / rmsOf (dryAgain, 0, 1000, 8000), 1.9953, 0.01) << "+6 dB, whatever the mix";
    EXPECT_TRUE (p->shaperStates[2].inUse);

    p->setChannelShaper (2, {});
    run.render (512, 512);
    EXPECT_FALSE (p->shaperStates[2].inUse) << "cleared once it stops running";
}

TEST (LaneChain, TheBassLanesDefaultPumpDucksOnTheBeatUntilSwitchedOff)
{
    QuorvelAudioProcessor p; // the lane defaults: Bass pumps from the automatic kick
    loopOn (p, 5, [] (int) { return 0.5f; });
    HostRun run (p, rate, 120.0);
    const auto pumped = run.render (4 * beat, 512);
    // No kick one-shot plays its steps: the automatic kick follows the host's beat.
    const auto beats = dips (pumped, 0, 0.5f, beat / 2);
    ASSERT_EQ (beats.size(), 4u);
    for (int k = 0; k < 4; ++k)
        EXPECT_NEAR (beats[(size_t) k], k * beat, 200) << k;

    // The lane's own settings are read back and only the switch is changed, so the rest of the
    // pump stays as it was.
    auto pump = p.getChannelPump (5);
    pump.on = false;
    p.setChannelPump (5, pump);
    const auto flat = run.render (4 * beat, 512);
    // With a threshold of 0.99 and a spacing of 1, even a drop of just over one percent would be
    // found.
    EXPECT_TRUE (dips (flat, 0, 0.99f, 1).empty());
}

TEST (LaneChain, TheHostBeatPumpsEveryBeatAndAStoppedHostNever)
{
    auto p = quietProcessor();
    loopOn (*p, 6, [] (int) { return 0.5f; });
    // The last value picks the source: 0 to 8 is a lane, 9 the host's beat and -1 the automatic
    // kick.
    setPump (*p, 6, { true, 0.6f, 0.5f, 0, 9 });
    HostRun run (*p, rate, 120.0);
    const auto out = run.render (4 * beat, 480);
    const auto beats = dips (out, 0, 0.5f, beat / 2);
    ASSERT_EQ (beats.size(), 4u);
    // A beat is exactly 50 blocks of 480 samples, so each beat falls at the same place in a block
    // and the distances can be compared exactly.
    for (size_t k = 1; k < beats.size(); ++k)
        EXPECT_EQ (beats[k] - beats[k - 1], beat);
    float deepest = 1.0f;
    for (int i = 0; i < 1000; ++i)
        deepest = std::min (deepest, out.getSample (0, beat + i) / 0.5f);
    // A depth of 0.6 leaves a gain of 0.4, which is 20 * log10(0.4) = -7.96 dB. The gain only
    // approaches that within the first 1000 samples, hence -7.5 with some room.
    EXPECT_NEAR (20.0f * std::log10 (deepest), -7.5f, 0.5f) << "depth 0.6: heading for -7.96 dB";

    run.head.playing = false;
    run.render (2048, 512);
    // A stopped host gives no beats, so the source's counter rests at its idle value and the
    // lane's gain returns to 1.
    EXPECT_EQ (p->pumpSinceTrigger[9], QuorvelAudioProcessor::pumpIdleSamples);
    EXPECT_GT (p->pumpPhase[9][0], 1000.0f) << "beats since a trigger: none";
    EXPECT_NEAR (p->pumpStates[6].gain, 1.0f, 1.0e-5f);
}

TEST (LaneChain, ALoopSourceDucksOnceForTwoHitsCloserThanItsHoldOff)
{
    auto p = quietProcessor();
    // Lane 3 (left only): two drum-like hits (34 ms decay) 0.1 s apart, the second
    // taking over from the first; lane 5 (right only) pumps from it.
    const int first = beat / 4, second = first + (int) (0.1 * rate);
    loopOn (*p, 3, [&] (int i)
    {
        const int at = i >= second ? second : first;
        if (i < at || i >= at + 6400)
            return 0.0f;
        // The sign flips on every sample and the level falls with a time constant of 1600 samples.
        // The second hit comes 4800 samples after the first, when that has decayed to about 5
        // percent (e^-3), so it is a clear new attack that only the hold-off can suppress.
        return 0.8f * std::exp (-(float) (i - at) / 1600.0f) * ((i - at) % 2 == 0 ? 1.0f : -1.0f);
    });
    loopOn (*p, 5, [] (int) { return 0.5f; });
    // Panning the two lanes hard apart leaves the right channel to the pumped lane alone, so the
    // hits cannot blur its dips.
    changeLane (*p, 3, [] (Lane& l) { l.pan = -1.0f; });
    changeLane (*p, 5, [] (Lane& l) { l.pan = 1.0f; });
    setPump (*p, 5, { true, 0.6f, 0.25f, 6, 3 });
    HostRun run (*p, rate, 120.0);
    const auto out = run.render (beat * 4, 512);
    // The spacing of 3000 samples is shorter than the 4800 between the hits, so a second duck
    // would not be merged into the first.
    const auto ducks = dips (out, 1, 0.5f, beat / 8);
    ASSERT_EQ (ducks.size(), 1u);
    EXPECT_NEAR (ducks[0], first, 200);
}

TEST (LaneChain, TheAutomaticKickFollowsASwitchedOnSequencedKickOrElseTheBeat)
{
    struct Case { const char* name; std::function<void (Lane&)> kick; int dipsExpected; };
    // Steps 0 and 8 are beats 1 and 3, so a followed kick gives two dips in four beats, and muting
    // it does not stop it from triggering. In the other two cases the source falls back to the
    // beat, which gives four.
    const Case cases[] = {
        { "sequenced on beats 1 and 3, muted", [] (Lane& l) { l.mute = true; }, 2 },
        { "sequenced but switched off", [] (Lane& l) { l.playbackEnabled = false; }, 4 },
        { "a loop", [] (Lane& l) { l.isLoop = true; l.sequencerEnabled = false; }, 4 },
    };
    for (const auto& c : cases)
    {
        auto p = quietProcessor();
        loadLane (*p, 0, impulseSample (64), rate, false);
        changeLane (*p, 0, [&] (Lane& l)
        {
            l.sequencerEnabled = true;
            l.steps[0] = l.steps[8] = true;
            c.kick (l);
        });
        loopOn (*p, 5, [] (int) { return 0.5f; });
        changeLane (*p, 5, [] (Lane& l) { l.pan = 1.0f; });
        changeLane (*p, 0, [] (Lane& l) { l.pan = -1.0f; });
        setPump (*p, 5, { true, 0.6f, 0.5f, 4, -1 });
        HostRun run (*p, rate, 120.0);
        const auto out = run.render (4 * beat, 512);
        EXPECT_EQ (dips (out, 1, 0.5f, beat / 2).size(), (size_t) c.dipsExpected) << c.name;
    }
}

TEST (LaneChain, NonFiniteAudioIsSilencedAndTheLaneRecovers)
{
    clearLog();
    auto p = quietProcessor();
    loopOn (*p, 2, [] (int i) { return i >= 1000 && i < 1010 ? std::numeric_limits<float>::quiet_NaN() : 0.2f; });
    p->setChannelEqBandFull (2, 0, { 200, 12, 1, QuorvelEq::lowShelf, 0, 0, true }, 0);
    p->setChannelEqEnabled (2, true);
    HostRun run (*p, rate, 120.0);
    const auto out = run.render (4096, 512);
    for (int i = 0; i < 4096; ++i)
        ASSERT_TRUE (std::isfinite (out.getSample (0, i))) << i;
    // Sample 600 comes before the bad samples at 1000 to 1009 but shares their block, 512 to 1023:
    // the whole block is silenced, not just the bad samples.
    EXPECT_EQ (out.getSample (0, 600), 0.0f) << "the poisoned block is silent";
    // A constant signal gets the low shelf's full 12 dB, about 3.98 times, so 0.2 comes out near
    // 0.8.
    EXPECT_NEAR (out.getSample (0, 4000), 0.8f, 0.05f) << "the next blocks play through the equaliser again";

    p->reportAudioThreadFaults();
    run.render (4096, 512); // the loop passes the bad samples again
    p->reportAudioThreadFaults();
    int lines = 0;
    for (const auto& line : logLines())
        lines += line.contains ("LANE FX lane 2 (Hat): non-finite audio") ? 1 : 0;
    EXPECT_EQ (lines, 1);
}

TEST (LaneChain, AnUnusableSampleRateLeavesTheChainPassingAudioThrough)
{
    clearLog();
    auto p = quietProcessor();
    loopOn (*p, 1, [] (int) { return 0.2f; });
    p->setChannelEqBandFull (1, 0, { 200, 12, 1, QuorvelEq::lowShelf, 0, 0, true }, 0);
    p->setChannelEqEnabled (1, true);
    HostRun run (*p, rate, 120.0);
    EXPECT_NEAR (run.render (4096, 512).getSample (0, 4000), 0.8f, 0.05f);

    for (double bad : { 0.0, std::numeric_limits<double>::quiet_NaN(), 1.0e9, -44100.0 })
    {
        p->prepareToPlay (bad, 512);
        EXPECT_FALSE (p->effectsPrepared.load());
        // The output is exactly the loop's 0.2 although the equaliser is still switched on: after
        // a refused rate the chain is skipped, while the loop itself plays on.
        EXPECT_EQ (run.render (1024, 512).getSample (0, 1000), 0.2f) << bad;
        EXPECT_EQ (p->currentSampleRate, rate) << "playback keeps its rate";
    }
    EXPECT_TRUE (logLines().joinIntoString ("\n").contains ("PREPARE refused: sample rate "));

    // A usable rate brings the chain back with the equaliser settings it had before, so the level
    // returns to 0.8.
    p->prepareToPlay (rate, 512);
    EXPECT_NEAR (run.render (4096, 512).getSample (0, 4000), 0.8f, 0.05f);
}
