// The six effects of a lane through playback: the delay's echo and its tail after
// the lane falls silent, a sample-rate change that clears that tail, the stereo
// effect driven by its host parameters, and the meters the panels read.

#include "support/EffectSignals.h"
#include "support/PlaybackRig.h"
#include "support/StateFixtures.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace lumbrant::test;

namespace
{
constexpr double rate = 48000.0;
constexpr int beat = 24000; // samples per beat at 120 bpm and 48 kHz

/** A one-bar loop (two seconds at 120 bpm) on `lane`. */
void loopOn (QuorvelAudioProcessor& p, int lane, const std::function<float (int channel, int frame)>& value)
{
    loadLane (p, lane, makeSample (2, 4 * beat, value), rate, true);
}

/** The host parameter with this ID, moved to `value` (in its own range) as a host does. */
void setHostParameter (QuorvelAudioProcessor& p, const juce::String& id, float value)
{
    for (auto* parameter : p.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter); ranged != nullptr && ranged->paramID == id)
        {
            ranged->setValueNotifyingHost (ranged->convertTo0to1 (value));
            return;
        }
    FAIL() << "no host parameter " << id;
}

double sideEnergy (const juce::AudioBuffer<float>& b, int from, int to)
{
    double e = 0.0;
    for (int i = from; i < to; ++i)
    {
        const double side = 0.5 * ((double) b.getSample (0, i) - b.getSample (1, i));
        e += side * side;
    }
    return e;
}
} // namespace

TEST (LaneEffects, TheDelayTailOutlivesTheLaneUntilTheRateChanges)
{
    // A click at the loop's start, 500 ms echoes at 50 % feedback; the host stops
    // 0.1 s in, so the echoes are the tail of a lane that no longer plays.
    auto run = [] (bool changeRate)
    {
        auto p = quietProcessor();
        loopOn (*p, 4, [] (int, int i) { return i == 0 ? 0.5f : 0.0f; });
        p->setChannelFx (4, QuorvelFx::delay, effectRecord (QuorvelFx::delay, { { 0, 0.0f }, { 1, 500.0f }, { 2, 50.0f },
                                                                                 { 4, 20.0f }, { 5, 20000.0f }, { 6, 100.0f } }));
        HostRun host (*p, rate, 120.0);
        host.render (4800, 480);
        host.head.playing = false;
        if (changeRate)
            p->prepareToPlay (44100.0, 480);
        return host.render (2 * beat, 480);
    };

    const auto tail = run (false);
    const float first = tail.getMagnitude (0, beat - 4800 - 10, 20);
    const float second = tail.getMagnitude (0, 2 * beat - 4800 - 10, 20);
    EXPECT_GT (first, 0.1f) << "the first echo, 500 ms after the click";
    EXPECT_GT (second, 0.3f * first) << "the second, at half the level";
    EXPECT_LT (second, 0.7f * first);

    const auto cleared = run (true);
    EXPECT_EQ (cleared.getMagnitude (0, 0, cleared.getNumSamples()), 0.0f);
}

TEST (LaneEffects, StereoHostParametersDriveTheWidener)
{
    auto p = quietProcessor();
    loopOn (*p, 3, [] (int, int i) { return 0.3f * (float) std::sin (i * 0.05); }); // mono
    HostRun host (*p, rate, 120.0);

    EXPECT_EQ (sideEnergy (host.render (9600, 480), 4800, 9600), 0.0) << "stereo off: still mono";

    setHostParameter (*p, "st3_on", 1.0f);
    const double widened = sideEnergy (host.render (9600, 480), 4800, 9600);
    EXPECT_GT (widened, 0.0) << "the pseudo side";
    EXPECT_LT (p->stereoMeters[3][0].load(), 1.0f) << "the correlation meter";
    EXPECT_TRUE (p->getChannelFx (3, QuorvelFx::stereo).on);

    // MIX glides to 0 with a 10 ms time constant.
    setHostParameter (*p, "st3_mix", 0.0f);
    host.render (9600, 480);
    EXPECT_LT (sideEnergy (host.render (9600, 480), 0, 9600), 1.0e-12 * widened) << "MIX 0 gives the input back";
}

TEST (LaneEffects, StereoWidthMagicAndAutoFixPlayAndSurviveTheState)
{
    // WIDTH 0 takes the side and the pseudo side away: the widened lane is mono again.
    const auto widthZeroPlaysMono = [] (QuorvelAudioProcessor& p)
    {
        HostRun host (p, rate, 120.0);
        const double side = sideEnergy (host.render (9600, 480), 4800, 9600);
        return side < 1.0e-9;
    };

    auto p = quietProcessor();
    loopOn (*p, 3, [] (int, int i) { return 0.3f * (float) std::sin (i * 0.05); });
    auto stereo = p->getChannelFx (3, QuorvelFx::stereo);
    stereo.on = true;
    stereo.v[1] = 0.0f;  // WIDTH
    stereo.v[2] = 40.0f; // MAGIC
    stereo.v[5] = 25.0f; // AUTO FIX
    p->setChannelFx (3, QuorvelFx::stereo, stereo);
    EXPECT_TRUE (widthZeroPlaysMono (*p));

    const auto state = savedState (*p);
    auto restored = quietProcessor();
    loopOn (*restored, 3, [] (int, int i) { return 0.3f * (float) std::sin (i * 0.05); });
    restoreState (*restored, state);
    const auto read = restored->getChannelFx (3, QuorvelFx::stereo);
    EXPECT_TRUE (read.on);
    EXPECT_NEAR (read.v[1], 0.0f, 0.01f);
    EXPECT_NEAR (read.v[2], 40.0f, 0.01f);
    EXPECT_NEAR (read.v[5], 25.0f, 0.01f);
    EXPECT_TRUE (widthZeroPlaysMono (*restored));

    // A state saved before these three were host parameters lacks nothing they
    // need: a missing value takes its default.
    auto document = stateDocument (state);
    int removed = 0;
    for (auto* tune : document->getChildWithTagNameIterator ("TUNE"))
        for (auto* fx : tune->getChildWithTagNameIterator ("FX"))
            if (fx->getIntAttribute ("e") == QuorvelFx::stereo)
                for (const char* key : { "p1", "p2", "p5" })
                    removed += fx->hasAttribute (key) ? (fx->removeAttribute (key), 1) : 0;
    EXPECT_GT (removed, 0);
    auto old = quietProcessor();
    restoreState (*old, stateBlock (*document));
    const auto defaults = old->getChannelFx (3, QuorvelFx::stereo);
    EXPECT_EQ (defaults.v[1], 100.0f);
    EXPECT_EQ (defaults.v[2], 100.0f);
    EXPECT_EQ (defaults.v[5], 100.0f);
}

TEST (LaneEffects, CompressorMetersReachThePanels)
{
    auto p = quietProcessor();
    loopOn (*p, 6, [] (int, int i) { return 0.5f * (float) std::sin (i * 0.13); });
    p->setChannelFx (6, QuorvelFx::compressor, effectRecord (QuorvelFx::compressor, { { 0, -30.0f }, { 1, 4.0f } }));
    HostRun host (*p, rate, 120.0);
    host.render (9600, 480);
    EXPECT_LT (p->compGainReduction[6].load(), -6.0f);
    EXPECT_GT (p->compLevel[6].load(), -12.0f);

    auto off = p->getChannelFx (6, QuorvelFx::compressor);
    off.on = false;
    p->setChannelFx (6, QuorvelFx::compressor, off);
    host.render (960, 480);
    EXPECT_EQ (p->compGainReduction[6].load(), 0.0f);
    EXPECT_EQ (p->compLevel[6].load(), -100.0f);
}
