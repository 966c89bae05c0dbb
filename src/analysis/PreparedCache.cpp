// The prepared-sample cache: prepared samples by lane category, rounded host
// tempo and path, so a file already prepared for the same category and tempo is
// not decoded again.
//
// Threads: any thread but the audio thread. `preparedCacheMutex` guards
// `preparedCache`, `preparedCacheOrder` and `preparedCacheBytes`; it is never
// held together with `laneLock`. The key is built under `laneLock`, the lookup
// and the insert under the cache mutex, one after the other.
//
// The cache is bounded twice: by entry count (the oldest key leaves first, a hit
// does not refresh a key) and by the bytes of decoded audio it keeps alive, so
// 48 long files cannot hold gigabytes.

#include "processor/LaneAccess.h"
#include "processor/PluginProcessor.h"

#include <algorithm>
#include <cmath>

namespace
{
size_t audioBytes (const QuorvelAudioProcessor::PreparedSample& prepared)
{
    if (prepared.buffer == nullptr)
        return 0;
    return (size_t) prepared.buffer->getNumChannels() * (size_t) prepared.buffer->getNumSamples() * sizeof (float);
}
} // namespace

juce::String QuorvelAudioProcessor::preparedCacheKeyUnderLock (int lane, const juce::File& file, double fitBpm) const
{
    const auto& l = lanes[(size_t) juce::jlimit (0, laneCount - 1, lane)];
    const int category = QuorvelLaneAccess::effectiveCategory (l, lane);

    const int rounded = (int) fitTempo (fitBpm); // whole beats per minute

    return juce::String (category) + (l.subtype == 11 ? "o" : "") + "|" + juce::String (rounded) + "|"
         + file.getFullPathName();
}

QuorvelAudioProcessor::PreparedPtr QuorvelAudioProcessor::findPrepared (const juce::String& key)
{
    const std::lock_guard<std::mutex> lock (preparedCacheMutex);
    const auto found = preparedCache.find (key);
    return found != preparedCache.end() ? found->second : nullptr;
}

void QuorvelAudioProcessor::storePrepared (const juce::String& key, PreparedPtr prepared, size_t byteLimit)
{
    if (prepared == nullptr)
        return;
    const size_t bytes = audioBytes (*prepared);

    const std::lock_guard<std::mutex> lock (preparedCacheMutex);
    if (preparedCache.count (key) != 0)
        return; // another thread prepared the same key first
    if (bytes > byteLimit)
        return; // larger than the whole cache: its caller keeps an uncached copy

    while (! preparedCacheOrder.empty()
           && ((int) preparedCacheOrder.size() >= preparedCacheCapacity || preparedCacheBytes + bytes > byteLimit))
    {
        const auto oldest = preparedCache.find (preparedCacheOrder.front());
        if (oldest != preparedCache.end())
        {
            preparedCacheBytes -= std::min (preparedCacheBytes, audioBytes (*oldest->second));
            preparedCache.erase (oldest);
        }
        preparedCacheOrder.erase (preparedCacheOrder.begin());
    }

    preparedCacheOrder.push_back (key);
    preparedCache.emplace (key, std::move (prepared));
    preparedCacheBytes += bytes;
}
