/*
 * Posts a generation request and polls the processor every 2 ms until the worker has served it or
 * time runs out. loopsSettled answers a separate question: whether a loop still needs rendering.
 */
#include "common/GenerationRequests.h"

#include <chrono>
#include <thread>

namespace lumbrant::generation
{
bool requestAndWait (QuorvelAudioProcessor& processor, int code, bool settle, int timeoutMs)
{
    processor.queueGeneration (code);
    // Read after posting, so the number waited for is not older than this request.
    const uint32_t request = processor.generateRequestCounter.load();

    // The stage leaves "generating" only after the served number is stored, and
    // the prefetch runs under its own stage right after.
    auto done = [&]
    {
        if (! processor.generateServed (request))
            return false;
        const juce::String stage (processor.generationWorkerStage.load());
        return ! settle || (stage != "generating" && stage != "pre-loading next picks");
    };

    const auto deadline = juce::Time::getMillisecondCounterHiRes() + timeoutMs;
    while (! done())
    {
        if (juce::Time::getMillisecondCounterHiRes() > deadline)
            return false;
        std::this_thread::sleep_for (std::chrono::milliseconds (2));
    }
    return true;
}

bool loopsSettled (QuorvelAudioProcessor& processor)
{
    // The atomic flag is tested first, without taking the lane lock; after that a single due lane
    // is enough for false.
    if (processor.loopRenderPending.load())
        return false;
    const juce::ScopedLock lock (processor.getLaneLock());
    for (int lane = 0; lane < QuorvelAudioProcessor::laneCount; ++lane)
        if (processor.loopRenderDueUnderLock (lane))
            return false;
    return true;
}
} // namespace lumbrant::generation
