// FLIP on a lane: a loop lane is re-chopped into a new variation of the audio it
// played before its first FLIP (so repeated FLIPs never re-chop a re-chop), and
// the re-chop is logged with its seed so that a replay after a tempo change or a
// state restore gives the same arrangement; a one-shot lane other than the kick
// gets a varied step pattern instead.
//
// Threads: the message thread (the lane row's and the mixer's FLIP). The lane
// lock is held for the whole operation: the re-chop is in-memory work on one
// lane, a single pass over the loop.

#include "processor/PluginProcessor.h"

#include "library/Flip.h"
#include "library/SampleCategory.h"
#include "processor/EditLog.h"
#include "processor/LaneAccess.h"

namespace
{
constexpr int64_t seedSpread = 7919; // a prime: FLIPs within one millisecond still differ
} // namespace

bool QuorvelAudioProcessor::flipChannel (int lane)
{
    if (! QuorvelLaneAccess::isLane (lane))
        return false;

    const juce::ScopedLock lock (laneLock);
    auto& l = lanes[(size_t) lane];
    if (l.current == nullptr || l.current->getNumSamples() < 2)
        return false;

    const auto count = (uint32_t) (flipCounter.fetch_add (1) + 1);
    const int64_t seed = juce::Time::currentTimeMillis() ^ ((int64_t) count * seedSpread);

    if (l.isLoop)
    {
        // While the lane still plays the previous FLIP, its source is chopped again.
        BufferPtr source = l.current;
        int32_t stage = l.active;
        if (l.flipResult != nullptr && l.current == l.flipResult && l.flipSource != nullptr && l.flipSrc >= 0)
        {
            source = l.flipSource;
            stage = l.flipSrc;
        }

        auto out = flipRender (*source, l.bars, seed);
        if (out.getNumSamples() == 0)
            return false; // too short for the drawn grid; a later FLIP may draw a coarser one

        pushEditSnapshotUnderLock (lane);
        SampleChannel::EditOp op;
        op.t = EditOpType::flip;
        op.seed = seed;
        op.src = stage;
        logEdit (l, op);

        l.current = std::make_shared<const juce::AudioBuffer<float>> (std::move (out));
        buildWaveformCache (*l.current, l.waveMin, l.waveMax);
        l.flipSource = source;
        l.flipSrc = stage;
        l.flipResult = l.current;
        ++l.restartCounter;
        publishRender();
        return true;
    }

    if (QuorvelLaneAccess::effectiveCategory (l, lane) == SampleCategory::kick)
        return false; // the kick keeps its foundation

    QuorvelPattern::Pattern pattern;
    pattern.length = l.patternLength;
    pattern.steps = l.steps;
    pattern.stepVel = l.stepVel;
    pattern.stepDelay = l.stepDelay;
    patternFlip (pattern, stepCount.load(), seed);
    l.patternLength = pattern.length;
    l.steps = pattern.steps;
    l.stepVel = pattern.stepVel;
    l.stepDelay = pattern.stepDelay;

    // A pattern FLIP is not a waveform edit: no snapshot, nothing logged.
    publishRender();
    return true;
}
