#pragma once

// Counts the calls of every form of global operator new and delete made on a
// thread while it is marked as the audio thread. The realtime test binary replaces
// the global operators with counting ones (AudioThreadAllocations.cpp); other
// threads and unmarked stretches are not counted.

#include <cstdint>

namespace lumbrant::test
{
struct AllocationCounts
{
    uint64_t allocations = 0;
    uint64_t deallocations = 0;
};

/** The counts made so far on marked stretches of any thread. */
AllocationCounts audioThreadAllocations() noexcept;

/** Marks the calling thread as the audio thread for its lifetime. */
class ScopedAudioThread
{
public:
    ScopedAudioThread() noexcept;
    ~ScopedAudioThread();
    ScopedAudioThread (const ScopedAudioThread&) = delete;
    ScopedAudioThread& operator= (const ScopedAudioThread&) = delete;
};
} // namespace lumbrant::test
