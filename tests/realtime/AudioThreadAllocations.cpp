/*
 * Replaces the global allocation operators with versions built on malloc and free that count the
 * calls made while the calling thread is marked. The plain and aligned forms of new end in
 * allocate or allocateAligned, with orThrow added for the throwing ones, and every delete ends in
 * release. ScopedAudioThread sets and clears a flag of its own thread, while the two totals are
 * shared by all threads. The totals are never reset, so a caller reads them before and after a
 * stretch and takes the difference.
 */
#include "AudioThreadAllocations.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace
{
// Constant-initialised, like the counters below, so an allocation made during static start-up
// already finds them ready.
thread_local bool onAudioThread = false;
std::atomic<uint64_t> allocations { 0 };
std::atomic<uint64_t> deallocations { 0 };

void* allocate (std::size_t size)
{
    if (onAudioThread)
        allocations.fetch_add (1, std::memory_order_relaxed);
    // malloc (0) may return null, which orThrow would take for a failure, so one byte is asked
    // for.
    return std::malloc (size == 0 ? 1 : size);
}

void* allocateAligned (std::size_t size, std::align_val_t alignment)
{
    if (onAudioThread)
        allocations.fetch_add (1, std::memory_order_relaxed);
    const auto align = static_cast<std::size_t> (alignment);
    // aligned_alloc wants a multiple of the alignment: 100 bytes at 64 become (100 + 63) / 64 * 64
    // = 128.
    const std::size_t rounded = ((size == 0 ? 1 : size) + align - 1) / align * align;
    return std::aligned_alloc (align, rounded);
}

void release (void* pointer) noexcept
{
    // Deleting null is legal and frees nothing, so it isn't counted.
    if (pointer == nullptr)
        return;
    if (onAudioThread)
        deallocations.fetch_add (1, std::memory_order_relaxed);
    std::free (pointer);
}

void* orThrow (void* pointer)
{
    if (pointer == nullptr)
        throw std::bad_alloc();
    return pointer;
}
} // namespace

namespace lumbrant::test
{
AllocationCounts audioThreadAllocations() noexcept
{
    return { allocations.load(), deallocations.load() };
}

ScopedAudioThread::ScopedAudioThread() noexcept { onAudioThread = true; }
// The mark is a flag and not a depth, so the end of an inner mark also ends an outer one on that
// thread.
ScopedAudioThread::~ScopedAudioThread() { onAudioThread = false; }
} // namespace lumbrant::test

// Every replaceable form of the global allocation and deallocation functions.
void* operator new (std::size_t size) { return orThrow (allocate (size)); }
void* operator new[] (std::size_t size) { return orThrow (allocate (size)); }
void* operator new (std::size_t size, const std::nothrow_t&) noexcept { return allocate (size); }
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept { return allocate (size); }
void* operator new (std::size_t size, std::align_val_t a) { return orThrow (allocateAligned (size, a)); }
void* operator new[] (std::size_t size, std::align_val_t a) { return orThrow (allocateAligned (size, a)); }
void* operator new (std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept { return allocateAligned (size, a); }
void* operator new[] (std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept { return allocateAligned (size, a); }

void operator delete (void* p) noexcept { release (p); }
void operator delete[] (void* p) noexcept { release (p); }
void operator delete (void* p, std::size_t) noexcept { release (p); }
void operator delete[] (void* p, std::size_t) noexcept { release (p); }
void operator delete (void* p, const std::nothrow_t&) noexcept { release (p); }
void operator delete[] (void* p, const std::nothrow_t&) noexcept { release (p); }
void operator delete (void* p, std::align_val_t) noexcept { release (p); }
void operator delete[] (void* p, std::align_val_t) noexcept { release (p); }
void operator delete (void* p, std::size_t, std::align_val_t) noexcept { release (p); }
void operator delete[] (void* p, std::size_t, std::align_val_t) noexcept { release (p); }
void operator delete (void* p, std::align_val_t, const std::nothrow_t&) noexcept { release (p); }
void operator delete[] (void* p, std::align_val_t, const std::nothrow_t&) noexcept { release (p); }
