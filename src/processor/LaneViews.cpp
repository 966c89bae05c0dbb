#include "processor/LaneAccess.h"

#include <algorithm>

// What the editor's 30 Hz timer fetches per lane for display: the sample's name
// and path, the waveform view and the sample facts.
//
// Threads: message thread. The two display getters only try `laneLock` and answer
// their empty result when another thread holds it, so the editor never stalls
// behind a generate commit, a waveform edit or a state restore.

using QuorvelLaneAccess::isLane;
using QuorvelLaneAccess::readLane;

juce::String QuorvelAudioProcessor::getLoadedSampleName (int lane) const
{
    return readLane (*this, lane, juce::String(), [] (const SampleChannel& l) { return l.name; });
}

juce::String QuorvelAudioProcessor::getLoadedSamplePath (int lane) const
{
    return readLane (*this, lane, juce::String(), [] (const SampleChannel& l) { return l.samplePath; });
}

QuorvelAudioProcessor::SampleView QuorvelAudioProcessor::getSampleView (int lane) const
{
    SampleView view;
    tryGetSampleView (lane, view);
    return view;
}

QuorvelAudioProcessor::ChannelSampleInfo QuorvelAudioProcessor::getChannelSampleInfo (int lane) const
{
    ChannelSampleInfo info;
    tryGetChannelSampleInfo (lane, info);
    return info;
}

bool QuorvelAudioProcessor::tryGetSampleView (int lane, SampleView& out) const
{
    if (! isLane (lane))
        return false;

    const juce::ScopedTryLock lock (laneLock);
    if (! lock.isLocked())
        return false;

    SampleView view;
    const auto& l = lanes[(size_t) lane];
    view.name = l.name;
    view.frames = l.current != nullptr ? l.current->getNumSamples() : 0;
    view.fadeIn = l.fadeIn;
    view.fadeOut = l.fadeOut;
    view.trimStart = l.trimStart;
    view.trimEnd = l.trimEnd;

    if (view.frames > 0)
    {
        // Fraction of the buffer the voice is at; negative while it is idle.
        const float position = lanePlayPositions[(size_t) lane].load (std::memory_order_relaxed);
        view.playPos = position >= 0.0f ? (double) position : -1.0;
        view.waveMin = l.waveMin;
        view.waveMax = l.waveMax;
    }
    out = std::move (view);
    return true;
}

bool QuorvelAudioProcessor::tryGetChannelSampleInfo (int lane, ChannelSampleInfo& out) const
{
    if (! isLane (lane))
        return false;

    const juce::ScopedTryLock lock (laneLock);
    if (! lock.isLocked())
        return false;

    ChannelSampleInfo info;
    const auto& l = lanes[(size_t) lane];
    const int frames = l.current != nullptr ? l.current->getNumSamples() : 0;
    if (frames > 0)
    {
        info.hasSample = true;
        info.isLoop = l.isLoop;
        info.bars = l.bars;
        info.fileBpm = l.fileBpm;
        info.seconds = frames / std::max (l.rate, 1.0); // rate in samples per second
    }
    out = info;
    return true;
}
