// Generates, undos and redos (each followed by a prefetch) fired while the
// message thread FLIPs lanes and reads the undo counts, and a fake audio thread
// plays the published snapshots. Meant to run under ThreadSanitizer: the test
// passes when nothing races, deadlocks or hangs.

#include "support/FakePlayHead.h"
#include "support/GenerationFixtures.h"
#include "support/ProcessorHarness.h"

#include <gtest/gtest.h>

#include <thread>

TEST (GenerateUndoStress, UndoRedoAndFlipWhileAudioPlays)
{
    lumbrant::test::GrooveRig rig (1);
    ASSERT_TRUE (rig.indexed);
    auto& processor = rig.processor;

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

    std::thread editor ([&]
    {
        for (int i = 0; i < 40 && ! stop.load(); ++i)
        {
            processor.flipChannel (i % QuorvelAudioProcessor::laneCount);
            // The buttons' state, as the editor's timer reads it.
            const int undos = processor.getGenerateUndoCount();
            const int redos = processor.getGenerateRedoCount();
            EXPECT_TRUE (undos >= 0 && undos <= QuorvelAudioProcessor::generateHistoryLimit);
            EXPECT_TRUE (redos >= 0 && redos <= QuorvelAudioProcessor::generateHistoryLimit);
            std::this_thread::sleep_for (std::chrono::milliseconds (5));
        }
    });

    const int codes[] = { -1, -1, -3, -1, -3, -4, 4, -3, -4, -1, -3, -3, -4 };
    for (size_t i = 0; i < std::size (codes); ++i)
    {
        processor.queueGeneration (codes[i]);
        std::this_thread::sleep_for (std::chrono::milliseconds (i % 4 == 0 ? 80 : 10));
    }

    const uint32_t last = processor.generateRequestCounter.load();
    const bool served = lumbrant::test::waitFor ([&] { return processor.generateServed (last); }, 60000);
    const bool played = lumbrant::test::waitFor ([&] { return blocks.load() > 20; }, 10000);

    stop = true;
    editor.join();
    audio.join();
    processor.setPlayHead (nullptr);

    EXPECT_TRUE (served);
    EXPECT_TRUE (played);
}
