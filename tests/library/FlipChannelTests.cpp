// FLIP on a lane: the loop path (re-chop of the audio from before the first
// FLIP, the edit snapshot, the overview and the snapshot handed to playback),
// the one-shot path (a varied pattern) and the refusals.

#include "library/Flip.h"
#include "processor/EditLog.h"
#include "processor/PluginProcessor.h"
#include "support/ProcessorHarness.h"
#include "support/SampleFiles.h"
#include "support/SignalMakers.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace lumbrant::test;

namespace
{
using Processor = QuorvelAudioProcessor;
using Buffer = juce::AudioBuffer<float>;
constexpr double rate = 44100.0;

/** A stereo two-bar loop of clicks on every sixteenth at 120 bpm. */
Processor::BufferPtr clickBuffer (int frames)
{
    LoopSpec shape;
    shape.bars = 2;
    auto mono = clickLoop (shape, { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15 });
    mono.resize ((size_t) frames, 0.0f);
    auto buffer = std::make_shared<Buffer> (2, frames);
    for (int c = 0; c < 2; ++c)
        buffer->copyFrom (c, 0, mono.data(), frames);
    return buffer;
}

struct FlipLane : ::testing::Test
{
    /** Installs a loop buffer on a lane as a load would. */
    void installLoop (int lane, Processor::BufferPtr buffer, int bars)
    {
        const juce::ScopedLock lock (processor.getLaneLock());
        auto& l = processor.lanes[(size_t) lane];
        l.current = buffer;
        l.unedited = buffer;
        l.isLoop = true;
        l.bars = bars;
        processor.publishRender();
    }

    Processor::SampleChannel lane (int l)
    {
        const juce::ScopedLock lock (processor.getLaneLock());
        return processor.lanes[(size_t) l];
    }

    Processor processor;
    juce::File folder = freshFolder ("flip");
};
} // namespace

TEST_F (FlipLane, LoopIsReChoppedFromTheAudioBeforeTheFirstFlip)
{
    const auto original = clickBuffer (176400);
    installLoop (8, original, 2);
    const auto restarts = lane (8).restartCounter;

    ASSERT_TRUE (processor.flipChannel (8));
    const auto first = lane (8);
    ASSERT_NE (first.current, original);
    EXPECT_EQ (first.current->getNumSamples(), original->getNumSamples());
    EXPECT_EQ (first.current->getNumChannels(), 2);
    EXPECT_EQ (first.flipSource, original);
    EXPECT_EQ (first.flipResult, first.current);
    EXPECT_EQ (first.flipSrc, 0);
    EXPECT_EQ (first.restartCounter, restarts + 1);
    EXPECT_EQ (publishedSnapshot (processor).channels[8].current, first.current);
    Processor::Overview mins {}, maxs {};
    Processor::buildWaveformCache (*first.current, mins, maxs);
    EXPECT_EQ (first.waveMax, maxs);
    ASSERT_EQ (first.undoSnapshots.size(), 1u);
    EXPECT_EQ (first.undoSnapshots[0].buffer, original);

    // The second FLIP chops the original again, not the first FLIP's result.
    ASSERT_TRUE (processor.flipChannel (8));
    const auto second = lane (8);
    EXPECT_EQ (second.flipSource, original);
    EXPECT_EQ (second.flipSrc, 0);
    EXPECT_EQ (second.current->getNumSamples(), original->getNumSamples());
    ASSERT_EQ (second.undoSnapshots.size(), 2u);
    EXPECT_EQ (second.undoSnapshots[1].buffer, first.current);
    EXPECT_EQ (processor.flipCounter.load(), 2);

    // Both FLIPs are logged with their seeds, so a replay (after a tempo change or
    // a restore) gives the same arrangement.
    ASSERT_EQ (second.editLog.size(), 2u);
    EXPECT_EQ (second.active, 2);
    for (const auto& op : second.editLog)
    {
        EXPECT_EQ (op.t, EditOpType::flip);
        EXPECT_EQ (op.src, 0);
    }
    const juce::ScopedLock lock (processor.getLaneLock());
    auto& l = processor.lanes[8];
    replayEdits (l, l.unedited);
    ASSERT_NE (l.current, nullptr);
    ASSERT_EQ (l.current->getNumSamples(), second.current->getNumSamples());
    for (int c = 0; c < 2; ++c)
        EXPECT_EQ (std::memcmp (l.current->getReadPointer (c), second.current->getReadPointer (c),
                                sizeof (float) * (size_t) l.current->getNumSamples()),
                   0)
            << "channel " << c;
}

TEST_F (FlipLane, OneShotLanesVaryTheirPatternButTheKickIsLeftAlone)
{
    processor.setStepCount (16);
    const auto kick = writeWav (folder.getChildFile ("Kick 01.wav"), { sineOneShot (55.0, 0.4, rate) }, rate);
    const auto clap = writeWav (folder.getChildFile ("Clap 01.wav"), { clapOneShot (0.3, rate) }, rate);
    ASSERT_TRUE (processor.loadSample (0, kick));
    ASSERT_TRUE (processor.loadSample (1, clap));
    ASSERT_FALSE (lane (0).isLoop);
    ASSERT_FALSE (lane (1).isLoop);
    for (int s : { 0, 4, 8, 12 })
    {
        processor.setStep (0, s, true);
        processor.setStep (1, s, true);
    }
    processor.stepCount.store (32); // the global count the next FLIP adopts

    const auto kickBefore = lane (0);
    EXPECT_FALSE (processor.flipChannel (0));
    EXPECT_EQ (lane (0).steps, kickBefore.steps);
    EXPECT_EQ (lane (0).patternLength, 16);

    // Flipped until the pattern changes (a seed may leave it as it was).
    const auto clapBefore = lane (1);
    bool changed = false;
    for (int i = 0; i < 20 && ! changed; ++i)
    {
        ASSERT_TRUE (processor.flipChannel (1));
        changed = lane (1).steps != clapBefore.steps;
    }
    EXPECT_TRUE (changed);
    const auto clapAfter = lane (1);
    EXPECT_TRUE (clapAfter.steps[0]);
    EXPECT_EQ (clapAfter.stepVel[0], clapBefore.stepVel[0]);
    EXPECT_EQ (clapAfter.patternLength, 32);
    EXPECT_EQ (clapAfter.current, clapBefore.current);
    EXPECT_TRUE (clapAfter.editLog.empty());
    EXPECT_TRUE (clapAfter.undoSnapshots.empty());
    EXPECT_EQ (publishedSnapshot (processor).channels[1].steps, clapAfter.steps);
}

TEST_F (FlipLane, RefusalsChangeNothing)
{
    EXPECT_FALSE (processor.flipChannel (-1));
    EXPECT_FALSE (processor.flipChannel (9));
    EXPECT_FALSE (processor.flipChannel (4)); // an empty lane
    EXPECT_EQ (processor.flipCounter.load(), 0);

    // A loop of 511 samples cannot be cut into 8 slices of 64: the seed is drawn,
    // nothing else happens.
    const auto tiny = clickBuffer (511);
    installLoop (3, tiny, 1);
    EXPECT_FALSE (processor.flipChannel (3));
    EXPECT_EQ (processor.flipCounter.load(), 1);
    const auto after = lane (3);
    EXPECT_EQ (after.current, tiny);
    EXPECT_TRUE (after.undoSnapshots.empty());
    EXPECT_TRUE (after.editLog.empty());
    EXPECT_EQ (after.flipSource, nullptr);
}
