// The row characters and the mascot advance on every editor tick: an update
// allocates nothing, even at the largest time step.

#include "editor/art/MascotFx.h"
#include "editor/art/RubberHose.h"
#include "AudioThreadAllocations.h"

#include <gtest/gtest.h>

using namespace lumbrant::test;

TEST (CharacterMotion, UpdatesAllocateNothing)
{
    QuorvelRubberHose::RubberHoseAnimationEngine engine;
    QuorvelMascotFx mascot;
    std::array<QuorvelRubberHose::ChannelAnimationAnalysis, 9> analyses;
    for (size_t r = 0; r < analyses.size(); ++r)
    {
        analyses[r].rms = 0.05f * (float) r;
        analyses[r].peak = 0.1f * (float) r;
        analyses[r].active = r > 0;
        analyses[r].playing = true;
        analyses[r].silenced = r == 3;
    }
    // The kick and the pulse start before the first reading, so the counted updates run with both
    // under way and their start isn't counted.
    mascot.kick (1.0f);
    engine.startGeneratePulse (2, 0.1f);
    const auto before = audioThreadAllocations();
    {
        // The braces end the mark before the second reading and the checks.
        const ScopedAudioThread marked;
        for (int i = 0; i < 100; ++i)
        {
            // Row 0 jumps to 0.9 on every seventh tick and falls back to 0 between, so the peaks
            // keep changing while the updates are counted.
            analyses[0].peak = (i % 7 == 0) ? 0.9f : 0.0f;
            engine.update (0.1f, analyses, 0.01 * i);
            mascot.update (0.1f);
        }
    }
    const auto after = audioThreadAllocations();
    EXPECT_EQ (after.allocations, before.allocations);
    EXPECT_EQ (after.deallocations, before.deallocations);
}
