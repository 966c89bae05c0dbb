// The render snapshot hand-off between publishers and the audio thread, and the
// release of sample buffers the audio thread lets go of.

#include "support/PlaybackRig.h"
#include "support/ProcessorHarness.h"
#include "support/Watchdog.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

using namespace lumbrant::test;

namespace
{
using WeakBuffer = std::weak_ptr<const juce::AudioBuffer<float>>;

// Takes the lane lock around publishRender and drops it on return, so a test must lock again
// before it reads retiredRenders.
void publish (QuorvelAudioProcessor& p)
{
    const juce::ScopedLock lock (p.getLaneLock());
    p.publishRender();
}
} // namespace

// Plays the audio thread by hand: storing a snapshot's pointer in renderInUse marks it as held,
// and storing null gives it back.
TEST (RenderPublish, ASnapshotInUseOutlivesLaterPublishesUntilItIsGivenBack)
{
    QuorvelAudioProcessor p;
    publish (p);
    EXPECT_TRUE (p.retiredRenders.empty()) << "no block runs: the superseded snapshot goes at once";

    // The audio thread's acquire, then two publishes during its block.
    auto* inUse = p.publishedRender.load();
    p.renderInUse.exchange (inUse);
    // The first publish supersedes the held snapshot, which has to be kept. The second supersedes
    // one that no block took, so the retired list still holds a single entry.
    publish (p);
    publish (p);
    {
        const juce::ScopedLock lock (p.getLaneLock());
        // ASSERT rather than EXPECT, because front() on an empty list is undefined.
        ASSERT_EQ (p.retiredRenders.size(), 1u);
        EXPECT_EQ (p.retiredRenders.front().get(), inUse);
    }

    p.renderInUse.exchange (nullptr); // the block ends
    // The list is checked after one more publish, since it is a publish that clears out snapshots
    // no longer in use.
    publish (p);
    const juce::ScopedLock lock (p.getLaneLock());
    EXPECT_TRUE (p.retiredRenders.empty());
}

TEST (RenderPublish, DerivedFieldsOfTheSnapshot)
{
    struct Case { int lane; bool loop; int semitones; double keyShift; int category; double pitch; int playedCategory; };
    // A one-shot's pitch is semitones plus keyShift, 2 - 3.5 = -1.5, while a loop keeps its
    // semitones alone, 2.0. Category -1 falls back to the lane's own index, 5; category 0 is a
    // real choice and must not fall back.
    const Case cases[] = {
        { 5, false, 2, -3.5, -1, -1.5, 5 },
        { 5, true, 2, -3.5, -1, 2.0, 5 },
        { 8, false, 0, 0.0, 9, 0.0, 9 },
        { 3, false, -1, 0.25, 0, -0.75, 0 },
    };
    for (const auto& c : cases)
    {
        QuorvelAudioProcessor p;
        changeLane (p, c.lane, [&] (Lane& l)
        {
            l.isLoop = c.loop;
            l.semitones = c.semitones;
            l.keyShift = c.keyShift;
            l.category = c.category;
        });
        const auto snapshot = publishedSnapshot (p);
        EXPECT_DOUBLE_EQ (snapshot.channels[(size_t) c.lane].pitch, c.pitch);
        EXPECT_EQ (snapshot.channels[(size_t) c.lane].category, c.playedCategory);
    }
}

TEST (RenderPublish, BuffersTheAudioThreadLetsGoOfAreFreedByTheNextPublish)
{
    // Restart (a plain load) and swap (a generate's arming step and crossfade) both
    // leave the old buffer's last reference with the audio thread.
    struct Case { const char* name; bool arm; };
    const Case cases[] = { { "load", false }, { "generate", true } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        QuorvelAudioProcessor p;
        neutralLanes (p);
        p.generateQuantize = 3;
        HostRun run (p, 48000.0, 120.0);
        WeakBuffer old;
        {
            // The shared pointer is local to this scope, so afterwards the test watches the buffer
            // through the weak pointer without keeping it alive.
            auto first = constantSample (96000, 0.5f);
            old = first;
            loadLane (p, 3, first, 48000.0, true);
        }
        // One block has to run with the first buffer, or the audio thread would hold no reference
        // to let go of later.
        run.process (512);

        changeLane (p, 3, [&] (Lane& l)
        {
            // Both lane pointers move to the new buffer. One left on the old buffer would keep it
            // alive and the last expiry check would fail.
            l.current = constantSample (96000, 0.25f);
            l.unedited = l.current;
            ++l.restartCounter;
            if (c.arm)
            {
                ++l.swapCounter;
                ++l.armCounter;
                l.armOnEntry = true;
            }
        });
        // Four blocks of 512 are 2048 frames, about 43 ms at 48 kHz.
        for (int b = 0; b < 4; ++b)
            run.process (512); // past the crossfade

        EXPECT_FALSE (old.expired()) << "the audio thread parked it rather than freeing it";
        EXPECT_GE (p.bufferReleases.size(), 1);
        // Nothing but this publish runs between the two expiry checks, so it is what empties the
        // release queue and frees the buffer.
        publish (p);
        EXPECT_TRUE (old.expired());
        EXPECT_EQ (p.bufferReleases.size(), 0);
    }
}

// One audio thread, two publishers and a polling thread share one processor for 1.5 s. The inner
// scope then destroys the processor, so a buffer still alive afterwards was leaked.
TEST (SnapshotStress, PublishersAndTheAudioThreadShareSnapshotsSafely)
{
    const Watchdog watchdog (std::chrono::seconds (120), "SnapshotStress");
    std::vector<WeakBuffer> made;
    std::mutex madeMutex;
    std::atomic<int> blocks { 0 }, publishes { 0 };
    {
        QuorvelAudioProcessor p;
        FakePlayHead head;
        p.setPlayHead (&head);
        p.prepareToPlay (48000.0, 1024);
        std::atomic<bool> stop { false };

        std::thread audio ([&]
        {
            juce::AudioBuffer<float> buffer (2, 1024);
            juce::MidiBuffer midi;
            juce::Random random (7);
            double beat = 0.0;
            while (! stop.load())
            {
                // Gives 16 to 1024 frames, so a block does not exceed the 1024 passed to
                // prepareToPlay.
                const int n = 16 + random.nextInt (1009);
                // The last argument keeps the existing allocation, which was made for 1024 frames
                // and is large enough for each size drawn here.
                buffer.setSize (2, n, false, false, true);
                head.ppq = beat;
                head.playing = random.nextInt (50) != 0;
                p.processBlock (buffer, midi);
                // Advances by the block's length in beats at 120 bpm: 480 frames are 480 x 120 /
                // (60 x 48000) = 0.02 beats.
                beat += n * 120.0 / (60.0 * 48000.0);
                if (random.nextInt (40) == 0)
                    beat += 3.0; // a jump
                ++blocks;
            }
        });

        auto publisher = [&] (int seed)
        {
            juce::Random random (seed);
            std::vector<WeakBuffer> mine;
            while (! stop.load())
            {
                auto buffer = constantSample (64 + random.nextInt (2000), random.nextFloat());
                // Kept in a list local to the thread and merged once at the end, so madeMutex adds
                // no extra ordering between the publishers.
                mine.push_back (buffer);
                const int lane = random.nextInt (QuorvelAudioProcessor::laneCount);
                // Held to the end of the pass: the lane edits, the publish and the retired-list
                // check must not interleave with the other publisher.
                const juce::ScopedLock lock (p.getLaneLock());
                auto& l = p.lanes[(size_t) lane];
                l.current = buffer;
                l.isLoop = random.nextBool();
                l.sequencerEnabled = random.nextBool();
                l.steps[(size_t) random.nextInt (32)] = random.nextBool();
                l.trimStart = random.nextFloat() * 0.5f;
                l.fadeIn = random.nextFloat() * 0.4f;
                l.mute = random.nextInt (8) == 0;
                switch (random.nextInt (4))
                {
                    case 0: ++l.restartCounter; break;
                    case 1: ++l.swapCounter; ++l.restartCounter; ++l.armCounter; l.armOnEntry = true; break;
                    case 2: ++l.trimCounter; break;
                    default: ++l.previewCounter; break;
                }
                p.publishRender();
                // One audio thread can hold one snapshot at a time, so a publish has at most one
                // to keep back.
                EXPECT_LE (p.retiredRenders.size(), 1u);
                ++publishes;
                // Dropped under the lock, while the lane still refers to the buffer, so the last
                // reference does not go here.
                buffer.reset();
            }
            const std::lock_guard<std::mutex> lock (madeMutex);
            made.insert (made.end(), mine.begin(), mine.end());
        };
        std::thread publisherA (publisher, 11), publisherB (publisher, 12);

        // The generation worker's side of the duck, and the editor's polling.
        std::thread others ([&]
        {
            juce::Random random (3);
            while (! stop.load())
            {
                // Values 0 to 511 cover nine bits, one for each lane index from 0 to 8.
                p.generateLaneMask.fetch_or ((uint32_t) random.nextInt (512));
                // fetch_add returns the value before the addition, so adding 1 gives this
                // request's own number. The pause below leaves it unserved for a while, so blocks
                // can run in that state.
                const uint32_t request = p.generateRequestCounter.fetch_add (1) + 1;
                std::this_thread::sleep_for (std::chrono::microseconds (200));
                p.generateServedCounter.store (request);
                p.generateQuantize = random.nextInt (4);
                p.stepCount = random.nextBool() ? 16 : 32;
                p.swing = random.nextFloat();
                p.masterGain = random.nextFloat() * 2.0f;
                p.masterPeakLeft.exchange (0.0f);
                p.lanePeakSinceRead[(size_t) random.nextInt (9)].exchange (0.0f);
                p.lanePeaks[(size_t) random.nextInt (9)].store (0.0f);
                (void) p.laneLevels[4].load();
                (void) p.analyserRing[2][100].load();
                // Called without the lane lock, so it can run at the same time as a publish.
                p.releaseRetiredBuffers();
            }
        });

        std::this_thread::sleep_for (std::chrono::milliseconds (1500));
        stop = true;
        // The threads use locals of this scope by reference, so all four must be joined before the
        // scope ends.
        audio.join();
        publisherA.join();
        publisherB.join();
        others.join();
        // The play head is declared after the processor and is destroyed first, so the processor
        // must let go of it here.
        p.setPlayHead (nullptr);
    }

    // Without these minimum counts, a run whose threads hardly started would pass the expiry check
    // with little or nothing to test.
    EXPECT_GT (blocks.load(), 100);
    EXPECT_GT (publishes.load(), 100);
    for (const auto& buffer : made)
        ASSERT_TRUE (buffer.expired()) << "a sample buffer outlived its processor";
}
