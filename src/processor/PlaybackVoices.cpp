#include "processor/PlaybackBlock.h"

#include <algorithm>
#include <cmath>

// The voices of one chunk: each lane's sample rendered into its two scratch
// channels, beat-locked for loops and at the pitch rate for one-shots, with linear
// interpolation, the pan law, fades, the ramp at the end of a loop region, the
// generate duck and the 128-sample crossfade from the previous sample.
//
// Audio thread only. Positions are in frames of the sounding buffer; beats are
// quarter notes; gains are linear.

namespace QuorvelPlayback
{
bool adoptRecord (Processor& processor, RenderChannel& holder, const RenderChannel& record) noexcept
{
    // Taking a reference is fine here; letting one go might free the buffer, so the
    // old reference goes to the release queue instead of being dropped.
    if (holder.current != record.current && holder.current != nullptr)
        if (! processor.bufferReleases.push (holder.current))
            return false;
    holder = record;
    return true;
}

void releaseRecordBuffer (Processor& processor, RenderChannel& holder) noexcept
{
    processor.bufferReleases.push (holder.current);
}

namespace
{
/** What a record needs per chunk: its channels, frame count and region bounds. */
struct Source
{
    const float* left = nullptr;
    const float* right = nullptr;
    int frames = 0;
    int regionStart = 0; // s0: first frame of the trimmed region
    int regionEnd = 0;   // one past its last frame
    float gainLeft = 0.0f, gainRight = 0.0f;
    double step = 1.0;   // source frames per output sample

    bool prepare (const RenderChannel& r, double sampleRate) noexcept
    {
        if (r.current == nullptr || r.current->getNumChannels() <= 0 || r.frames <= 0)
            return false;
        frames = std::min ((int) r.frames, r.current->getNumSamples());
        if (frames <= 0)
            return false;
        left = r.current->getReadPointer (0);
        right = r.current->getNumChannels() >= 2 ? r.current->getReadPointer (1) : left;

        regionStart = juce::jlimit (0, frames - 1, (int) std::floor ((double) r.trimStart * frames));
        const int e1 = (int) std::floor ((double) r.trimEnd * frames);
        regionEnd = regionStart >= e1 ? regionStart + 1 : std::min (e1, frames);

        // Pan law: the far side falls, the near side stays at full level.
        const float p = juce::jlimit (-1.0f, 1.0f, r.pan);
        gainLeft = std::min (1.0f, 1.0f - p) * r.volume;
        gainRight = std::min (1.0f, 1.0f + p) * r.volume;

        step = (r.isLoop ? 1.0 : std::exp2 (r.pitch / 12.0)) * r.rate / std::max (sampleRate, 1.0);
        return true;
    }

    /** Linear interpolation at `position` inside the region. */
    void read (double position, float& outLeft, float& outRight) const noexcept
    {
        const int k = (int) position;
        const int k2 = std::min (k + 1, regionEnd - 1);
        const float frac = (float) (position - (double) k);
        outLeft = left[k] + (left[k2] - left[k]) * frac;
        outRight = right[k] + (right[k2] - right[k]) * frac;
    }
};

/** Beats of one pass of a loop's clock: its repeat cycle, else the longer of its
    own length and the step pattern's bars. */
double loopCycleBeats (const RenderChannel& r, double loopBeats, int stepCount) noexcept
{
    if (r.repeatEnabled)
        return (double) std::max (1, (int) r.repeatCycleBeats);
    return std::max (loopBeats, (double) std::max (stepCount / 16, 1) * 4.0);
}

/** A beat-locked loop's clock over one chunk: where the host's beat lies in the
    loop's cycle and in its trimmed region. Set exactly from the beat at the chunk
    start, then moved on by one sample's beats per sample (the drift over a chunk
    stays far below a frame). */
struct LoopClock
{
    double cycleBeats = 4.0, regionBeats = 4.0, inverseRegion = 0.25, bps = 0.0;
    double cyclePhase = 0.0, regionPhase = 0.0;

    void start (double beat) noexcept
    {
        cyclePhase = wrapBeats (beat, cycleBeats);
        regionPhase = wrapBeats (cyclePhase, regionBeats, inverseRegion);
    }

    void advance() noexcept
    {
        cyclePhase += bps;
        regionPhase += bps;
        if (cyclePhase >= cycleBeats)
        {
            // A new pass restarts the region from its start.
            cyclePhase = wrapBeats (cyclePhase, cycleBeats);
            regionPhase = wrapBeats (cyclePhase, regionBeats, inverseRegion);
        }
        else if (regionPhase >= regionBeats)
        {
            regionPhase = wrapBeats (regionPhase, regionBeats, inverseRegion);
        }
    }
};

/** The chunk's set-up of one voice, shared by the steady and the general path. */
struct ChunkSetup
{
    Source own;
    bool hasAudio = false;
    bool audible = true;
    bool beatLocked = false;
    LoopClock clock;
    double regionStartFrame = 0.0; // where the trimmed region starts, in frames
    double framesPerRegionBeat = 1.0;
    double regionStart = 0.0, regionEnd = 1.0;
    double rampLength = 0.0;       // samples; the ramp runs when above 1
    double fadeIn = 0.0, fadeOut = 0.0, fadeSpan = 1.0;
    bool fades = false;

    /** Beat-locked read position of the sample the clock is at. */
    double loopPosition() const noexcept
    {
        const double position = regionStartFrame + clock.regionPhase * framesPerRegionBeat;
        return position >= (double) own.frames ? regionStartFrame : position;
    }

    /** Fade and end-ramp gain at `position` inside the region. */
    double shapeGain (double position) const noexcept
    {
        double gain = 1.0;
        if (fades)
        {
            const double x = juce::jlimit (0.0, 1.0, (position - regionStart) / fadeSpan);
            const double fadeInGain = fadeIn > 0.0001 ? std::min (x / fadeIn, 1.0) : 1.0;
            const double fadeOutGain = fadeOut > 0.0001 ? std::min ((1.0 - x) / fadeOut, 1.0) : 1.0;
            gain = std::min (fadeInGain, fadeOutGain);
        }
        if (rampLength > 1.0 && regionEnd - position < rampLength)
            gain *= juce::jlimit (0.0, 1.0, (regionEnd - position) / rampLength);
        return gain;
    }
};

/** The common case, a sounding voice with nothing else going on: no crossfade, no
    duck, no pending trigger, audible. Same arithmetic as the general path. */
void renderSteady (const ChunkSetup& setup, VoiceState& v, float* outLeft, float* outRight, int start, int length,
                   bool stereoOut, LoopClock& clock, double& energy, bool& wrote) noexcept
{
    const auto& own = setup.own;
    const float triggerGain = v.triggerGain;
    double position = v.position;
    double sum = 0.0;
    int j = 0;

    for (; j < length; ++j)
    {
        if (setup.beatLocked)
        {
            position = setup.loopPosition();
            clock.advance();
            if (position < setup.regionStart || position >= setup.regionEnd)
                position = setup.regionStart;
        }
        else
        {
            if (position < setup.regionStart)
                position = setup.regionStart;
            if (position >= setup.regionEnd)
            {
                v.active = false; // a one-shot ends: nothing more to render in this chunk
                break;
            }
        }

        const float g = (float) setup.shapeGain (position) * triggerGain;
        float sL, sR;
        own.read (position, sL, sR);
        const float oL = sL * own.gainLeft * g;
        const float oR = sR * own.gainRight * g;
        sum += stereoOut ? ((double) oL * oL + (double) oR * oR) * 0.5 : (double) oL * oL;
        outLeft[start + j] = oL;
        outRight[start + j] = oR;

        if (! setup.beatLocked)
            position += own.step;
    }

    v.position = position;
    energy += sum;
    wrote = wrote || j > 0;
}
} // namespace

void renderLaneChunk (Processor& processor, Block& block, int lane, int start, int length) noexcept
{
    auto& v = processor.voices[(size_t) lane];
    const RenderChannel& r = decidingRecord (v, *block.snapshot, lane);
    const double bps = block.bps;

    // Automatic activation at the chunk start.
    if (block.playing && (! v.armed || v.entryPending))
    {
        if (r.isLoop && ! r.sequencerEnabled && r.playbackEnabled)
        {
            v.active = true;
            v.triggerGain = 1.0f;
        }
        else if (! r.isLoop && r.repeatEnabled && ! r.sequencerEnabled && r.playbackEnabled && r.frames > 0
                 && block.stepBegins)
        {
            // A free one-shot restarts on every cycle line, once: only the chunk
            // that opens the sixteenth on the line restarts it.
            const double cycle = (double) std::max (1, (int) r.repeatCycleBeats);
            const double ph = wrapBeats ((double) start * bps + block.beatStart, cycle);
            if (ph < 1.01 * bps || cycle - ph < 0.5 * bps)
            {
                v.position = 0.0;
                v.active = true;
                v.triggerGain = 1.0f;
            }
        }
    }

    // The duck runs on the lane's clock, so a lane that is idle when a generate
    // request arrives is silent too when its next step fires.
    const bool idle = v.crossfadeLeft == 0 && ! v.active && ! v.deferredPending;
    if (idle)
    {
        if (v.ducked)
            v.duckGain = v.duckRising ? std::min (v.duckGain + duckRiseStep * (float) length, 1.0f)
                                      : std::max (v.duckGain - duckStep * (float) length, 0.0f);
        settleDuck (v);
        return;
    }

    ChunkSetup setup;
    auto& own = setup.own;
    setup.hasAudio = own.prepare (r, block.sampleRate);
    if (! setup.hasAudio)
    {
        v.active = false;
        v.deferredPending = false;
        if (v.crossfadeLeft == 0)
            return;
    }

    const int f = own.frames;
    setup.audible = ! r.mute && (! block.anySolo || r.solo);
    setup.beatLocked = r.isLoop && block.playing;
    const bool advances = ! setup.beatLocked;

    // Loop clock: one pass lasts `cycleBeats`, the trimmed region `regionBeats`.
    const double loopBeats = (double) std::max (1, (int) r.bars) * 4.0;
    const double trimmed = (double) r.trimEnd - (double) r.trimStart;
    const double region = std::max ((double) f * trimmed, 1.0);
    auto& clock = setup.clock;
    clock.cycleBeats = loopCycleBeats (r, loopBeats, block.stepCount);
    clock.regionBeats = loopBeats * (trimmed < 0.001 ? 0.001 : std::min (trimmed, 1.0));
    clock.inverseRegion = 1.0 / clock.regionBeats;
    clock.bps = bps;
    if (setup.beatLocked)
        clock.start ((double) start * bps + block.beatStart);
    setup.regionStartFrame = (double) r.trimStart * f;
    setup.framesPerRegionBeat = region / clock.regionBeats;
    setup.regionStart = own.regionStart;
    setup.regionEnd = own.regionEnd;

    // A loop whose region ends far from where it starts gets a short ramp at its
    // end, at most 32 samples, so the wrap does not click.
    if (setup.hasAudio && setup.beatLocked)
    {
        const int s0 = own.regionStart, last = own.regionEnd - 1;
        const float jump = std::max (std::abs (own.left[last] - own.left[s0]), std::abs (own.right[last] - own.right[s0]));
        if (jump > 0.015f)
            setup.rampLength = std::min ((double) (own.regionEnd - own.regionStart) * 0.005, 32.0);
    }

    // Fades over the region: x is the fraction of the region read so far.
    setup.fadeIn = r.fadeIn;
    setup.fadeOut = r.fadeOut;
    setup.fades = setup.fadeIn > 0.0001 || setup.fadeOut > 0.0001;
    setup.fadeSpan = std::max (setup.regionEnd - setup.regionStart - 1.0, 1.0);

    // A pending micro-delayed trigger fires exactly its delay after its step.
    int fireAt = -1;
    if (v.deferredPending)
    {
        if (v.deferredSamples < length)
        {
            fireAt = v.deferredSamples;
            v.deferredPending = false;
        }
        else
        {
            v.deferredSamples -= length;
        }
    }

    float* outLeft = processor.laneScratch.getWritePointer (2 * lane);
    float* outRight = processor.laneScratch.getWritePointer (2 * lane + 1);
    const bool stereoOut = block.outputChannels >= 2;
    double energy = 0.0;
    bool wrote = false;

    if (v.active && setup.hasAudio && v.crossfadeLeft == 0 && fireAt < 0 && ! v.ducked && setup.audible)
    {
        renderSteady (setup, v, outLeft, outRight, start, length, stereoOut, clock, energy, wrote);
        if (wrote)
            block.laneHadAudio[(size_t) lane] = true;
        block.energy[(size_t) lane] += energy;
        return;
    }

    // The previous sample, while a crossfade runs.
    Source old;
    bool oldSounds = false;
    bool oldBeatLocked = false;
    double oldLoopBeats = 4.0, oldCycleBeats = 4.0;
    if (v.crossfadeLeft > 0 && v.previousActive)
    {
        const auto& pr = v.previous;
        oldSounds = old.prepare (pr, block.sampleRate);
        oldBeatLocked = pr.isLoop && block.playing;
        oldLoopBeats = (double) std::max (1, (int) pr.bars) * 4.0;
        oldCycleBeats = loopCycleBeats (pr, oldLoopBeats, block.stepCount);
    }

    // The voice's state lives in locals for the chunk and is stored back after it.
    const double beatStart = block.beatStart;
    const bool audible = setup.audible;
    double position = v.position;
    bool active = v.active;
    const bool ducked = v.ducked;
    const bool duckRising = v.duckRising;
    float duckGain = v.duckGain;
    float triggerGain = v.triggerGain;
    int crossfadeLeft = v.crossfadeLeft;
    double previousPos = v.previousPos;
    const float oldGain = v.crossfadeFromGain;

    for (int j = 0; j < length; ++j)
    {
        const int t = start + j;
        if (ducked)
            duckGain = nextDuckGain (duckGain, duckRising);

        // The loop clock moves with every sample, sounding or not.
        double loopPosition = 0.0;
        if (setup.beatLocked)
        {
            loopPosition = setup.loopPosition();
            clock.advance();
        }

        if (j == fireAt)
        {
            active = true;
            triggerGain = v.deferredGain;
            position = 0.0;
        }
        else if (crossfadeLeft == 0 && ! active)
        {
            continue;
        }

        float oL = 0.0f, oR = 0.0f;
        bool silentSample = false; // ducked to nothing or not audible: nothing is written

        // During a crossfade a voice that is not playing adds nothing of its own;
        // only the previous sample fades out.
        if (active && setup.hasAudio)
        {
            if (setup.beatLocked)
                position = loopPosition;
            else if (position >= (double) f)
                active = false;

            if (active)
            {
                if (position < setup.regionStart)
                    position = setup.regionStart;
                if (position >= setup.regionEnd)
                {
                    if (r.isLoop)
                        position = setup.regionStart;
                    else
                        active = false;
                }
            }

            if (active)
            {
                if ((ducked && duckGain <= 0.0f) || ! audible)
                {
                    silentSample = true;
                }
                else
                {
                    const float g = (float) setup.shapeGain (position) * triggerGain * (ducked ? duckGain : 1.0f);
                    float sL, sR;
                    own.read (position, sL, sR);
                    oL = sL * own.gainLeft * g;
                    oR = sR * own.gainRight * g;
                    energy += stereoOut ? ((double) oL * oL + (double) oR * oR) * 0.5 : (double) oL * oL;
                }
                // A one-shot moves on whether or not it is heard, so a muted or
                // ducked lane resumes at the right place.
                if (advances)
                    position += own.step;
            }
        }
        else
        {
            // Mute, solo and a finished duck silence the fading previous sample too.
            silentSample = ! audible || (ducked && duckGain <= 0.0f);
        }

        // The crossfade counts down on every sample, heard or not, so a lane
        // that is muted, solo-excluded or ducked lets go of the previous sound
        // on time instead of keeping it for its unmute.
        if (crossfadeLeft > 0)
        {
            const float c = (float) crossfadeLeft / (float) crossfadeSamples;
            oL *= 1.0f - c;
            oR *= 1.0f - c;
            if (oldSounds)
            {
                const double oldPosition = oldBeatLocked
                    ? old.regionStart + (old.regionEnd - old.regionStart)
                          * wrapBeats (wrapBeats ((double) t * bps + beatStart, oldCycleBeats), oldLoopBeats) / oldLoopBeats
                    : previousPos;
                if (oldPosition >= (double) old.regionStart && oldPosition < (double) old.regionEnd)
                {
                    // From the level the duck had left it at: silence once the
                    // duck has finished.
                    const float g = c * oldGain;
                    float pL, pR;
                    old.read (oldPosition, pL, pR);
                    oL += pL * old.gainLeft * g;
                    oR += pR * old.gainRight * g;
                    if (! oldBeatLocked)
                        previousPos += old.step;
                }
            }
            if (--crossfadeLeft == 0 && ! v.entryPending)
                releaseRecordBuffer (processor, v.previous);
        }

        if (silentSample)
            continue;

        outLeft[t] = oL;
        outRight[t] = oR;
        wrote = true;
    }

    v.position = position;
    v.active = active;
    v.duckGain = duckGain;
    settleDuck (v);
    v.triggerGain = triggerGain;
    v.crossfadeLeft = crossfadeLeft;
    v.previousPos = previousPos;

    if (wrote)
        block.laneHadAudio[(size_t) lane] = true;
    block.energy[(size_t) lane] += energy;
}
} // namespace QuorvelPlayback
