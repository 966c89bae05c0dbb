#include "processor/LaneAccess.h"
#include "processor/PluginProcessor.h"

#include <algorithm>

QuorvelAudioProcessor::RenderChannel QuorvelAudioProcessor::renderChannelOf (const SampleChannel& lane, int laneIndex)
{
    RenderChannel out;
    out.current = lane.current;
    out.frames = lane.current != nullptr ? lane.current->getNumSamples() : 0;
    out.rate = lane.rate;
    out.fadeIn = lane.fadeIn;
    out.fadeOut = lane.fadeOut;
    out.trimStart = lane.trimStart;
    out.trimEnd = lane.trimEnd;
    out.isLoop = lane.isLoop;
    out.repeatEnabled = lane.repeatEnabled;
    out.sequencerEnabled = lane.sequencerEnabled;
    out.playbackEnabled = lane.playbackEnabled;
    out.mute = lane.mute;
    out.solo = lane.solo;
    out.repeatCycleBeats = lane.repeatCycleBeats;
    out.bars = lane.bars;
    out.patternLength = lane.patternLength;
    out.semitones = lane.semitones;
    // Loops carry their key shift in their rendered audio; one-shots are shifted at playback.
    out.pitch = lane.semitones + (lane.isLoop ? 0.0 : lane.keyShift);
    out.eqOn = lane.eqOn;
    out.eqBands = lane.eqBands;
    out.eqCounter = lane.eqCounter;
    out.eqOut = lane.eqOut;
    out.eqAdaptiveQ = lane.eqAdaptiveQ;
    out.fx = lane.fx;
    out.shaper = lane.shaper;
    out.shaperCounter = lane.shaperCounter;
    out.volume = lane.volume;
    out.pan = lane.pan;
    out.category = QuorvelLaneAccess::effectiveCategory (lane, laneIndex);
    out.steps = lane.steps;
    out.stepVel = lane.stepVel;
    out.stepDelay = lane.stepDelay;
    out.pump = lane.pump;
    out.restartCounter = lane.restartCounter;
    out.armCounter = lane.armCounter;
    out.previewCounter = lane.previewCounter;
    out.trimCounter = lane.trimCounter;
    out.swapCounter = lane.swapCounter;
    out.armOnEntry = lane.armOnEntry;
    return out;
}

void QuorvelAudioProcessor::publishRender()
{
    const juce::ScopedLock lock (laneLock);

    auto fresh = std::make_unique<RenderState>();
    fresh->transportCounter = transportCounter;
    fresh->stepGridCounter = stepGridCounter;
    for (int l = 0; l < laneCount; ++l)
        fresh->channels[(size_t) l] = renderChannelOf (lanes[(size_t) l], l);

    // Room for the superseded snapshot first, so nothing can fail once the new one
    // is out: a throw between the exchange and the append would lose the old one.
    retiredRenders.reserve (retiredRenders.size() + 1);

    // Exchange first, then look at what the audio thread holds: a snapshot the
    // audio thread stored before this read is kept, and one it tries to store
    // afterwards fails its re-check and is never touched.
    RenderState* superseded = publishedRender.exchange (fresh.release());
    if (superseded != nullptr)
        retiredRenders.emplace_back (superseded);

    RenderState* inUse = renderInUse.load();
    retiredRenders.erase (std::remove_if (retiredRenders.begin(), retiredRenders.end(),
                                          [inUse] (const std::unique_ptr<RenderState>& r) { return r.get() != inUse; }),
                          retiredRenders.end());

    // The sample buffers the audio thread let go of since the last publish.
    releaseRetiredBuffers();
}

void QuorvelAudioProcessor::releaseRetiredBuffers()
{
    bufferReleases.drain();
}
