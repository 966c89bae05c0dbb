#include "processor/PlaybackBlock.h"

#include <algorithm>

// Sidechain sources, after the last chunk of a block: the trigger list of every
// source some lane's pump listens to, and its phase curve (beats since the
// source's last trigger, one value per sample) for the pump stage.
//
// Slots: 0..8 a lane's triggers, 9 the host beat grid, 10 the automatic source.
// Audio thread only; the phase vectors are sized by prepareToPlay and grow here
// only for a block beyond the prepared size.

namespace QuorvelPlayback
{
namespace
{
constexpr double idleCount = Processor::pumpIdleSamples; // samples since the last trigger while none counts
} // namespace

void buildSidechainPhases (Processor& processor, Block& block)
{
    const auto& snapshot = *block.snapshot;
    std::array<bool, sidechainSlots> needed {};
    bool anyNeeded = false;
    for (int l = 0; l < laneCount; ++l)
    {
        const auto& pump = snapshot.channels[(size_t) l].pump;
        if (! QuorvelPump::runs (pump))
            continue;
        needed[(size_t) pumpSlot (pump)] = true;
        anyNeeded = true;
    }

    if (! anyNeeded)
    {
        // No pump listens: every source holds "long ago".
        processor.pumpSinceTrigger.fill (idleCount);
        for (int l = 0; l < laneCount; ++l)
            processor.pumpOnsets[(size_t) l].clear();
        return;
    }

    const int n = block.n;
    for (auto& phase : processor.pumpPhase)
        if ((int) phase.size() < n)
            phase.resize ((size_t) n, 0.0f);
    if (! block.playing)
        processor.pumpSinceTrigger.fill (idleCount);

    for (int l = 0; l < laneCount; ++l)
    {
        const auto& ch = snapshot.channels[(size_t) l];
        if (! needed[(size_t) l] || ! ch.isLoop)
        {
            // A one-shot source keeps its step triggers.
            processor.pumpOnsets[(size_t) l].clear();
            continue;
        }
        if (block.playing && block.laneHadAudio[(size_t) l])
        {
            auto& list = block.triggers[(size_t) l];
            list.count = processor.pumpOnsets[(size_t) l].detect (processor.laneScratch.getReadPointer (2 * l),
                                                                  processor.laneScratch.getReadPointer (2 * l + 1), n,
                                                                  block.sampleRate, list.offsets.data(), maxTriggers);
        }
    }

    if (block.playing)
    {
        if (needed[hostBeatSlot])
        {
            auto& list = block.triggers[hostBeatSlot];
            list.count = QuorvelPump::hostBeatTriggers (block.beatStart, block.bps, n, list.offsets.data(), maxTriggers);
        }
        if (needed[automaticSlot] && ! block.kickSequenced)
        {
            auto& list = block.triggers[automaticSlot];
            list.count = QuorvelPump::hostBeatTriggers (block.beatStart, block.bps, n, list.offsets.data(), maxTriggers);
        }
    }

    const double samplesPerBeat = std::max (60.0 / block.bpm * block.sampleRate, 1.0);
    for (int slot = 0; slot < sidechainSlots; ++slot)
    {
        if (! needed[(size_t) slot])
        {
            processor.pumpSinceTrigger[(size_t) slot] = idleCount;
            continue;
        }
        const auto& list = block.triggers[(size_t) slot];
        float* phase = processor.pumpPhase[(size_t) slot].data();
        double counter = processor.pumpSinceTrigger[(size_t) slot];
        int next = 0;
        for (int k = 0; k < n; ++k)
        {
            bool triggered = false;
            // Two sources may trigger on the same sample: every entry is passed.
            for (; next < list.count && list.offsets[(size_t) next] <= k; ++next)
                triggered = triggered || list.offsets[(size_t) next] == k;
            if (triggered)
                counter = 0.0;
            phase[k] = (float) (counter / samplesPerBeat);
            counter += 1.0;
        }
        processor.pumpSinceTrigger[(size_t) slot] = std::min (counter, idleCount);
    }
}
} // namespace QuorvelPlayback
