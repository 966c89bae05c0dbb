#pragma once

// QuorvelBufferReleaseQueue: where the audio thread leaves the sample buffers it
// lets go of, so that the last reference to a buffer is never dropped (and the
// buffer never freed) on the audio thread.
//
// Threads:
// - push: the audio thread only (one producer). Wait-free, no allocation, no lock:
//   the reference is moved into a preallocated slot, so no reference count reaches
//   zero there. When every slot is taken, push refuses and leaves the caller's
//   reference untouched; the caller keeps holding the buffer and tries again later.
// - drain: any thread except the audio thread. Drainers are serialised by the
//   queue's own mutex (a leaf lock: nothing else is taken while it is held), so
//   publishRender may drain under `laneLock` and any other thread may drain too.
//   Buffers whose last reference sat in the queue are freed by the drainer.
//
// Why it is enough: a voice changes the buffer it holds only to adopt a buffer of a
// newer snapshot, and every new snapshot comes from publishRender, which drains the
// queue. Between two publishes a voice parks at most a few references (its old
// copy, its old crossfade source), far below the capacity, so refusal is a
// safety net rather than a path taken in use.

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

class QuorvelBufferReleaseQueue
{
public:
    using BufferPtr = std::shared_ptr<const juce::AudioBuffer<float>>;
    static constexpr uint32_t capacity = 256; // references, a power of two

    QuorvelBufferReleaseQueue() = default;
    ~QuorvelBufferReleaseQueue() { drain(); }

    /** Audio thread. Moves `buffer` into the queue and leaves it null; a null
        reference is accepted and ignored. Returns false, with `buffer` unchanged,
        when the queue is full. */
    bool push (BufferPtr& buffer) noexcept
    {
        if (buffer == nullptr)
            return true;
        const uint32_t head = writeIndex.load (std::memory_order_relaxed);
        const uint32_t tail = readIndex.load (std::memory_order_acquire);
        if (head - tail >= capacity)
            return false;
        // The slot is null here (the drainer emptied it before moving readIndex on),
        // so this move assignment releases nothing.
        slots[head & (capacity - 1)] = std::move (buffer);
        writeIndex.store (head + 1, std::memory_order_release);
        return true;
    }

    /** Any thread but the audio thread. Drops every parked reference; returns how
        many there were. */
    int drain()
    {
        const std::lock_guard<std::mutex> lock (drainMutex);
        uint32_t tail = readIndex.load (std::memory_order_relaxed);
        const uint32_t head = writeIndex.load (std::memory_order_acquire);
        const int count = (int) (head - tail);
        for (; tail != head; ++tail)
        {
            BufferPtr parked = std::move (slots[tail & (capacity - 1)]);
            parked.reset();
            readIndex.store (tail + 1, std::memory_order_release);
        }
        return count;
    }

    /** References parked now; a snapshot for tests and diagnostics. */
    int size() const noexcept
    {
        return (int) (writeIndex.load (std::memory_order_acquire) - readIndex.load (std::memory_order_acquire));
    }

private:
    std::array<BufferPtr, capacity> slots {};
    std::atomic<uint32_t> writeIndex { 0 }; // written by the audio thread only
    std::atomic<uint32_t> readIndex { 0 };  // written by drainers only, under drainMutex
    std::mutex drainMutex;

    JUCE_DECLARE_NON_COPYABLE (QuorvelBufferReleaseQueue)
};
