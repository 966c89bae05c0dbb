#pragma once

// The short-lived threads of the sample library (indexing analysis threads and
// the writers of the library list and the index cache) are started through
// here, so that they are counted and a refused start is reported instead of
// thrown.
//
// Threads: any thread may start one or read the count. Every thread started here
// is owned by a std::thread that its starter joins before the processor that
// needs it is destroyed; running() lets tests check that none is left.

#include <functional>
#include <thread>

namespace QuorvelLibraryThreads
{
/** Starts body on a new thread held by slot (which must not be joinable).
    False, with nothing started, when the runtime cannot create a thread. */
bool start (std::thread& slot, std::function<void()> body) noexcept;

/** Library threads started and whose body has not yet returned, process-wide. */
int running() noexcept;

/** Test seam: the next `count` starts fail as if the runtime had refused them. */
void refuseNextStarts (int count) noexcept;
} // namespace QuorvelLibraryThreads
