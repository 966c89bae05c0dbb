#pragma once

// Small helpers shared by the code that reads and changes lanes: index checks,
// the effective category and the two shapes every lane accessor takes.
//
// Threads: message thread (and the host's state thread for the row order).
// `changeLane` and `readLane` take `laneLock` themselves; `changeLane` publishes a
// render snapshot before it releases the lock. Never call from the audio thread.

#include "processor/PluginProcessor.h"

#include <cmath>
#include <utility>

namespace QuorvelLaneAccess
{
inline bool isLane (int lane) noexcept
{
    return lane >= 0 && lane < QuorvelAudioProcessor::laneCount;
}

inline bool isStep (int step) noexcept
{
    return step >= 0 && step < QuorvelAudioProcessor::stepSlots;
}

/** Effective category: the lane's own category, or its index while unset. */
inline int effectiveCategory (const QuorvelAudioProcessor::SampleChannel& lane, int index) noexcept
{
    return lane.category >= 0 ? lane.category : index;
}

/** Changes one lane under the lane lock and publishes the result; a lane index
    outside 0..8 does nothing at all. */
template <typename Change>
void changeLane (QuorvelAudioProcessor& processor, int lane, Change&& change)
{
    if (! isLane (lane))
        return;
    const juce::ScopedLock lock (processor.laneLock);
    std::forward<Change> (change) (processor.lanes[(size_t) lane]);
    processor.publishRender();
}

/** Reads one lane under the lane lock; `fallback` for a lane index outside 0..8. */
template <typename Value, typename Read>
Value readLane (const QuorvelAudioProcessor& processor, int lane, Value fallback, Read&& read)
{
    if (! isLane (lane))
        return fallback;
    const juce::ScopedLock lock (processor.laneLock);
    return std::forward<Read> (read) (processor.lanes[(size_t) lane]);
}
} // namespace QuorvelLaneAccess
