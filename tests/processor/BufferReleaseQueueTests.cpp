// The queue where the audio thread parks the buffer references it lets go of.

#include "processor/BufferReleaseQueue.h"

#include <gtest/gtest.h>

#include <vector>

// Parks buffers that nothing else owns and watches them through weak pointers, so the test sees
// when the queue gives them up: all are alive before the drain and expired after it. A full queue
// refuses a push and leaves the pointer with the caller, while a null pointer is accepted even
// then.
TEST (BufferReleaseQueue, ParksReferencesUntilDrainedAndRefusesWhenFull)
{
    QuorvelBufferReleaseQueue queue;
    std::vector<std::weak_ptr<const juce::AudioBuffer<float>>> parked;
    for (uint32_t i = 0; i < QuorvelBufferReleaseQueue::capacity; ++i)
    {
        QuorvelBufferReleaseQueue::BufferPtr buffer = std::make_shared<juce::AudioBuffer<float>> (1, 8);
        parked.push_back (buffer);
        ASSERT_TRUE (queue.push (buffer));
        ASSERT_EQ (buffer, nullptr) << "moved into the queue";
    }

    QuorvelBufferReleaseQueue::BufferPtr extra = std::make_shared<juce::AudioBuffer<float>> (1, 8);
    EXPECT_FALSE (queue.push (extra));
    EXPECT_NE (extra, nullptr) << "a full queue leaves the reference with its holder";

    QuorvelBufferReleaseQueue::BufferPtr none;
    EXPECT_TRUE (queue.push (none)) << "nothing to park";

    for (const auto& buffer : parked)
        EXPECT_FALSE (buffer.expired());
    EXPECT_EQ (queue.drain(), (int) QuorvelBufferReleaseQueue::capacity);
    for (const auto& buffer : parked)
        EXPECT_TRUE (buffer.expired());

    // The drain returned the count of parked buffers only, so the null push took no place, and the
    // refused buffer now fits as the single entry.
    EXPECT_TRUE (queue.push (extra)) << "room again";
    EXPECT_EQ (queue.size(), 1);
}
