// What a generate writes into one lane: the step pattern from the lane's
// settings, the kick foundation and the arming of the voice.

#include "processor/PluginProcessor.h"
#include "library/SampleCategory.h"

#include <gtest/gtest.h>

namespace
{
using Processor = QuorvelAudioProcessor;

Processor::SampleChannel patternOf (Processor& p, int lane)
{
    const juce::ScopedLock lock (p.getLaneLock());
    p.generatePatternUnderLock (lane);
    return p.lanes[(size_t) lane];
}
} // namespace

TEST (GeneratePattern, ReadsTheLanesCategorySubCodeAndDensity)
{
    Processor p;

    // Lane 0 with no category of its own plays as a kick.
    const auto kick = patternOf (p, 0);
    EXPECT_EQ (kick.patternLength, 16);
    for (int s = 0; s < Processor::stepSlots; ++s)
    {
        EXPECT_EQ (kick.steps[(size_t) s], s < 16 && s % 4 == 0) << s;
        EXPECT_EQ (kick.stepDelay[(size_t) s], 0);
    }
    EXPECT_EQ (kick.stepVel[0], 118);
    EXPECT_EQ (kick.stepVel[4], 112);

    // Lane 8 is a top loop: step 0 only.
    const auto top = patternOf (p, 8);
    for (int s = 1; s < Processor::stepSlots; ++s)
        EXPECT_FALSE (top.steps[(size_t) s]);
    EXPECT_TRUE (top.steps[0]);

    // An open-hat lane at density 0 plays off-beats only.
    p.setChannelCategory (2, SampleCategory::openHat);
    p.setChannelDensity (2, 0.0f);
    const auto hats = patternOf (p, 2);
    EXPECT_EQ (hats.patternLength, 32);
    for (int s = 0; s < 32; ++s)
        if (s % 4 != 2)
            EXPECT_FALSE (hats.steps[(size_t) s]) << s;
    for (int s = 2; s < 32; s += 4)
        if (hats.steps[(size_t) s])
            EXPECT_EQ (hats.stepVel[(size_t) s], s % 8 == 2 ? 104 : 94);

    // A category set on a lane wins over its index.
    p.setChannelCategory (0, SampleCategory::topLoop);
    const auto moved = patternOf (p, 0);
    EXPECT_TRUE (moved.steps[0]);
    EXPECT_FALSE (moved.steps[4]);
}

TEST (GeneratePattern, KickFoundationAndArming)
{
    Processor p;
    const juce::ScopedLock lock (p.getLaneLock());
    auto& kick = p.lanes[0];

    // Four on the floor of 16 steps stays, accent included.
    p.generatePatternUnderLock (0);
    p.applyKickFoundationUnderLock (0);
    EXPECT_EQ (kick.stepVel[0], 118);
    EXPECT_FALSE (kick.steps[16]);

    // Anything else becomes every fourth of 32 steps at 112.
    kick.steps[2] = true;
    kick.stepDelay[4] = 9;
    p.applyKickFoundationUnderLock (0);
    EXPECT_EQ (kick.patternLength, 16);
    for (int s = 0; s < Processor::stepSlots; ++s)
    {
        EXPECT_EQ (kick.steps[(size_t) s], s % 4 == 0) << s;
        EXPECT_EQ (kick.stepVel[(size_t) s], 112);
        EXPECT_EQ (kick.stepDelay[(size_t) s], 0);
    }

    // Other lanes keep their patterns.
    auto& clap = p.lanes[1];
    const auto steps = clap.steps;
    p.applyKickFoundationUnderLock (1);
    EXPECT_EQ (clap.steps, steps);

    // Arming: the three counters move, and the voice enters only when the lane is ON.
    const auto before = clap;
    p.armVoiceUnderLock (1, false);
    EXPECT_EQ (clap.swapCounter, before.swapCounter + 1);
    EXPECT_EQ (clap.restartCounter, before.restartCounter + 1);
    EXPECT_EQ (clap.armCounter, before.armCounter + 1);
    EXPECT_FALSE (clap.armOnEntry);
    p.armVoiceUnderLock (1, true);
    EXPECT_TRUE (clap.armOnEntry);
}
