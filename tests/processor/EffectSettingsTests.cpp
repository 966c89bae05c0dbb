// The lane effect operations: clamping, out-of-range answers, resets that keep
// the switch, the stereo effect's host parameters and their gestures.

#include "processor/PluginProcessor.h"
#include "support/HostListener.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <limits>
#include <thread>

namespace
{
// These tests write settings through a processor's setters and judge them by what the getters
// return, since the stored value may differ from the one passed in. Where a read-back cannot show
// whether a call took effect, they compare counters in the lane data, read under the lane lock, or
// the changes and gestures a host listener has counted. Each test builds its own processor, but
// inside a test the steps build on each other: later counts include earlier calls.
constexpr float notANumber = std::numeric_limits<float>::quiet_NaN();

bool equalRecords (const QuorvelFx::Params& a, const QuorvelFx::Params& b)
{
    return a.on == b.on && std::equal (std::begin (a.v), std::end (a.v), std::begin (b.v));
}

/** A host that, on every parameter change, asks another thread whether the lane
    lock is free, as a host's state thread would need it; counts the refusals. */
struct LockProbingHost : lumbrant::test::HostListener
{
    int lockBusy = 0;
    explicit LockProbingHost (QuorvelAudioProcessor& processor)
    {
        onChange = [this, &processor]
        {
            bool taken = false;
            // The probe needs a second thread because a JUCE CriticalSection is re-entrant:
            // tryEnter on the calling thread would succeed even while that thread held the lock.
            std::thread other ([&]
            {
                taken = processor.getLaneLock().tryEnter();
                if (taken)
                    processor.getLaneLock().exit();
            });
            // Joining first makes the plain bool safe to read and keeps the captured locals alive.
            // tryEnter does not wait, so the join cannot deadlock on a held lane lock.
            other.join();
            lockBusy += taken ? 0 : 1;
        };
    }
};
} // namespace

TEST (EffectSettings, OutOfRangeLanesAndEffectsGetNeutralRecords)
{
    QuorvelAudioProcessor p;
    for (auto [lane, effect] : { std::pair { 9, 0 }, std::pair { -1, 5 }, std::pair { 0, 6 }, std::pair { 0, -1 } })
        EXPECT_TRUE (equalRecords (p.getChannelFx (lane, effect), {})) << lane << " " << effect;

    // The neutral pump is not all zeros: release is 0.5 and source is -1.
    const auto pump = p.getChannelPump (9);
    EXPECT_FALSE (pump.on);
    EXPECT_EQ (pump.depth, 0.0f);
    EXPECT_EQ (pump.release, 0.5f);
    EXPECT_EQ (pump.shape, 0);
    EXPECT_EQ (pump.source, -1);

    EXPECT_FALSE (p.getChannelShaper (-1).on);
    EXPECT_EQ (p.getChannelShaper (-1).crossover[2], 5000.0f);

    // Ignored setters leave every lane as it was.
    p.setChannelFx (9, 0, { true, {} });
    p.setChannelFx (0, 6, { true, {} });
    p.setChannelPump (-1, { true, 0.5f, 0.5f, 1, 3 });
    p.resetChannelFx (0, 7);
    // Reading lanes 0 to 8 would reveal a write to lane 9 that had been clamped onto a neighbour.
    for (int lane = 0; lane < 9; ++lane)
        EXPECT_FALSE (p.getChannelFx (lane, 0).on);
}

TEST (EffectSettings, RecordsAreClampedAndResetsKeepTheSwitch)
{
    QuorvelAudioProcessor p;
    QuorvelFx::Params filter { true, { 2, notANumber, 50, 3, 90, 7, 7, 7 } };
    p.setChannelFx (1, QuorvelFx::filter, filter);
    const auto stored = p.getChannelFx (1, QuorvelFx::filter);
    EXPECT_TRUE (stored.on);
    EXPECT_EQ (stored.v[1], 8000.0f) << "a NaN CUTOFF is its default";
    EXPECT_EQ (stored.v[5], 0.0f) << "values past the row count are 0";

    QuorvelFx::Params delay { true, { 0, 5000, 40, 0, 100, 8000, 25, 0 } };
    p.setChannelFx (1, QuorvelFx::delay, delay);
    EXPECT_EQ (p.getChannelFx (1, QuorvelFx::delay).v[1], 2000.0f);

    p.resetChannelFx (1, QuorvelFx::delay);
    const auto reset = p.getChannelFx (1, QuorvelFx::delay);
    EXPECT_TRUE (reset.on) << "an effect that is on stays on";
    EXPECT_TRUE (equalRecords (reset, [] { auto d = QuorvelFx::defaults (QuorvelFx::delay); d.on = true; return d; }()));

    p.setChannelPump (4, { true, 0.5f, 0.5f, 12, -5 });
    EXPECT_EQ (p.getChannelPump (4).shape, 7);
    EXPECT_EQ (p.getChannelPump (4).source, -1);

    QuorvelTransient::Params shaper;
    shaper.on = true;
    // The crossovers are also kept apart: 9000 is limited to 8000, then each higher one is raised
    // to 1.25 times the one below, giving 10000 and 12500.
    shaper.crossover[0] = 9000.0f;
    shaper.crossover[1] = 100.0f;
    shaper.crossover[2] = 100.0f;
    // A non-default attack and clip give the later reset something to clear.
    shaper.attack[1] = 0.8f;
    shaper.clip = 1;
    p.setChannelShaper (2, shaper);
    const auto clamped = p.getChannelShaper (2);
    EXPECT_EQ (clamped.crossover[0], 8000.0f);
    EXPECT_EQ (clamped.crossover[1], 10000.0f);
    EXPECT_EQ (clamped.crossover[2], 12500.0f);
    EXPECT_EQ (clamped.clip, 1);

    int counter = 0;
    {
        const juce::ScopedLock lock (p.getLaneLock());
        counter = p.lanes[2].shaperCounter;
    }
    p.resetChannelShaper (2);
    const auto shaperReset = p.getChannelShaper (2);
    EXPECT_TRUE (shaperReset.on);
    EXPECT_EQ (shaperReset.attack[1], 0.0f);
    EXPECT_EQ (shaperReset.clip, 0);
    // Declared after the processor, this lock is released before the processor is destroyed.
    const juce::ScopedLock lock (p.getLaneLock());
    EXPECT_EQ (p.lanes[2].shaperCounter, counter + 1);
}

TEST (EffectSettings, TheStereoRecordIsTheHostParametersWrittenOutsideTheLaneLock)
{
    QuorvelAudioProcessor p;
    LockProbingHost host (p);
    p.addListener (&host);

    auto stereo = p.getChannelFx (3, QuorvelFx::stereo);
    stereo.on = true;
    stereo.v[4] = 40.0f;  // MIX
    stereo.v[1] = 150.0f; // WIDTH has its host parameter too
    p.setChannelFx (3, QuorvelFx::stereo, stereo);
    // Three changes: the switch, MIX and WIDTH. The other values go back as they were read and
    // cause none.
    EXPECT_EQ (host.changes, 3);
    const auto read = p.getChannelFx (3, QuorvelFx::stereo);
    EXPECT_TRUE (read.on);
    EXPECT_NEAR (read.v[4], 40.0f, 0.01f);
    EXPECT_NEAR (read.v[1], 150.0f, 0.01f);

    // The reset writes the defaults to the host, keeps the switch, and never holds
    // the lane lock while the host hears about it.
    p.resetChannelFx (3, QuorvelFx::stereo);
    EXPECT_EQ (host.changes, 5) << "only MIX and WIDTH moved back";
    // Covers all five changes, those from setChannelFx as well as those from the reset.
    EXPECT_EQ (host.lockBusy, 0);
    EXPECT_TRUE (p.getChannelFx (3, QuorvelFx::stereo).on);
    EXPECT_NEAR (p.getChannelFx (3, QuorvelFx::stereo).v[4], 100.0f, 0.01f);

    // Gestures begin and end only when the panel's flag really changes.
    p.stereoGesture (3, 5, true);
    // Repeating a flag is ignored, so these calls add one begin and one end; slot 7 was never
    // begun, so ending it adds nothing.
    p.stereoGesture (3, 5, true);
    p.stereoGesture (3, 5, false);
    p.stereoGesture (3, 5, false);
    p.stereoGesture (3, 7, false);
    EXPECT_EQ (host.gestureBegins, 6); // a slot each from setChannelFx (3) and the reset (2), one from the panel
    EXPECT_EQ (host.gestureEnds, 6);
    // The listener is destroyed before the processor, so it must be unregistered first.
    p.removeListener (&host);
}

TEST (EffectSettings, EqualiserOperations)
{
    QuorvelAudioProcessor p;
    auto counterOf = [&p] (int lane)
    {
        const juce::ScopedLock lock (p.getLaneLock());
        return p.lanes[(size_t) lane].eqCounter;
    };

    EXPECT_FALSE (p.isChannelEqEnabled (9));
    int c = counterOf (0);
    p.setChannelEqEnabled (0, false);
    EXPECT_EQ (counterOf (0), c) << "an unchanged switch does nothing";
    p.setChannelEqEnabled (0, true);
    EXPECT_TRUE (p.isChannelEqEnabled (0));
    EXPECT_EQ (counterOf (0), c + 1);

    // Options: clamped; a value that is not a number changes nothing.
    p.setChannelEqOptions (0, 40.0f, true);
    // Both start at values the getter should not return, so 15 and true must come from the call.
    float out = -1.0f;
    bool adaptive = false;
    p.getChannelEqOptions (0, out, adaptive);
    EXPECT_EQ (out, 15.0f);
    EXPECT_TRUE (adaptive);
    c = counterOf (0);
    p.setChannelEqOptions (0, notANumber, false);
    // Infinity is refused rather than clamped to 15, and the whole call is dropped: the flag
    // passed with it is not stored either.
    p.setChannelEqOptions (0, std::numeric_limits<float>::infinity(), false);
    p.getChannelEqOptions (0, out, adaptive);
    EXPECT_EQ (out, 15.0f);
    EXPECT_TRUE (adaptive);
    EXPECT_EQ (counterOf (0), c);
    // An unknown lane still overwrites both outputs, here 15 and true with 0 and false.
    p.getChannelEqOptions (9, out, adaptive);
    EXPECT_EQ (out, 0.0f);
    EXPECT_FALSE (adaptive);

    // setChannelEqBand keeps type and switch; reads go to set 0.
    p.setChannelEqBand (0, 0, 50000.0f, 3.0f, 0.05f, 2);
    const auto band = p.getChannelEq (0, 2)[0];
    EXPECT_EQ (band.freq, 20000.0f);
    EXPECT_EQ (band.q, 0.2f);
    EXPECT_EQ (band.type, QuorvelEq::lowCut);
    EXPECT_FALSE (band.on);
    EXPECT_EQ (p.getChannelEqBand (0, 0).freq, 30.0f) << "set 0 is untouched";

    // The set number 9 is clamped, so the band is read back from set 4; its gain of 30 becomes 24.
    p.setChannelEqBandFull (0, 3, { 2000, 30, 1, QuorvelEq::notch, 1, 9, false }, 9);
    const auto full = p.getChannelEq (0, 4)[3];
    EXPECT_EQ (full.gain, 24.0f);
    EXPECT_EQ (full.reserved, 4);
    EXPECT_FALSE (full.on);
    EXPECT_EQ (p.getChannelEqBand (9, 0).freq, 1000.0f) << "the band built without values";
    EXPECT_EQ (p.getChannelEqBand (0, 8).type, QuorvelEq::bell);
    EXPECT_EQ (p.getChannelEq (9, 0)[7].type, QuorvelEq::highShelf);

    p.resetChannelEq (0);
    EXPECT_TRUE (p.isChannelEqEnabled (0)) << "the reset keeps the switch";
    // Band 3 of set 4 held 2000, so the reset reaches beyond set 0.
    EXPECT_EQ (p.getChannelEq (0, 4)[3].freq, 800.0f);
    p.getChannelEqOptions (0, out, adaptive);
    EXPECT_EQ (out, 0.0f);
    EXPECT_FALSE (adaptive);

    // The analyser snapshot: oldest first; nothing for lane 9 or a null destination.
    for (int i = 0; i < 2048; ++i)
        p.analyserRing[1][(size_t) i].store ((float) i);
    // The write position marks the oldest sample: the copy starts at slot 100, wraps after slot
    // 2047 and ends with slot 99.
    p.analyserWrite[1].store (100);
    std::vector<float> ring (2048, -1.0f);
    EXPECT_TRUE (p.getAnalyzerSnapshot (1, ring.data()));
    EXPECT_EQ (ring[0], 100.0f);
    EXPECT_EQ (ring[2047], 99.0f);
    std::vector<float> untouched (2048, -1.0f);
    EXPECT_FALSE (p.getAnalyzerSnapshot (9, untouched.data()));
    EXPECT_EQ (untouched[0], -1.0f);
    EXPECT_FALSE (p.getAnalyzerSnapshot (1, nullptr));
}
