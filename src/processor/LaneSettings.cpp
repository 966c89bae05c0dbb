#include "processor/LaneAccess.h"
#include "library/SampleCategory.h"

#include <algorithm>
#include <initializer_list>

// The lane settings the editor and the mixer change: ON, level, pan, mute, solo,
// repeat, sequencer, steps, fades and trims, plus the processor-wide row order,
// step count and swing.
//
// Threads: message thread; the state restore also calls setRowOrder. Every
// change is made under `laneLock` and, where playback reads it, published before
// the lock is released. setSwing is a lock-free store the audio thread reads
// directly.
//
// Float arguments that are not finite (NaN, infinity) carry no usable value: such
// a call does nothing at all - nothing is stored, no counter moves and nothing is
// published - rather than guessing a value to clamp to.

using QuorvelLaneAccess::changeLane;
using QuorvelLaneAccess::isLane;
using QuorvelLaneAccess::isStep;
using QuorvelLaneAccess::readLane;

namespace
{
bool allFinite (std::initializer_list<float> values) noexcept
{
    for (float v : values)
        if (! std::isfinite (v))
            return false;
    return true;
}
} // namespace

//==============================================================================
std::array<int, QuorvelAudioProcessor::laneCount> QuorvelAudioProcessor::getRowOrder() const
{
    const juce::ScopedLock lock (laneLock);
    return rowOrder;
}

void QuorvelAudioProcessor::setRowOrder (const std::array<int, laneCount>& order)
{
    // Anything but a complete permutation of the nine lanes is rejected whole.
    std::array<bool, laneCount> seen {};
    for (int lane : order)
    {
        if (! isLane (lane) || seen[(size_t) lane])
            return;
        seen[(size_t) lane] = true;
    }

    {
        const juce::ScopedLock lock (laneLock);
        if (order == rowOrder)
            return;
        rowOrder = order;
    }
    rowOrderCounter.fetch_add (1);
}

//==============================================================================
void QuorvelAudioProcessor::setChannelPlaybackEnabled (int lane, bool enabled)
{
    if (! isLane (lane))
        return;
    const juce::ScopedLock lock (laneLock);
    auto& l = lanes[(size_t) lane];
    if (l.playbackEnabled == enabled)
        return;
    l.playbackEnabled = enabled;
    l.armOnEntry = false;
    ++l.restartCounter;
    ++l.armCounter;
    publishRender();
}

bool QuorvelAudioProcessor::isChannelPlaybackEnabled (int lane) const
{
    return readLane (*this, lane, false, [] (const SampleChannel& l) { return l.playbackEnabled; });
}

void QuorvelAudioProcessor::setSampleVolume (int lane, float volume)
{
    if (! std::isfinite (volume))
        return;
    const float gain = juce::jlimit (0.0f, 4.0f, volume); // linear gain
    changeLane (*this, lane, [gain] (SampleChannel& l)
    {
        l.volume = gain;
        l.levelTouched = true; // a newly loaded sample keeps the user's level
    });
}

float QuorvelAudioProcessor::getSampleVolume (int lane) const
{
    return readLane (*this, lane, 1.0f, [] (const SampleChannel& l) { return l.volume; });
}

void QuorvelAudioProcessor::setChannelRepeat (int lane, bool enabled)
{
    changeLane (*this, lane, [enabled] (SampleChannel& l) { l.repeatEnabled = enabled; });
}

bool QuorvelAudioProcessor::getChannelRepeat (int lane) const
{
    return readLane (*this, lane, false, [] (const SampleChannel& l) { return l.repeatEnabled; });
}

void QuorvelAudioProcessor::setChannelCycle (int lane, int beats)
{
    const bool known = beats == 1 || beats == 2 || beats == 4 || beats == 8 || beats == 16;
    const int cycle = known ? beats : 4;
    changeLane (*this, lane, [cycle] (SampleChannel& l) { l.repeatCycleBeats = cycle; });
}

int QuorvelAudioProcessor::getChannelCycle (int lane) const
{
    return readLane (*this, lane, 4, [] (const SampleChannel& l) { return (int) l.repeatCycleBeats; });
}

void QuorvelAudioProcessor::setChannelSequencerEnabled (int lane, bool enabled)
{
    changeLane (*this, lane, [this, enabled] (SampleChannel& l)
    {
        l.sequencerEnabled = enabled; // stored and announced even when unchanged
        ++l.restartCounter;
        ++stepGridCounter;
    });
}

bool QuorvelAudioProcessor::isChannelSequencerEnabled (int lane) const
{
    return readLane (*this, lane, false, [] (const SampleChannel& l) { return l.sequencerEnabled; });
}

//==============================================================================
void QuorvelAudioProcessor::setStepCount (int count)
{
    const int steps = count == 32 ? 32 : 16;
    const juce::ScopedLock lock (laneLock);
    stepCount.exchange (steps);
    for (auto& l : lanes)
        l.patternLength = steps;
    ++stepGridCounter;
    publishRender();
}

void QuorvelAudioProcessor::setStep (int lane, int step, bool on)
{
    if (! isStep (step))
        return;
    changeLane (*this, lane, [this, step, on] (SampleChannel& l)
    {
        const auto s = (size_t) step;
        l.patternLength = stepCount.load();
        // A step switched on starts fresh; one switched off keeps its velocity
        // and micro-delay until it is switched on again.
        if (on && ! l.steps[s])
        {
            l.stepVel[s] = 100;
            l.stepDelay[s] = 0;
        }
        l.steps[s] = on;
    });
}

bool QuorvelAudioProcessor::getStep (int lane, int step) const
{
    if (! isStep (step))
        return false;
    return readLane (*this, lane, false, [step] (const SampleChannel& l) { return l.steps[(size_t) step]; });
}

void QuorvelAudioProcessor::setStepVelocity (int lane, int step, int velocity)
{
    if (! isStep (step))
        return;
    const auto value = (uint8_t) juce::jlimit (1, 127, velocity);
    changeLane (*this, lane, [step, value] (SampleChannel& l) { l.stepVel[(size_t) step] = value; });
}

int QuorvelAudioProcessor::getStepVelocity (int lane, int step) const
{
    if (! isStep (step))
        return 100;
    return readLane (*this, lane, 100, [step] (const SampleChannel& l) { return (int) l.stepVel[(size_t) step]; });
}

//==============================================================================
void QuorvelAudioProcessor::setChannelMuted (int lane, bool muted)
{
    changeLane (*this, lane, [muted] (SampleChannel& l) { l.mute = muted; });
}

bool QuorvelAudioProcessor::isChannelMuted (int lane) const
{
    return readLane (*this, lane, false, [] (const SampleChannel& l) { return l.mute; });
}

void QuorvelAudioProcessor::setChannelSolo (int lane, bool solo)
{
    changeLane (*this, lane, [solo] (SampleChannel& l) { l.solo = solo; });
}

bool QuorvelAudioProcessor::isChannelSolo (int lane) const
{
    return readLane (*this, lane, false, [] (const SampleChannel& l) { return l.solo; });
}

bool QuorvelAudioProcessor::isChannelAudible (int lane) const
{
    if (! isLane (lane))
        return false;
    const juce::ScopedLock lock (laneLock);
    const auto& l = lanes[(size_t) lane];
    const bool anySolo = std::any_of (lanes.begin(), lanes.end(), [] (const SampleChannel& c) { return c.solo; });
    return ! l.mute && l.playbackEnabled && (! anySolo || l.solo);
}

void QuorvelAudioProcessor::setChannelPan (int lane, float pan)
{
    if (! std::isfinite (pan))
        return;
    const float value = juce::jlimit (-1.0f, 1.0f, pan); // -1 left .. 1 right
    changeLane (*this, lane, [value] (SampleChannel& l) { l.pan = value; });
}

float QuorvelAudioProcessor::getChannelPan (int lane) const
{
    return readLane (*this, lane, 0.0f, [] (const SampleChannel& l) { return l.pan; });
}

void QuorvelAudioProcessor::setSwing (float amount)
{
    if (! std::isfinite (amount))
        return;
    // Two separate stores: a reader may see the new swing before the user flag.
    swing.exchange (juce::jlimit (0.0f, 1.0f, amount));
    swingUser.exchange (true);
}

//==============================================================================
void QuorvelAudioProcessor::setChannelFades (int lane, float fadeInFraction, float fadeOutFraction)
{
    if (! allFinite ({ fadeInFraction, fadeOutFraction }))
        return;
    // Fractions of the trimmed region; together they never exceed it.
    const float in = juce::jlimit (0.0f, 0.49f, fadeInFraction);
    const float out = juce::jlimit (0.0f, 0.49f, fadeOutFraction);
    changeLane (*this, lane, [in, out] (SampleChannel& l)
    {
        l.fadeIn = in;
        l.fadeOut = out;
    });
}

void QuorvelAudioProcessor::setChannelTrim (int lane, float start, float end)
{
    if (! allFinite ({ start, end }))
        return;
    // Fractions of the buffer; the played region is never shorter than 0.001.
    const float trimStart = juce::jlimit (0.0f, 0.999f, start);
    const float trimEnd = juce::jlimit (std::min (trimStart + 0.001f, 1.0f), 1.0f, end);
    changeLane (*this, lane, [trimStart, trimEnd] (SampleChannel& l)
    {
        l.trimStart = trimStart;
        l.trimEnd = trimEnd;
        ++l.trimCounter;
    });
}

//==============================================================================
void QuorvelAudioProcessor::playSample (int lane)
{
    changeLane (*this, lane, [this] (SampleChannel& l)
    {
        l.playbackEnabled = true;
        const bool hasAudio = l.current != nullptr && l.current->getNumSamples() > 0;
        if (! grooveRunning.load() && hasAudio)
            ++l.previewCounter;
    });
}

void QuorvelAudioProcessor::stopSample (int lane)
{
    changeLane (*this, lane, [] (SampleChannel& l)
    {
        l.playbackEnabled = false;
        ++l.restartCounter;
    });
}

void QuorvelAudioProcessor::startGroove()
{
    const juce::ScopedLock lock (laneLock);
    for (auto& l : lanes)
        l.armOnEntry = false;
    grooveRunning.exchange (true);
    ++transportCounter;
    for (auto& l : lanes)
    {
        ++l.restartCounter;
        ++l.armCounter;
    }
    publishRender();
}

void QuorvelAudioProcessor::stopGroove()
{
    const juce::ScopedLock lock (laneLock);
    grooveRunning.exchange (false);
    ++transportCounter;
    for (auto& l : lanes)
        ++l.restartCounter;
    publishRender();
}

//==============================================================================
// Generation settings: what the generator reads when it fills a lane. None of
// them is played, so none publishes a snapshot; a category change reaches
// playback with the next one.

void QuorvelAudioProcessor::setChannelCategory (int lane, int menuCode)
{
    if (! isLane (lane) || menuCode < SampleCategory::kick || menuCode > SampleCategory::lastSubCode)
        return;
    const juce::ScopedLock lock (laneLock);
    auto& l = lanes[(size_t) lane];
    const bool isSub = SampleCategory::isSubCode (menuCode);
    l.category = subCategoryBase (menuCode);
    l.subtype = isSub ? menuCode : 0;
}

int QuorvelAudioProcessor::getChannelCategory (int lane) const
{
    return readLane (*this, lane, -1, [lane] (const SampleChannel& l)
    {
        return QuorvelLaneAccess::effectiveCategory (l, lane);
    });
}

int QuorvelAudioProcessor::getChannelMenuCode (int lane) const
{
    return readLane (*this, lane, -1, [lane] (const SampleChannel& l)
    {
        return l.subtype != 0 ? (int) l.subtype : QuorvelLaneAccess::effectiveCategory (l, lane);
    });
}

void QuorvelAudioProcessor::setChannelLocked (int lane, bool hold)
{
    if (! isLane (lane))
        return;
    const juce::ScopedLock lock (laneLock);
    lanes[(size_t) lane].hold = hold;
}

bool QuorvelAudioProcessor::isChannelLocked (int lane) const
{
    return readLane (*this, lane, false, [] (const SampleChannel& l) { return l.hold; });
}

void QuorvelAudioProcessor::setChannelDensity (int lane, float density)
{
    if (! isLane (lane) || ! std::isfinite (density))
        return;
    const juce::ScopedLock lock (laneLock);
    lanes[(size_t) lane].density = juce::jlimit (0.0f, 1.0f, density);
}

float QuorvelAudioProcessor::getChannelDensity (int lane) const
{
    return readLane (*this, lane, 0.0f, [] (const SampleChannel& l) { return l.density; });
}

void QuorvelAudioProcessor::setChannelSearchLoop (int lane, bool searchLoop)
{
    if (! isLane (lane))
        return;
    const juce::ScopedLock lock (laneLock);
    lanes[(size_t) lane].searchLoop = searchLoop;
}

bool QuorvelAudioProcessor::isChannelSearchLoop (int) const
{
    // Every pick is a loop whatever the stored flag says, so every lane answers true.
    return true;
}
