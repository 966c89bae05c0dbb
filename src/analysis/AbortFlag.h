#pragma once

// Per-thread job controls shared by the long analysis, stretch and preparation
// loops. A worker points qvelAbortFlag at the flag of the job it works for
// (the processor's `closing`, or `generateRequested` during a prefetch); long
// loops poll it and stop early when it is raised. runParallelFor copies both
// values into the threads it starts.

#include <atomic>

// Defined here with constant initialisers (not `extern`), so every user sees a
// plain thread-local slot rather than a lazily initialised one behind a wrapper.

/** The abort flag of the job this thread works for; null means none. */
inline thread_local const std::atomic<bool>* qvelAbortFlag = nullptr;

/** The widest fan-out this thread may start (8 unless a caller lowered it). */
inline thread_local int gParallelCap = 8;

namespace QuorvelAbort
{
/** True when this thread's job has been asked to stop. */
inline bool requested() noexcept
{
    const auto* flag = qvelAbortFlag;
    return flag != nullptr && flag->load (std::memory_order_relaxed);
}

/** Points this thread's abort flag and parallel cap at new values for its
    lifetime and restores the old ones however the scope is left. */
class ScopedJob
{
public:
    ScopedJob (const std::atomic<bool>* flag, int parallelCap) noexcept
        : savedFlag (qvelAbortFlag), savedCap (gParallelCap)
    {
        qvelAbortFlag = flag;
        gParallelCap = parallelCap;
    }
    ~ScopedJob()
    {
        qvelAbortFlag = savedFlag;
        gParallelCap = savedCap;
    }
    ScopedJob (const ScopedJob&) = delete;
    ScopedJob& operator= (const ScopedJob&) = delete;

private:
    const std::atomic<bool>* savedFlag;
    int savedCap;
};
} // namespace QuorvelAbort
