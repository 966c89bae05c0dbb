/*
 * Holds the six effect stages to shared lifecycle rules: three must leave audio alone before they
 * are prepared, and all must be silent on silence after a reset. The states have unrelated types
 * and the delay also takes a tempo, so each is wrapped in callbacks of one signature and the tests
 * loop over the list. The wrappers refer to the states and do not own them.
 */
#include "effects/Compressor.h"
#include "effects/Delay.h"
#include "effects/Filter.h"
#include "effects/Reverb.h"
#include "effects/Saturator.h"
#include "effects/StereoWidener.h"
#include "support/EffectSignals.h"

#include <gtest/gtest.h>

#include <cmath>

#include <functional>
#include <type_traits>

using namespace lumbrant::test;

namespace
{
/** One stage behind a common face, so every rule below runs over all six. */
struct AnyStage
{
    const char* name;
    int effect;
    std::function<void (double)> prepare;
    std::function<void()> reset;
    std::function<void (float*, float*, int, const QuorvelFx::Params&)> process;
};

// The callbacks capture s by reference: the result is valid only while s lives, and copies of it
// act on the same state.
template <typename State>
AnyStage wrap (const char* name, int effect, State& s)
{
    AnyStage a { name, effect, [&s] (double r) { s.prepare (r); }, [&s] { s.reset(); }, {} };
    // The choice must be made at compile time, since the call with a tempo fits only the delay's
    // process. The tempo is fixed at 120 bpm.
    if constexpr (std::is_same_v<State, QuorvelFx::DelayState>)
        a.process = [&s] (float* l, float* r, int n, const QuorvelFx::Params& p) { s.process (l, r, n, p, 120.0); };
    else
        a.process = [&s] (float* l, float* r, int n, const QuorvelFx::Params& p) { s.process (l, r, n, p); };
    return a;
}

struct AllStages
{
    QuorvelFx::FilterState filter;
    QuorvelFx::SaturatorState saturator;
    QuorvelFx::CompressorState compressor;
    QuorvelFx::StereoState stereo;
    QuorvelFx::DelayState delay;
    QuorvelFx::ReverbState reverb;

    // Each call builds new wrappers over the same members, so this object must outlive the list
    // and stay where it is.
    std::vector<AnyStage> list()
    {
        return { wrap ("filter", QuorvelFx::filter, filter), wrap ("saturator", QuorvelFx::saturator, saturator),
                 wrap ("compressor", QuorvelFx::compressor, compressor), wrap ("stereo", QuorvelFx::stereo, stereo),
                 wrap ("delay", QuorvelFx::delay, delay), wrap ("reverb", QuorvelFx::reverb, reverb) };
    }
};
} // namespace

TEST (EffectStages, SizedStagesDoNothingBeforePrepare)
{
    AllStages stages;
    for (auto& stage : stages.list())
    {
        // Only these three are held to the rule; the others are skipped.
        if (stage.effect != QuorvelFx::stereo && stage.effect != QuorvelFx::delay && stage.effect != QuorvelFx::reverb)
            continue;
        auto block = stereoNoise (0.5, 512);
        const auto input = block;
        // Slot 6 is MIX for the delay and the reverb, so at 100 an unchanged block cannot be put
        // down to a dry setting. For the stereo stage it is OPEN.
        stage.process (block.left.data(), block.right.data(), 512, effectRecord (stage.effect, { { 6, 100.0f } }));
        EXPECT_EQ (block.left, input.left) << stage.name;
    }
}

TEST (EffectStages, AResetStageStartsFromSilenceAtAnyRate)
{
    AllStages stages;
    for (auto& stage : stages.list())
    {
        const auto record = effectRecord (stage.effect);
        // One state goes through all three rates, up and then down, so prepare must also cope with
        // a stage that has already run at another rate.
        for (double rate : { 44100.0, 96000.0, 22050.0 })
        {
            stage.prepare (rate);
            auto noise = stereoNoise (0.8, 4096);
            inBlocks (noise, 300, [&] (float* l, float* r, int n) { stage.process (l, r, n, record); });
            for (float v : noise.left)
                ASSERT_TRUE (std::isfinite (v)) << stage.name;

            // The reset follows loud noise at the same rate, so any sound in the silent run below
            // would be left over from it.
            stage.reset();
            StereoSignal silence (8192);
            stage.process (silence.left.data(), silence.right.data(), 0, record); // an empty block is harmless
            inBlocks (silence, 300, [&] (float* l, float* r, int n) { stage.process (l, r, n, record); });
            EXPECT_EQ (peakDb (silence.left, 0, 8192), -300.0) << stage.name << " at " << rate;
            EXPECT_EQ (peakDb (silence.right, 0, 8192), -300.0) << stage.name << " at " << rate;
        }
    }
}
