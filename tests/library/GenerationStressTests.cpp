// Generate requests fired from two threads while a fake audio thread plays the
// published snapshots and the library worker indexes a pack. Meant to run under
// ThreadSanitizer: the test passes when nothing races, deadlocks or hangs.

#include "support/FakePlayHead.h"
#include "support/GenerationFixtures.h"
#include "support/ProcessorHarness.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <thread>

TEST (GenerationStress, RequestsWhileAudioPlaysAndTheLibraryIndexes)
{
    lumbrant::test::ScopedTempHome home;
    const auto pack = lumbrant::test::freshFolder ("stress-pack");
    lumbrant::test::writeGroovePack (pack, 124.0, 1);

    QuorvelAudioProcessor processor;
    lumbrant::test::primeHostTempo (processor, 124.0);
    lumbrant::test::FakePlayHead head; // advanced by the audio thread alone
    head.bpm = 124.0;
    processor.setPlayHead (&head);

    std::atomic<bool> stop { false };
    std::atomic<int> blocks { 0 };
    std::thread audio ([&]
    {
        juce::AudioBuffer<float> buffer (2, 512);
        juce::MidiBuffer midi;
        while (! stop.load())
        {
            processor.processBlock (buffer, midi);
            head.ppq = *head.ppq + 512.0 / 44100.0 * 124.0 / 60.0;
            ++blocks;
            std::this_thread::sleep_for (std::chrono::microseconds (500));
        }
    });

    // The pack is queued now and indexed while the requests below arrive.
    processor.addLibraryFolderAsync (pack, true);

    std::thread editor ([&]
    {
        juce::Random random (42);
        for (int i = 0; i < 30 && ! stop.load(); ++i)
        {
            const int lane = i % QuorvelAudioProcessor::laneCount;
            processor.setChannelLocked (lane, i % 7 == 0);
            processor.setChannelDensity (lane, random.nextFloat());
            std::this_thread::sleep_for (std::chrono::milliseconds (10));
        }
    });

    for (int i = 0; i < 16; ++i)
    {
        if (i % 3 == 0)
            processor.generateChannel (i % QuorvelAudioProcessor::laneCount);
        else
            processor.generateAll();
        std::this_thread::sleep_for (std::chrono::milliseconds (i % 5 == 0 ? 60 : 5));
    }

    const uint32_t last = processor.generateRequestCounter.load();
    const bool served = lumbrant::test::waitFor ([&] { return processor.generateServed (last); }, 60000);
    const bool indexed = lumbrant::test::waitFor ([&] { return processor.pendingLibraryJobs.load() == 0; }, 60000);
    const bool played = lumbrant::test::waitFor ([&] { return blocks.load() > 20; }, 10000);

    stop = true;
    editor.join();
    audio.join();
    processor.setPlayHead (nullptr);

    EXPECT_TRUE (served);
    EXPECT_TRUE (indexed);
    EXPECT_TRUE (played);
}
