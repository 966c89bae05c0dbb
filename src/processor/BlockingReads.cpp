#include "processor/LaneAccess.h"

// Reads that wait for the lane lock, for exports and the headless host: a
// worker holding the lock (a generate commit, a state restore) makes the display
// getters answer "no sample", which an export would take for an empty lane.

QuorvelAudioProcessor::ChannelSampleInfo QuorvelAudioProcessor::getChannelSampleInfoBlocking (int lane) const
{
    ChannelSampleInfo info;
    if (! QuorvelLaneAccess::isLane (lane))
        return info;
    // The lane lock is recursive: once held here, the try-read always gets it.
    const juce::ScopedLock lock (laneLock);
    tryGetChannelSampleInfo (lane, info);
    return info;
}

QuorvelAudioProcessor::SampleView QuorvelAudioProcessor::getSampleViewBlocking (int lane) const
{
    SampleView view;
    if (! QuorvelLaneAccess::isLane (lane))
        return view;
    const juce::ScopedLock lock (laneLock);
    tryGetSampleView (lane, view);
    return view;
}
