/*
 * Gives tests access to a processor's log, published snapshot and prepared-sample cache, and
 * builds its timed waits on one polling loop, waitFor.
 */
#include "support/ProcessorHarness.h"

#include "common/GenerationRequests.h"

#include <mutex>
#include <thread>

namespace lumbrant::test
{
juce::StringArray logLines()
{
    juce::StringArray lines;
    // CR and LF each split on their own, so a CR LF pair leaves an empty token, which the next
    // call removes along with blank lines.
    lines.addTokens (QuorvelAudioProcessor::logFile().loadFileAsString(), "\r\n", "");
    lines.removeEmptyStrings();
    return lines;
}

void clearLog()
{
    QuorvelAudioProcessor::logFile().deleteFile();
}

bool waitFor (const std::function<bool()>& condition, int timeoutMs)
{
    const auto deadline = juce::Time::getMillisecondCounterHiRes() + timeoutMs;
    // The condition is tested before the deadline, so it runs at least once even with a timeout of
    // 0.
    while (! condition())
    {
        if (juce::Time::getMillisecondCounterHiRes() > deadline)
            return false;
        std::this_thread::sleep_for (std::chrono::milliseconds (2));
    }
    return true;
}

bool waitForLoopRenders (QuorvelAudioProcessor& processor, int timeoutMs)
{
    return waitFor ([&] { return lumbrant::generation::loopsSettled (processor); }, timeoutMs);
}

QuorvelAudioProcessor::RenderState publishedSnapshot (QuorvelAudioProcessor& processor)
{
    const juce::ScopedLock lock (processor.getLaneLock());
    const auto* state = processor.publishedRender.load();
    // Before anything is published the pointer is null, and a default state is returned.
    return state != nullptr ? *state : QuorvelAudioProcessor::RenderState {};
}

void emptyPreparedCache (QuorvelAudioProcessor& processor)
{
    // The map, its order list and the byte count describe the same entries, so they are reset
    // together under one lock.
    const std::lock_guard<std::mutex> lock (processor.preparedCacheMutex);
    processor.preparedCache.clear();
    processor.preparedCacheOrder.clear();
    processor.preparedCacheBytes = 0;
}
} // namespace lumbrant::test
