// What a generate does to one lane under the lane lock: the new sample, the
// new step pattern, the kick's four-on-the-floor foundation, the arming that
// lets the new sample enter at the next sync point, and the emptying of a lane
// whose file lies outside the pack scope.
//
// Threads: the generation worker (and whoever else changes lanes), always with
// `laneLock` held by the caller. Nothing here publishes: the caller publishes
// one render snapshot for the whole commit.

#include "processor/PluginProcessor.h"

#include "library/SampleCategory.h"
#include "library/StepPatterns.h"
#include "processor/LaneAccess.h"

using QuorvelLaneAccess::isLane;

namespace
{
constexpr uint8_t foundationVelocity = 112;
} // namespace

void QuorvelAudioProcessor::generatePatternUnderLock (int lane)
{
    if (! isLane (lane))
        return;
    auto& l = lanes[(size_t) lane];

    QuorvelPattern::Inputs inputs;
    inputs.category = QuorvelLaneAccess::effectiveCategory (l, lane);
    inputs.subtype = l.subtype;
    inputs.style = grooveStyle.load();
    inputs.density = l.density;
    inputs.fills = fillsFlag.load();

    const auto pattern = QuorvelPattern::generate (inputs);
    l.patternLength = pattern.length;
    l.steps = pattern.steps;
    l.stepVel = pattern.stepVel;
    l.stepDelay = pattern.stepDelay;
}

void QuorvelAudioProcessor::applyKickFoundationUnderLock (int lane)
{
    if (! isLane (lane))
        return;
    auto& l = lanes[(size_t) lane];
    if (QuorvelLaneAccess::effectiveCategory (l, lane) != SampleCategory::kick)
        return;

    bool fourOnTheFloor = l.patternLength == 16;
    for (int s = 0; s < stepSlots && fourOnTheFloor; ++s)
        fourOnTheFloor = l.steps[(size_t) s] == (s < 16 && s % 4 == 0);
    if (fourOnTheFloor)
        return; // keeps its own accent on step 0

    l.patternLength = 16;
    for (int s = 0; s < stepSlots; ++s)
        l.steps[(size_t) s] = s % 4 == 0;
    l.stepVel.fill (foundationVelocity);
    l.stepDelay.fill (0);
}

void QuorvelAudioProcessor::armVoiceUnderLock (int lane, bool enabled)
{
    if (! isLane (lane))
        return;
    auto& l = lanes[(size_t) lane];
    ++l.swapCounter;
    ++l.restartCounter;
    ++l.armCounter;
    l.armOnEntry = enabled;
}

void QuorvelAudioProcessor::commitGeneratedLaneUnderLock (int lane, const PreparedPtr& prepared, BufferPtr rendered,
                                                          double shift, double tempo, float swing)
{
    if (! isLane (lane))
        return;
    auto& l = lanes[(size_t) lane];

    if (! l.locked)
    {
        l.semitones = 0;
        l.targetRoot = -1;
    }
    if (prepared != nullptr)
        commitPrepared (lane, *prepared, std::move (rendered), shift, tempo, swing);
    else if (laneOutsideScopeUnderLock (lane))
        clearLaneUnderLock (lane);
    else
        recomputeKeyShiftUnderLock (lane);

    generatePatternUnderLock (lane);
    armVoiceUnderLock (lane, l.playbackEnabled);
    applyKickFoundationUnderLock (lane);
}

bool QuorvelAudioProcessor::laneOutsideScopeUnderLock (int lane) const
{
    if (! isLane (lane) || libraryScope.empty())
        return false;
    const auto& l = lanes[(size_t) lane];
    if (l.current == nullptr || l.samplePath.isEmpty())
        return false;

    for (const auto& entry : libraryFiles)
        if (entry.file.getFullPathName() == l.samplePath)
            return ! isInLibraryScopeUnderLock (entry);

    // A file the library does not list (a user's load, a restored state): the
    // first pack whose folder holds it decides.
    const juce::File file (l.samplePath);
    for (size_t pack = 0; pack < libraryFolders.size(); ++pack)
        if (file.isAChildOf (libraryFolders[pack]))
            return libraryScope.count ((int) pack) == 0;
    return false;
}

void QuorvelAudioProcessor::clearLaneUnderLock (int lane)
{
    if (! isLane (lane))
        return;
    auto& l = lanes[(size_t) lane];

    // An emptied lane can be brought back with the sample undo.
    if (l.current != nullptr && l.current->getNumSamples() >= 2)
        pushSampleUndoUnderLock (lane);

    ++l.restartCounter;
    l.current = nullptr;
    l.unedited = nullptr;
    l.loopSource = nullptr;
    l.loopRenderedPitch = 0.0;
    l.loopRenderedBpm = 0.0;
    ++l.loopRenderSerial;
    resetEditStateUnderLock (l);
    l.waveMin.fill (0.0f);
    l.waveMax.fill (0.0f);
    l.isLoop = false;
    l.fitBpm = 0.0;
    l.trimStart = 0.0f;
    l.trimEnd = 1.0f;
    l.name.clear();
    l.samplePath.clear();
    trimHistoriesUnderLock (lane);

    appendLog ("lane " + juce::String (lane) + " emptied: the selected pack(s) have nothing for it");
}
