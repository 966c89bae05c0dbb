#pragma once

// Raises an atomic flag for the lifetime of a scope and lowers it however the
// scope is left (generateInProgress around a generate's preparation).
//
// Threads: the flag is an atomic; any thread.

#include <atomic>

struct QuorvelRaisedFlag
{
    explicit QuorvelRaisedFlag (std::atomic<bool>& f) : flag (f) { flag.store (true); }
    ~QuorvelRaisedFlag() { flag.store (false); }
    QuorvelRaisedFlag (const QuorvelRaisedFlag&) = delete;
    QuorvelRaisedFlag& operator= (const QuorvelRaisedFlag&) = delete;

    std::atomic<bool>& flag;
};
