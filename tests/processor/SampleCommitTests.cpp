// Installing samples on lanes: loadSample and commitPrepared (volume default,
// sample undo, edit-state reset, render bookkeeping, key shift, stale renders),
// failures that leave the lane as it was, the sample-undo capture, and a loaded
// loop heard through processBlock.

#include "processor/PluginProcessor.h"
#include "support/PlaybackRig.h"
#include "support/ProcessorHarness.h"
#include "support/SampleFiles.h"
#include "support/SignalMakers.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace lumbrant::test;

namespace
{
constexpr double rate = 44100.0;

// Turns the lane's default gain from decibels into a linear factor: 0 dB gives 1.0 and -6 dB about
// 0.5.
float defaultVolume (int lane)
{
    return std::pow (10.0f, QuorvelAudioProcessor::defaultChannelGain (lane) / 20.0f);
}

/** A prepared sample made in memory: a mono buffer of the given frames. */
QuorvelAudioProcessor::PreparedSample preparedOf (int frames, bool loop, const juce::String& name)
{
    QuorvelAudioProcessor::PreparedSample p;
    auto buffer = std::make_shared<juce::AudioBuffer<float>> (1, frames);
    for (int i = 0; i < frames; ++i)
        buffer->setSample (0, i, 0.5f * (float) std::sin (0.05 * i));
    p.buffer = std::move (buffer);
    p.sampleRate = rate;
    p.isLoop = loop;
    // Bars and tempo are set by hand and do not follow from the frame count, so a loop of any
    // length claims two bars at 120 bpm.
    p.bars = loop ? 2 : 1;
    p.fileBpm = loop ? 120.0 : 0.0;
    p.name = name;
    p.path = "/samples/" + name;
    // A flat outline at the sine's amplitude, enough for a test to see whether the lane took over
    // this sample's outline.
    p.waveMax.fill (0.5f);
    p.waveMin.fill (-0.5f);
    return p;
}

// GoogleTest builds a new fixture for each test, so lanes, undo entries and counters start fresh
// every time.
struct SampleCommit : ::testing::Test
{
    QuorvelAudioProcessor processor;
    juce::File folder = freshFolder ("commit");

    juce::File oneShot (const juce::String& name)
    {
        return writeWav (folder.getChildFile (name), { clapOneShot (0.6, rate) }, rate);
    }

    juce::File twoBarLoop (const juce::String& name)
    {
        LoopSpec spec;
        spec.bars = 2;
        return writeWav (folder.getChildFile (name), toStereo (kickHatLoop (spec)), rate);
    }

    // Returns a reference to the live lane and takes no lock itself; the tests hold the lane lock
    // while they use it.
    QuorvelAudioProcessor::SampleChannel& lane (int index) { return processor.lanes[(size_t) index]; }
};
} // namespace

//==============================================================================
TEST_F (SampleCommit, LoadSetsTheDefaultVolumeAndASecondLoadPushesOneUndoEntry)
{
    {
        const juce::ScopedLock lock (processor.getLaneLock());
        lane (0).volume = 0.123f; // changed by code, not by the user: levelTouched stays false
    }
    const auto first = oneShot ("kick a.wav");
    ASSERT_TRUE (processor.loadSample (0, first));
    {
        const juce::ScopedLock lock (processor.getLaneLock());
        EXPECT_NEAR (lane (0).volume, defaultVolume (0), 1.0e-6f);
        EXPECT_EQ (lane (0).name, "kick a.wav");
        EXPECT_EQ (lane (0).samplePath, first.getFullPathName());
        EXPECT_TRUE (lane (0).undoStates.empty()) << "an empty lane has nothing to undo";
        ASSERT_NE (lane (0).current, nullptr);
        EXPECT_EQ (lane (0).current, lane (0).unedited);
        EXPECT_EQ (lane (0).loopSource, nullptr);
        // Plants a redo entry so that the empty list after the second load proves the load cleared
        // it.
        lane (0).redoStates.emplace_back();
    }

    ASSERT_TRUE (processor.loadSample (0, oneShot ("kick b.wav")));
    const juce::ScopedLock lock (processor.getLaneLock());
    // The entry holds the sample that was replaced, not the one that arrived, hence the name "kick
    // a.wav" below.
    ASSERT_EQ (lane (0).undoStates.size(), 1u);
    EXPECT_EQ (lane (0).undoStates[0].name, "kick a.wav");
    EXPECT_TRUE (lane (0).redoStates.empty());
    EXPECT_EQ (lane (0).name, "kick b.wav");

    // The published snapshot plays the new sample.
    const auto snapshot = publishedSnapshot (processor);
    // Compares pointers, not audio: the snapshot must share the lane's own buffer.
    EXPECT_EQ (snapshot.channels[0].current, lane (0).current);
    EXPECT_EQ (snapshot.channels[0].volume, lane (0).volume);
}

TEST_F (SampleCommit, VolumeTheUserSetSurvivesALoad)
{
    {
        const juce::ScopedLock lock (processor.getLaneLock());
        lane (3).volume = 1.5f;
        // This flag is what separates the test from the first one, where an untouched volume of
        // 0.123 gives way to the lane's default.
        lane (3).levelTouched = true;
    }
    ASSERT_TRUE (processor.loadSample (3, oneShot ("conga.wav")));
    const juce::ScopedLock lock (processor.getLaneLock());
    EXPECT_EQ (lane (3).volume, 1.5f);
}

TEST_F (SampleCommit, FailedLoadLeavesTheLaneAsItWas)
{
    ASSERT_TRUE (processor.loadSample (2, oneShot ("hat.wav")));
    QuorvelAudioProcessor::BufferPtr before;
    int restarts = 0;
    {
        const juce::ScopedLock lock (processor.getLaneLock());
        // Holding the pointer keeps the old buffer alive, so the later comparison cannot match a
        // new buffer that happens to reuse its address.
        before = lane (2).current;
        restarts = lane (2).restartCounter;
    }

    const auto garbage = folder.getChildFile ("broken.wav");
    ASSERT_TRUE (garbage.replaceWithText ("RIFF but nothing after it"));
    // Empties the log first, so the failure line found below must come from the loads that follow.
    clearLog();
    // Four ways to fail: unreadable content, a file that does not exist, a lane index past the
    // last lane, and a negative one. None may touch lane 2.
    EXPECT_FALSE (processor.loadSample (2, garbage));
    EXPECT_FALSE (processor.loadSample (2, folder.getChildFile ("absent.flac")));
    EXPECT_FALSE (processor.loadSample (9, oneShot ("other.wav")));
    EXPECT_FALSE (processor.loadSample (-1, oneShot ("other.wav")));
    EXPECT_TRUE (logLines().joinIntoString ("\n").contains ("LOAD FAIL (no reader for this file): "
                                                            + garbage.getFullPathName()));

    const juce::ScopedLock lock (processor.getLaneLock());
    EXPECT_EQ (lane (2).current, before);
    EXPECT_EQ (lane (2).name, "hat.wav");
    EXPECT_EQ (lane (2).restartCounter, restarts);
    // The first load went onto an empty lane and pushed nothing, so an entry here could come only
    // from a failed load.
    EXPECT_TRUE (lane (2).undoStates.empty());
}

TEST_F (SampleCommit, LoadedLoopKeepsItsSourceAndFacts)
{
    ASSERT_TRUE (processor.loadSample (8, twoBarLoop ("top loop 120bpm.wav")));
    const juce::ScopedLock lock (processor.getLaneLock());
    const auto& l = lane (8);
    EXPECT_TRUE (l.isLoop);
    EXPECT_EQ (l.bars, 2);
    EXPECT_NEAR (l.fileBpm, 120.0, 1.0e-9);
    EXPECT_EQ (l.rate, rate);
    ASSERT_NE (l.loopSource, nullptr);
    EXPECT_EQ (l.loopSource->buffer, l.current) << "no host tempo and no shift: the loop plays its prepared buffer";
    // Zero stands for "not rendered to a tempo", which fits a lane that plays the prepared buffer
    // directly.
    EXPECT_EQ (l.loopRenderedBpm, 0.0);
    EXPECT_EQ (l.loopRenderedPitch, 0.0);
    // Two bars are 8 beats; at 120 bpm that is 4 s, and 4 x 44100 = 176400 frames.
    EXPECT_EQ (l.current->getNumSamples(), 176400);
}

//==============================================================================
TEST_F (SampleCommit, CommitResetsTheEditStateAndKeepsFades)
{
    // The lock is held for the whole test, which keeps the reference to the lane valid to use
    // between steps; commitPrepared is called with it held.
    const juce::ScopedLock lock (processor.getLaneLock());
    auto& l = lane (4);
    l.current = preparedOf (1000, false, "old.wav").buffer;
    // The edit fields get values different from those expected after the commit, so a reset that
    // misses one of them shows up.
    l.fadeIn = 0.1f;
    l.fadeOut = 0.2f;
    l.trimStart = 0.3f;
    l.trimEnd = 0.6f;
    l.cuts = { 0.25f, 0.5f };
    l.editLog.resize (3);
    l.active = 3;
    l.clipCount = 2;
    l.flipSrc = 1;
    l.slip = 0.4f;
    l.slipNoWrap = true;
    l.clipboard.setSize (1, 10);
    l.gestureBase = l.current;
    l.moveBase = l.current;
    l.flipSource = l.current;
    l.flipResult = l.current;
    // Nine undo steps lie above the limit of six and two redo steps below it, so the undo entry
    // shows both the cut and the untouched case.
    l.undoSnapshots.resize (9);
    l.redoSnapshots.resize (2);
    // Both counters are compared with their earlier values, since the test relies on the step of
    // one and not on where they start.
    const int restarts = l.restartCounter, serial = l.loopRenderSerial;

    const auto incoming = preparedOf (2000, true, "new loop.wav");
    // Set before the commit, because the commit records the processor's swing at that moment as
    // the one the loop was rendered with.
    processor.swing.store (0.3f);
    // A separate buffer of 1800 frames against the sample's 2000, so the lane's playing buffer and
    // its loop source can be told apart.
    auto render = std::make_shared<const juce::AudioBuffer<float>> (1, 1800);
    processor.commitPrepared (4, incoming, render, 0.0, 128.0);

    // The lane plays the render, while loopSource keeps the prepared buffer.
    EXPECT_EQ (l.current, render);
    EXPECT_EQ (l.unedited, render);
    ASSERT_NE (l.loopSource, nullptr);
    EXPECT_EQ (l.loopSource->buffer, incoming.buffer);
    EXPECT_EQ (l.loopRenderedBpm, 128.0);
    EXPECT_EQ (l.loopRenderedSwing, 0.3f);
    EXPECT_EQ (l.loopRenderSerial, serial + 1);
    EXPECT_EQ (l.restartCounter, restarts + 1);

    EXPECT_TRUE (l.cuts.empty());
    EXPECT_TRUE (l.editLog.empty());
    EXPECT_TRUE (l.undoSnapshots.empty());
    EXPECT_TRUE (l.redoSnapshots.empty());
    EXPECT_EQ (l.active, 0);
    // For clipCount and flipSrc the reset value is -1, not 0; the active index goes back to 0.
    EXPECT_EQ (l.clipCount, -1);
    EXPECT_EQ (l.flipSrc, -1);
    EXPECT_EQ (l.slip, 0.0f);
    EXPECT_FALSE (l.slipNoWrap);
    EXPECT_EQ (l.clipboard.getNumSamples(), 0);
    EXPECT_EQ (l.gestureBase, nullptr);
    EXPECT_EQ (l.flipSource, nullptr);
    EXPECT_EQ (l.flipResult, nullptr);
    EXPECT_EQ (l.moveBase, nullptr) << "a region move begun on the old sample cannot go on";

    EXPECT_EQ (l.fadeIn, 0.1f);
    EXPECT_EQ (l.fadeOut, 0.2f);
    // Fades carry over to the new sample, but the trim opens to the full range 0..1.
    EXPECT_EQ (l.trimStart, 0.0f);
    EXPECT_EQ (l.trimEnd, 1.0f);
    // The outline comes from the prepared sample, not from the render that plays.
    EXPECT_EQ (l.waveMax, incoming.waveMax);

    // The old sample went into the undo entry, its edit lists cut to 6 steps.
    ASSERT_EQ (l.undoStates.size(), 1u);
    EXPECT_EQ (l.undoStates[0].undoSnapshots.size(), 6u);
    EXPECT_EQ (l.undoStates[0].redoSnapshots.size(), 2u);
    // The cuts and the clipboard were captured before the reset emptied them on the lane, so the
    // order of capture and reset matters.
    EXPECT_EQ (l.undoStates[0].cuts, (std::vector<float> { 0.25f, 0.5f }));
    EXPECT_EQ (l.undoStates[0].clipboard.getNumSamples(), 10);
}

TEST_F (SampleCommit, SampleUndoHoldsAtMostEightEntries)
{
    const juce::ScopedLock lock (processor.getLaneLock());
    for (int i = 0; i < 10; ++i)
        processor.commitPrepared (0, preparedOf (500 + i, false, "hit " + juce::String (i) + ".wav"), nullptr, 0.0, 0.0);
    // Ten commits push nine entries, as the first finds an empty lane: "hit 0" to "hit 8". The
    // limit of eight drops the oldest, which leaves "hit 1" at the front.
    ASSERT_EQ (lane (0).undoStates.size(), 8u);
    EXPECT_EQ (lane (0).undoStates.front().name, "hit 1.wav");
    EXPECT_EQ (lane (0).undoStates.back().name, "hit 8.wav");

    // The same buffer again is no new sample.
    auto again = preparedOf (10, false, "hit 9.wav");
    again.buffer = lane (0).current;
    // Sameness is judged by the buffer pointer. A push here would have put "hit 9.wav", the lane's
    // present sample, at the back.
    processor.commitPrepared (0, again, nullptr, 0.0, 0.0);
    EXPECT_EQ (lane (0).undoStates.back().name, "hit 8.wav");
}

TEST_F (SampleCommit, MelodicSampleGetsItsKeyShiftAndAStaleLoopAsksForARender)
{
    struct Case
    {
        int lane;
        bool loop;
        int root;
        bool minor;
        double keyShift;
        bool pending;
    };
    // Roots count semitones from C, so E is 4 and A is 9, and the shift is 9 - 4 = 5. A render is
    // requested only where the lane holds a loop and the shift is not zero.
    const Case cases[] = {
        { 6, true, 4, true, 5.0, true },    // E minor to A minor: the loop must be re-rendered
        { 6, true, 9, true, 0.0, false },   // already in A minor, no tempo from the host
        { 5, false, 4, true, 5.0, false },  // one-shots are shifted at playback
        { 3, true, 4, true, 0.0, false },   // not melodic
    };
    for (const auto& c : cases)
    {
        // Cleared for each row, or a request left by the first row would make the next ones look
        // pending.
        processor.loopRenderPending.store (false);
        auto prepared = preparedOf (3000, c.loop, "part.wav");
        prepared.keyValid = true;
        prepared.keyRoot = c.root;
        prepared.keyMinor = c.minor;

        const juce::ScopedLock lock (processor.getLaneLock());
        // No render is passed and its pitch is given as 0, so a loop that needs a shift of 5 does
        // not match what it plays.
        processor.commitPrepared (c.lane, prepared, nullptr, 0.0, 0.0);
        // The key is stored on the lane even where no shift follows from it, as on lane 3.
        EXPECT_EQ (lane (c.lane).keyRoot, c.root);
        EXPECT_TRUE (lane (c.lane).keyValid);
        EXPECT_NEAR (lane (c.lane).keyShift, c.keyShift, 1.0e-9) << "lane " << c.lane;
        EXPECT_EQ (processor.loopRenderPending.load(), c.pending) << "lane " << c.lane;
    }

    // A loop rendered at a tempo the host no longer has is stale too.
    processor.loopRenderPending.store (false);
    processor.hostBpm.store (124.0);
    // Until this flag is set the host's tempo does not count, which is why the rows above could
    // pass a render tempo of 0 without asking for a render.
    processor.hostTempoKnown.store (true);
    const juce::ScopedLock lock (processor.getLaneLock());
    // The render's tempo, 124, equals the host's, so nothing is stale; the next commit says 120
    // and must raise the flag.
    processor.commitPrepared (8, preparedOf (3000, true, "top.wav"),
                              std::make_shared<const juce::AudioBuffer<float>> (1, 2900), 0.0, 124.0);
    EXPECT_FALSE (processor.loopRenderPending.load());
    processor.commitPrepared (8, preparedOf (3000, true, "top 2.wav"),
                              std::make_shared<const juce::AudioBuffer<float>> (1, 2900), 0.0, 120.0);
    EXPECT_TRUE (processor.loopRenderPending.load());
}

//==============================================================================
TEST_F (SampleCommit, LoadedLoopIsHeardWhileTheHostPlays)
{
    // Needs the playback engine: a free-running loop on the Top Loop lane sounds
    // as soon as the host plays.
    constexpr int block = 512;
    // The host is set up before the load, so the loop arrives on a processor that is already being
    // driven.
    HostRun host (processor, rate, 120.0);

    ASSERT_TRUE (processor.loadSample (8, twoBarLoop ("top loop 120bpm.wav")));

    const auto out = host.render (200 * block, block); // about 2.3 s
    double energy = 0.0;
    // Sums the squares over both channels in double, so small samples are not lost as the total
    // grows.
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < out.getNumSamples(); ++i)
            energy += (double) out.getSample (c, i) * out.getSample (c, i);
    // The processor belongs to the fixture and outlives the local host, so it must not keep a play
    // head that goes away with this test.
    processor.setPlayHead (nullptr);
    processor.releaseResources();

    // The mean is taken over 2 channels x 102400 frames = 204800 samples.
    const double rms = std::sqrt (energy / (2.0 * 200 * block));
    // The threshold of 0.001 is -60 dB relative to full scale: it tells sound from silence and
    // does not check the level.
    EXPECT_GT (rms, 1.0e-3) << "the loaded loop must be audible while the host plays";
}
