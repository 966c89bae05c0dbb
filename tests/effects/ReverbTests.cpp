/*
 * Measures the reverb by what comes out of it: decay time, width, pre-delay and the state after a
 * reset. Most cases send an impulse or noise through a newly prepared state in blocks of 512, so
 * nothing carries over between them. The reset case drives one state directly, because the noise,
 * the reset and the silence must all meet the same lines.
 */
#include "effects/Reverb.h"
#include "support/EffectSignals.h"

#include <gtest/gtest.h>

#include <cmath>

#include <algorithm>

using namespace lumbrant::test;

namespace
{
constexpr double rate = 44100.0;
namespace row
{
// Slot numbers into the record's values, so the order must stay that of the reverb's rows.
enum : int { size, decay, preDelay, damp, lowCut, width, mix };
}

StereoSignal reverberate (StereoSignal signal, const QuorvelFx::Params& record)
{
    QuorvelFx::ReverbState reverb;
    reverb.prepare (rate);
    inBlocks (signal, 512, [&] (float* l, float* r, int n) { reverb.process (l, r, n, record); });
    return signal;
}

/** Seconds for the backward-integrated energy to fall 60 dB, extrapolated from its
    fall between -5 and -25 dB (the tail's start and its last frames are left out). */
double decayTime (const StereoSignal& s, int from)
{
    // Entry i holds the energy from frame from + i to the end. The extra last entry stays 0, which
    // gives the backward sum its start.
    std::vector<double> remaining ((size_t) (s.frames() - from + 1), 0.0);
    for (int i = s.frames() - 1; i >= from; --i)
    {
        const double e = (double) s.left[(size_t) i] * s.left[(size_t) i] + (double) s.right[(size_t) i] * s.right[(size_t) i];
        remaining[(size_t) (i - from)] = remaining[(size_t) (i - from + 1)] + e;
    }
    const double total = remaining[0];
    auto firstBelow = [&] (double db)
    {
        // Energies are compared, hence db / 10: -5 dB is 0.316 of the total and -25 dB is 0.00316.
        const double limit = total * std::pow (10.0, db / 10.0);
        for (size_t i = 0; i < remaining.size(); ++i)
            if (remaining[i] < limit)
                return (double) i / rate;
        // Reached for an all-silent signal, where no entry is below a limit of 0. Both calls then
        // return the same time and the decay comes out as 0.
        return (double) remaining.size() / rate;
    };
    // The two points are 20 dB apart, so three times their distance stands for 60 dB.
    return 3.0 * (firstBelow (-25.0) - firstBelow (-5.0));
}
} // namespace

TEST (Reverb, EnergyFallsSixtyDecibelsInTheDecayTime)
{
    for (float seconds : { 0.5f, 2.0f, 4.0f })
    {
        const auto record = effectRecord (QuorvelFx::reverb, { { row::decay, seconds }, { row::preDelay, 0.0f }, { row::damp, 16000.0f },
                                                               { row::lowCut, 20.0f }, { row::mix, 100.0f } });
        // The length grows with the decay, 2.9 s for a decay of 2 s, so the tail has room to fall
        // even at the upper tolerance.
        const int frames = (int) ((seconds * 1.2 + 0.5) * rate);
        auto out = reverberate (stereoImpulse (frames), record);
        out.left[0] = out.right[0] = 0.0f; // the dry impulse
        const double t60 = decayTime (out, 0);
        EXPECT_GT (t60, 0.8 * seconds) << seconds;
        EXPECT_LT (t60, 1.2 * seconds) << seconds;
    }
}

TEST (Reverb, WidthZeroIsMono)
{
    auto input = stereoNoise (0.5, 30000, 4);
    input.right = input.left;
    const auto out = reverberate (input, effectRecord (QuorvelFx::reverb, { { row::width, 0.0f }, { row::mix, 100.0f } }));
    EXPECT_EQ (out.left, out.right);
    // The same equal-channel input at the default WIDTH must come out different left and right;
    // otherwise the equality above would say nothing about WIDTH.
    const auto wide = reverberate (input, effectRecord (QuorvelFx::reverb, { { row::mix, 100.0f } }));
    EXPECT_NE (wide.left, wide.right);
}

TEST (Reverb, PreDelayHoldsTheWetBack)
{
    // 200 ms of pre-delay, then the shortest line (29.7 ms x 0.75 at SIZE 50).
    const auto out = reverberate (stereoImpulse (20000), effectRecord (QuorvelFx::reverb, { { row::preDelay, 200.0f }, { row::mix, 100.0f } }));
    const int first = (int) (std::find_if (out.left.begin() + 1, out.left.end(), [] (float v) { return v != 0.0f; })
                             - out.left.begin());
    // 200 ms are 8820 samples and 22.3 ms about 982, so the first wet sample is due near 9802. If
    // none is found, the index is 20000 and the upper bound fails.
    EXPECT_GT (first, 8820 + 900);
    EXPECT_LT (first, 8820 + 1100);
}

TEST (Reverb, ResetStartsFromSilenceWithTheStartingPhases)
{
    QuorvelFx::ReverbState reverb;
    reverb.prepare (rate);
    // Noise over more than the lines hold, then a clear.
    auto noise = stereoNoise (0.5, 20000);
    reverb.process (noise.left.data(), noise.right.data(), noise.frames(), effectRecord (QuorvelFx::reverb));
    reverb.reset();
    EXPECT_DOUBLE_EQ (reverb.phase[1], 1.1);
    EXPECT_DOUBLE_EQ (reverb.phase[7], 2.0);
    StereoSignal silence (20000);
    reverb.process (silence.left.data(), silence.right.data(), 20000, effectRecord (QuorvelFx::reverb));
    EXPECT_EQ (peakDb (silence.left, 0, 20000), -300.0);
    EXPECT_EQ (peakDb (silence.right, 0, 20000), -300.0);
}
