// The loop re-render pass: a loop on a lane is a render made for one host tempo,
// one semitone shift (tune plus key shift) and one swing. When any of them moves
// later, the generation worker renders the lane again from its unrendered source,
// replays the lane's logged waveform edits onto the new render and arms it to
// crossfade in at the next sync entry point. A re-render is the render a load of
// the same source for the same tempo, shift and swing makes, sample for sample:
// the same inputs, the lane's percussive measures included, so a loop sounds the
// same whether it was loaded, generated, restored or re-rendered.
//
// Threads: maintainLoopRender runs on the generation worker only, entered with no
// lock held. It holds `laneLock` to test a lane and again to install its render;
// the stretch runs without it, so the editor, the host's state thread and the
// audio thread are never held up by it. A lane that got another sample or a new
// tune while its render ran is caught by the serial, source and key checks at the
// install. hostBpm, hostTempoKnown, swing and closing are read as atomics.

#include "analysis/AbortFlag.h"
#include "analysis/Tempo.h"
#include "analysis/TransposeLoop.h"
#include "library/SampleCategory.h"
#include "processor/EditLog.h"
#include "processor/LaneAccess.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr double pitchTolerance = 0.005; // semitones: half a cent
constexpr float swingTolerance = 0.01f;
constexpr double tempoTolerance = 3.0e-4; // relative: about 0.04 BPM at 128 BPM
constexpr double largestShift = 18.0;     // semitones either way

using Lane = QuorvelAudioProcessor::SampleChannel;

/** The semitones a lane's loop is rendered for. */
double renderSemis (const Lane& l) noexcept
{
    const double semis = (double) l.semitones + l.keyShift;
    return std::isfinite (semis) ? std::clamp (semis, -largestShift, largestShift) : 0.0;
}

/** The tempo a lane's loop is rendered for (0: its own). A host tempo that is not
    a number tells nothing, so the loop keeps the tempo of its present render. */
double renderTarget (const Lane& l, double host, bool hostKnown) noexcept
{
    if (! std::isfinite (host))
        return std::isfinite (l.loopRenderedBpm) ? std::max (0.0, l.loopRenderedBpm) : 0.0;
    return QuorvelTempo::loopRenderBpm (l.fileBpm, host, hostKnown);
}

float usableSwing (float swing) noexcept
{
    return std::isfinite (swing) ? std::clamp (swing, 0.0f, 1.0f) : 0.0f;
}
} // namespace

bool QuorvelAudioProcessor::loopBpmNeedsRender (double fileBpm, double host, bool hostKnown, double renderBpm)
{
    if (! std::isfinite (host))
        return false;
    const double target = QuorvelTempo::loopRenderBpm (fileBpm, host, hostKnown);
    // Bookkeeping that is not a number (a damaged state) counts as no render.
    const double rendered = std::isfinite (renderBpm) ? renderBpm : 0.0;
    if (rendered <= 0.0 && target <= 0.0)
        return false;
    if (rendered <= 0.0 || target <= 0.0)
        return true;
    return std::abs (target - rendered) / target > tempoTolerance;
}

bool QuorvelAudioProcessor::loopRenderDueUnderLock (int lane) const
{
    if (! QuorvelLaneAccess::isLane (lane))
        return false;
    const auto& l = lanes[(size_t) lane];
    if (! l.isLoop || l.loopSource == nullptr || l.loopSource->buffer == nullptr)
        return false;
    // Written so that bookkeeping that is not a number makes the lane due.
    return ! (std::abs (renderSemis (l) - l.loopRenderedPitch) < pitchTolerance)
        || ! (std::abs (l.loopRenderedSwing - usableSwing (swing.load())) < swingTolerance)
        || loopBpmNeedsRender (l.fileBpm, hostBpm.load(), hostTempoKnown.load(), l.loopRenderedBpm);
}

bool QuorvelAudioProcessor::anyLoopRenderDueUnderLock() const
{
    for (int i = 0; i < laneCount; ++i)
        if (loopRenderDueUnderLock (i))
            return true;
    return false;
}

void QuorvelAudioProcessor::maintainLoopRender()
{
    for (int i = 0; i < laneCount; ++i)
    {
        if (closing.load())
            return; // an unfinished pass is not counted

        PreparedPtr source;
        int32_t serial = 0;
        double rate = 44100.0, fileBpm = 0.0, target = 0.0, semis = 0.0;
        bool percussive = false;
        {
            const juce::ScopedLock lock (laneLock);
            if (! loopRenderDueUnderLock (i))
                continue;
            const auto& l = lanes[(size_t) i];
            source = l.loopSource;
            serial = l.loopRenderSerial;
            rate = l.rate;
            fileBpm = l.fileBpm;
            target = renderTarget (l, hostBpm.load(), hostTempoKnown.load());
            semis = renderSemis (l);
            percussive = SampleCategory::isPercussive (QuorvelLaneAccess::effectiveCategory (l, i));
        }

        const float s = usableSwing (swing.load());
        auto render = QuorvelLoopRender::transposeLoop (*source->buffer, semis, fileBpm, target, rate, nullptr, s,
                                                        percussive);

        // A render the abort flag stopped gave nothing usable: the lane keeps what
        // it plays, and the work is asked for again.
        if (QuorvelAbort::requested())
        {
            loopRenderPending.exchange (true);
            return;
        }
        if (loopRenderObserver)
            loopRenderObserver (i);

        const juce::ScopedLock lock (laneLock);
        auto& l = lanes[(size_t) i];
        if (l.loopRenderSerial != serial || l.loopSource != source)
        {
            // The lane got another sample during the render: this one is stale.
            loopRenderPending.exchange (true);
            continue;
        }
        if (std::abs (renderSemis (l) - semis) > pitchTolerance)
            loopRenderPending.exchange (true); // the tune or key moved meanwhile: another pass follows

        // No render (no shift and no tempo to follow, or a stretch that cannot be
        // made): the loop plays its source at its own tempo.
        const bool rendered = render != nullptr;
        const BufferPtr base = rendered ? std::move (render) : source->buffer;
        l.loopRenderedPitch = semis;
        l.loopRenderedBpm = rendered ? target : 0.0;
        l.loopRenderedSwing = s;
        if (base == l.unedited)
            continue; // the same base again: the lane already plays what a replay would give

        ++l.loopRenderSerial;
        l.current = base;
        l.unedited = base;
        replayEdits (l, base);
        buildWaveformCache (*l.current, l.waveMin, l.waveMax);
        armVoiceUnderLock (i, l.playbackEnabled);
        publishRender();
    }

    generationCounter.fetch_add (1);
}
