#include "processor/LaneAccess.h"

#include "analysis/Key.h"
#include "library/SampleCategory.h"

// A lane's pitch settings: the fine tune in semitones, the target key, and the
// key shift derived from the target and the sample's detected key.
//
// Threads: message thread, except recomputeKeyShiftUnderLock, which the
// generation worker calls with `laneLock` held. Every setter changes the lane
// under `laneLock` (publishing before it lets go where playback reads the change),
// then, with the lock released, wakes the generation worker so the loop re-render
// compares each loop's render with its new tune and shift. The wake takes
// `generationMutex`, which is never held together with `laneLock`.

using QuorvelLaneAccess::isLane;
using QuorvelLaneAccess::readLane;

namespace
{
int clampTargetRoot (int root) noexcept
{
    return root < 0 ? -1 : std::min (root, 11); // C = 0, -1 = no target
}

const char* const noteNames[12] = { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" };
} // namespace

bool QuorvelAudioProcessor::isMelodicUnderLock (int lane) const
{
    if (! isLane (lane))
        return false;
    return SampleCategory::isMelodic (QuorvelLaneAccess::effectiveCategory (lanes[(size_t) lane], lane));
}

void QuorvelAudioProcessor::recomputeKeyShiftUnderLock (int lane)
{
    if (! isLane (lane))
        return;
    auto& l = lanes[(size_t) lane];
    l.keyShift = 0.0;
    if (! isMelodicUnderLock (lane) || l.targetRoot < 0 || ! l.keyValid)
        return;

    l.keyShift = QuorvelKey::keyShift (l.keyRoot, l.keyMinor, l.keyCentsValid, l.keyCents, l.targetRoot, l.targetMinor);
}

void QuorvelAudioProcessor::wakeTuneWorker()
{
    loopRenderPending.store (true);
    {
        // Taking the mutex orders the flag before the worker's wait check, so
        // the notification cannot fall between its test and its sleep.
        const std::lock_guard<std::mutex> lock (generationMutex);
    }
    generationWake.notify_one();
}

//==============================================================================
void QuorvelAudioProcessor::setChannelTune (int lane, int semitonesValue)
{
    if (! isLane (lane))
        return;
    {
        const juce::ScopedLock lock (laneLock);
        lanes[(size_t) lane].semitones = juce::jlimit (-12, 12, semitonesValue);
        publishRender();
    }
    wakeTuneWorker();
}

int QuorvelAudioProcessor::getChannelTune (int lane) const
{
    return readLane (*this, lane, 0, [] (const SampleChannel& l) { return (int) l.semitones; });
}

void QuorvelAudioProcessor::setChannelTuneLocked (int lane, bool)
{
    if (! isLane (lane))
        return;
    {
        // The tune lock is always on in use, whatever the caller asks for.
        const juce::ScopedLock lock (laneLock);
        lanes[(size_t) lane].locked = true;
    }
    wakeTuneWorker();
}

bool QuorvelAudioProcessor::isChannelTuneLocked (int lane) const
{
    return isLane (lane);
}

void QuorvelAudioProcessor::setChannelTargetKey (int lane, int root, bool minor)
{
    if (! isLane (lane))
        return;
    {
        const juce::ScopedLock lock (laneLock);
        auto& l = lanes[(size_t) lane];
        l.targetRoot = clampTargetRoot (root);
        l.targetMinor = minor;
        recomputeKeyShiftUnderLock (lane);
        publishRender();
    }
    wakeTuneWorker();
}

int QuorvelAudioProcessor::getChannelTargetRoot (int lane) const
{
    return readLane (*this, lane, -1, [] (const SampleChannel& l) { return (int) l.targetRoot; });
}

bool QuorvelAudioProcessor::getChannelTargetMinor (int lane) const
{
    return readLane (*this, lane, false, [] (const SampleChannel& l) { return l.targetMinor; });
}

void QuorvelAudioProcessor::setGlobalTargetKey (int root, bool minor)
{
    {
        const juce::ScopedLock lock (laneLock);
        for (int lane = 0; lane < laneCount; ++lane)
        {
            if (! isMelodicUnderLock (lane))
                continue;
            auto& l = lanes[(size_t) lane];
            l.targetRoot = clampTargetRoot (root);
            l.targetMinor = minor;
            recomputeKeyShiftUnderLock (lane);
        }
        publishRender();
    }
    wakeTuneWorker();
}

juce::String QuorvelAudioProcessor::getChannelDetectedKeyText (int lane) const
{
    if (! isLane (lane))
        return {};
    const juce::ScopedLock lock (laneLock);
    const auto& l = lanes[(size_t) lane];
    const bool hasSample = l.current != nullptr && l.current->getNumSamples() > 0;
    if (! isMelodicUnderLock (lane) || ! hasSample)
        return {};
    if (! l.keyValid)
        return "?";
    // A pitched one-shot has no minor flag and so reads as a major key.
    return juce::String (noteNames[juce::jlimit (0, 11, (int) l.keyRoot)]) + (l.keyMinor ? " min" : " maj");
}

double QuorvelAudioProcessor::getChannelKeyShift (int lane) const
{
    return readLane (*this, lane, 0.0, [] (const SampleChannel& l) { return l.keyShift; });
}
