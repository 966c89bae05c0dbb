#pragma once

// The generator's random numbers: one generator per thread, seeded at random on
// its first use on that thread. The generation worker, the prefetch and the
// threads of runParallelFor each draw from their own, so no generator is ever
// shared between threads and no lock is needed. (The framework's system
// generator is one object shared by every thread and is not used.)
//
// Threads: any thread except the audio thread (the first call constructs the
// generator).

#include <juce_core/juce_core.h>

/** The calling thread's random generator. */
juce::Random& qvelThreadRandom();
