#include "processor/LaneAccess.h"

// A lane's six effect records, its transient shaper and its sidechain pump, as
// the panels, the state restore and lumbrant-render set them.
//
// Threads: message thread (or the host's state thread). Records are clamped and
// stored under `laneLock` and published. The stereo record lives in the lane's
// host parameters: they are written outside `laneLock`, because a host answers a
// parameter change on its own threads and may call back into the processor.

using QuorvelLaneAccess::changeLane;
using QuorvelLaneAccess::isLane;
using QuorvelLaneAccess::readLane;

namespace
{
bool isEffect (int effect) noexcept
{
    return effect >= 0 && effect < QuorvelFx::effectCount;
}
} // namespace

void QuorvelAudioProcessor::setChannelFx (int lane, int effect, const QuorvelFx::Params& record)
{
    if (! isLane (lane) || ! isEffect (effect))
        return;
    if (effect == QuorvelFx::stereo)
        setStereoParams (lane, record, true);
    changeLane (*this, lane, [&] (SampleChannel& l) { l.fx[(size_t) effect] = QuorvelFx::clamp (effect, record); });
}

QuorvelFx::Params QuorvelAudioProcessor::getChannelFx (int lane, int effect) const
{
    if (! isEffect (effect))
        return {};
    if (effect == QuorvelFx::stereo)
        return isLane (lane) ? getStereoParams (lane) : QuorvelFx::Params {};
    return readLane (*this, lane, QuorvelFx::Params {},
                     [effect] (const SampleChannel& l) { return l.fx[(size_t) effect]; });
}

void QuorvelAudioProcessor::resetChannelFx (int lane, int effect)
{
    if (! isLane (lane) || ! isEffect (effect))
        return;

    auto record = QuorvelFx::defaults (effect);
    changeLane (*this, lane, [&] (SampleChannel& l)
    {
        // The switch stays as it is; the stereo effect's switch is its host parameter.
        record.on = effect == QuorvelFx::stereo ? getStereoParams (lane).on : l.fx[(size_t) effect].on;
        l.fx[(size_t) effect] = record;
    });
    if (effect == QuorvelFx::stereo)
        setStereoParams (lane, record, true);
}

void QuorvelAudioProcessor::setChannelPump (int lane, const QuorvelPump::Params& record)
{
    changeLane (*this, lane, [&] (SampleChannel& l) { l.pump = QuorvelPump::clamp (record); });
}

QuorvelPump::Params QuorvelAudioProcessor::getChannelPump (int lane) const
{
    return readLane (*this, lane, QuorvelPump::Params {}, [] (const SampleChannel& l) { return l.pump; });
}

void QuorvelAudioProcessor::setChannelShaper (int lane, const QuorvelTransient::Params& record)
{
    changeLane (*this, lane, [&] (SampleChannel& l)
    {
        l.shaper = QuorvelTransient::clamp (record);
        ++l.shaperCounter;
    });
}

QuorvelTransient::Params QuorvelAudioProcessor::getChannelShaper (int lane) const
{
    return readLane (*this, lane, QuorvelTransient::Params {}, [] (const SampleChannel& l) { return l.shaper; });
}

void QuorvelAudioProcessor::resetChannelShaper (int lane)
{
    changeLane (*this, lane, [] (SampleChannel& l)
    {
        QuorvelTransient::Params defaults;
        defaults.on = l.shaper.on;
        l.shaper = defaults;
        ++l.shaperCounter;
    });
}
