#pragma once

// A small fan-out over item indexes on short-lived threads, for the work of a
// generate (sample preparation and loop renders of several lanes at once).
//
// Threads: any thread but the audio thread; it starts threads and joins them
// before it returns. The body runs on the calling thread and on the started
// ones at the same time, so it must touch only what belongs to its own item.
// Each started thread takes over the caller's abort flag (qvelAbortFlag) and
// parallel cap (gParallelCap), so long loops inside the body stop when the
// caller's job is asked to stop.

#include <functional>

/** Runs body(i) for i in 0..count - 1 on up to min(hardware threads,
    gParallelCap, count) threads, the calling thread included. Items start in
    ascending order; an item that has started always finishes, and no further
    item starts once the caller's abort flag is raised. An exception thrown by
    body ends only that item. */
void runParallelFor (int count, const std::function<void (int)>& body);
