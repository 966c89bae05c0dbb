#include "processor/PlaybackBlock.h"

#include "analysis/AnalysisMath.h"

#include <algorithm>
#include <cmath>

// The audio callback's first half: block entry, the host's tempo and transport,
// the snapshot acquire, the generate duck, the voices' reaction to the lane
// counters, the start/stop/jump rules, the swung sixteenth clock that cuts the
// block into chunks, sync entry and the step triggers. The voices of each chunk
// are PlaybackVoices.cpp; the sidechain, lane chain and meters follow the last
// chunk.
//
// Audio thread only. No lock, no allocation below the prepared block size, and no
// buffer reference is dropped here (see BufferReleaseQueue.h). Only while the host
// renders offline may a block wait, before it takes the snapshot, for the loops'
// renders (OfflineRenderWait.cpp).

using namespace QuorvelPlayback;

namespace
{
// Tolerance of the step clock, in samples. A beat position computed from the
// host's block start plus an offset differs in its last bits from the same
// position reached through other block sizes; classifying a chunk start and
// cutting the chunk with the same small margin keeps every step boundary on the
// same sample whatever the host's block size.
constexpr double clockTolerance = 1.0e-6;

// Host positions beyond this many beats (years of music) are treated as absent.
constexpr double largestBeat = 1.0e12;

struct HostFacts
{
    double bpm = 128.0;
    bool tempoReported = false; // the host gave a tempo above 0
    bool playing = false;
    bool hasPosition = false;
    double position = 0.0;
};

/** Gives the snapshot back when the block ends, however it ends. */
struct SnapshotRelease
{
    std::atomic<QuorvelAudioProcessor::RenderState*>& inUse;
    ~SnapshotRelease() { inUse.exchange (nullptr); }
};

/** The swung sixteenth grid at one chunk start, in beats. */
struct StepClock
{
    int64_t index = 0;       // sixteenth index (negative before beat 0)
    bool odd = false;
    double distance = 0.0;   // from the chunk start to the sixteenth's start
    double nextStart = 0.0;  // where the next sixteenth begins, as the clock sees it
};

StepClock stepClockAt (double b, double bps, float swingAmount) noexcept
{
    const double margin = clockTolerance * bps;
    const double h = std::floor (2.0 * (b + margin));
    const double e = h / 2.0;
    const double o = e + 0.25 + 0.12 * (double) swingAmount;
    // The odd sixteenth begins 0.51 sample early, so a swung step that falls
    // between two samples sounds on the nearer one.
    const double oddStart = o - 0.51 * bps;

    StepClock clock;
    clock.odd = oddStart <= b + margin;
    clock.index = 2 * (int64_t) h + (clock.odd ? 1 : 0);
    clock.distance = std::abs (b - (clock.odd ? o : e));
    clock.nextStart = clock.odd ? e + 0.5 : oddStart;
    return clock;
}

/** Samples from b to `target` beats, rounded up, at least 1 and at most `limit`. */
int samplesUntil (double target, double b, double bps, int limit) noexcept
{
    const double samples = std::ceil ((target - b) / bps - clockTolerance);
    if (! (samples >= 1.0))
        return 1;
    return samples >= (double) limit ? limit : (int) samples;
}

/** Ends the duck at once: only where the entry crossfade brings the lane's new
    sound in from silence. */
void liftDuck (QuorvelAudioProcessor::VoiceState& v) noexcept
{
    v.ducked = false;
    v.duckRising = false;
    v.duckGain = 1.0f;
}

/** Lets the duck go gradually: the lane comes back from the level the duck left it
    at over at most the entry crossfade's length, never at full level in one sample. */
void releaseDuck (QuorvelAudioProcessor::VoiceState& v) noexcept
{
    if (v.ducked)
        v.duckRising = true;
}

HostFacts readHost (juce::AudioPlayHead* playHead, double lastBpm)
{
    HostFacts host;
    host.bpm = lastBpm;
    if (playHead == nullptr)
        return host;

    const auto position = playHead->getPosition();
    if (! position.hasValue())
        return host;

    if (const auto tempo = position->getBpm(); tempo.hasValue() && *tempo > 0.0)
    {
        host.tempoReported = true;
        host.bpm = *tempo;
    }

    if (position->getIsPlaying())
    {
        host.playing = true;
        if (const auto ppq = position->getPpqPosition();
            ppq.hasValue() && std::isfinite (*ppq) && std::abs (*ppq) < largestBeat)
        {
            host.hasPosition = true;
            host.position = *ppq;
        }
    }
    return host;
}
} // namespace

void QuorvelAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    const juce::ScopedNoDenormals noDenormals;
    const uint32_t served = generateServedCounter.load (std::memory_order_acquire);

    buffer.clear();
    const int n = buffer.getNumSamples();
    const int outputChannels = buffer.getNumChannels();
    if (n <= 0 || outputChannels <= 0)
        return;

    try
    {
        Block block;
        block.n = n;
        block.outputChannels = outputChannels;
        block.sampleRate = currentSampleRate;

        // Host tempo and transport.
        const HostFacts host = readHost (getPlayHead(), hostBpm.load());
        if (host.tempoReported)
            hostTempoKnown.store (true, std::memory_order_relaxed);
        block.bpm = juce::jlimit (20.0, 400.0, host.bpm);
        hostBpm.exchange (block.bpm);
        hostPlaying.exchange (host.playing);
        beatPhase.store (host.hasPosition ? (float) (host.position - std::floor (host.position)) : -1.0f,
                         std::memory_order_relaxed);

        // A host rendering faster than real time waits here for the loops to be
        // rendered for what this block plays at; in real time nothing waits.
        if (isNonRealtime())
            awaitLoopRenders (n);
        else
            offlineSync.lastBlockKnown = false; // the next offline block's tempo is no move

        // Snapshot acquire: publishers exchange `publishedRender` before they look
        // at `renderInUse`, so a snapshot that is still published after it was
        // marked in use cannot be freed until it is given back.
        RenderState* snapshot = nullptr;
        for (;;)
        {
            snapshot = publishedRender.load();
            renderInUse.exchange (snapshot);
            if (publishedRender.load() == snapshot)
                break;
        }
        const SnapshotRelease release { renderInUse };
        if (snapshot == nullptr)
            return;
        block.snapshot = snapshot;

        // Generate duck: lanes a request will replace fade out now and stay
        // silent until the worker has served a request at least as new and
        // their new sample has entered (below).
        const uint32_t requested = generateRequestCounter.load (std::memory_order_acquire);
        if (requested != seenRequestCounter)
        {
            seenRequestCounter = requested;
            const uint32_t mask = generateLaneMask.exchange (0);
            for (int l = 0; l < laneCount; ++l)
            {
                auto& v = voices[(size_t) l];
                if ((mask & (1u << l)) == 0)
                    continue;
                // A lane already fading, silent or coming back for an earlier
                // request fades from where it is: starting again from 1 would
                // bring it back in one sample.
                if (! v.ducked)
                {
                    v.ducked = true;
                    v.duckGain = 1.0f;
                }
                v.duckRising = false;
            }
        }
        const bool requestServed = (int32_t) (served - seenRequestCounter) >= 0;

        // Snapshot counters.
        if (snapshot->transportCounter != seenTransportCounter)
        {
            seenTransportCounter = snapshot->transportCounter;
            internalBeat = 0.0;
            lastStepIndex = -1;
            wasPlaying = false;
        }
        if (snapshot->stepGridCounter != seenStepGridCounter)
        {
            seenStepGridCounter = snapshot->stepGridCounter;
            lastStepIndex = -1;
        }

        // Lane counters.
        for (int l = 0; l < laneCount; ++l)
        {
            const auto& ch = snapshot->channels[(size_t) l];
            auto& v = voices[(size_t) l];

            if (ch.swapCounter != v.seenSwap)
            {
                // A new sample waits for its entry point while the oldest sound
                // that is still waiting keeps playing.
                bool taken = true;
                if (! v.entryPending)
                {
                    taken = adoptRecord (*this, v.previous, v.copy);
                    if (taken)
                    {
                        v.previousPos = v.position;
                        v.previousActive = v.active;
                        v.entryPending = ch.playbackEnabled && v.previous.current != nullptr;
                    }
                }
                if (taken)
                {
                    v.seenSwap = ch.swapCounter;
                    v.seenRestart = ch.restartCounter;
                }
            }
            else if (ch.restartCounter != v.seenRestart)
            {
                v.seenRestart = ch.restartCounter;
                v.active = false;
                v.position = 0.0;
                v.entryPending = false;
                v.crossfadeLeft = 0;
                v.deferredPending = false;
            }

            if (! v.entryPending && v.crossfadeLeft == 0)
                adoptRecord (*this, v.copy, ch);

            if (ch.armCounter != v.seenArm)
            {
                v.seenArm = ch.armCounter;
                v.armed = ch.armOnEntry;
            }

            if (ch.trimCounter != v.seenTrim)
            {
                v.seenTrim = ch.trimCounter;
                const double f = (double) ch.frames;
                if (ch.frames > 0 && (v.position < ch.trimStart * f || v.position >= ch.trimEnd * f))
                    v.position = ch.trimStart * f;
            }

            if (ch.previewCounter != v.seenPreview)
            {
                v.seenPreview = ch.previewCounter;
                if (ch.frames > 0)
                {
                    v.position = 0.0;
                    v.active = true;
                    v.triggerGain = 1.0f;
                    v.deferredPending = false;
                }
            }
        }

        // Scratch: lane l renders into channels 2l and 2l + 1. It grows here only
        // when the host sends a block beyond the prepared size.
        if (laneScratch.getNumChannels() < 2 * laneCount || laneScratch.getNumSamples() < n)
            laneScratch.setSize (2 * laneCount, n, false, true, true);
        laneScratch.clear (0, n);

        // Transport.
        block.playing = host.playing;
        block.bps = block.bpm / (std::max (currentSampleRate, 1.0) * 60.0);
        block.beatStart = host.hasPosition ? host.position : internalBeat;
        const double bps = block.bps;
        const bool jump = host.hasPosition && hadHostPosition
                          && std::abs (host.position - expectedBeat) > (double) (n + 4) * bps;

        if (block.playing && (! wasPlaying || jump))
        {
            // The groove (re)starts: free one-shots from their beginning, every
            // other voice waits for its loop clock or its steps.
            lastStepIndex = -1;
            for (int l = 0; l < laneCount; ++l)
            {
                const auto& ch = snapshot->channels[(size_t) l];
                auto& v = voices[(size_t) l];
                // From a stopped transport nothing sounds to crossfade from or to
                // wait behind: a sample that arrived in this very block (a bounce's
                // first block waits for its loops' renders) plays from the start
                // position at full level, as one that arrived while the transport
                // was stopped does. A jump while playing still waits for its entry
                // point.
                if (! wasPlaying && (v.armed || v.entryPending) && adoptRecord (*this, v.copy, ch))
                {
                    v.armed = false;
                    v.entryPending = false;
                }
                v.position = 0.0;
                v.active = ! v.armed && ! ch.sequencerEnabled && ! ch.isLoop && ch.playbackEnabled && ch.frames > 0;
            }
        }
        if (! block.playing)
        {
            lastStepIndex = -1;
            currentStep.exchange (-1);
            for (auto& v : voices)
            {
                v.active = false;
                v.armed = false;
                v.position = 0.0;
                v.entryPending = false;
                v.crossfadeLeft = 0;
                v.deferredPending = false;
            }
            internalBeat = 0.0;
        }
        // A served request lets go of the duck of every lane whose new sample is
        // not waiting for its entry point (an armed lane's old sound must not
        // return meanwhile: the duck ends when its new sample enters). A lane the
        // request left as it was, or whose new sample entered while it was
        // ducked, comes back gradually. With the transport stopped nothing waits.
        if (requestServed)
            for (auto& v : voices)
                if (v.ducked && ! v.armed)
                    releaseDuck (v);

        wasPlaying = block.playing;
        hadHostPosition = host.hasPosition;
        expectedBeat = block.beatStart + (double) n * bps;

        for (int l = 0; l < laneCount; ++l)
        {
            const auto& ch = snapshot->channels[(size_t) l];
            block.anySolo = block.anySolo || ch.solo;
            // The automatic sidechain source hears a kick one-shot's steps only while the
            // lane is switched on; without such a lane it follows the host's beat.
            block.kickSequenced = block.kickSequenced
                                  || (ch.category == 0 && ch.sequencerEnabled && ch.playbackEnabled && ! ch.isLoop
                                      && ch.frames > 0);
        }

        block.stepCount = std::max (1, (int) stepCount.load (std::memory_order_relaxed));
        block.swing = juce::jlimit (0.0f, 1.0f, swing.load (std::memory_order_relaxed));
        const int quantize = juce::jlimit (0, 3, (int) generateQuantize.load (std::memory_order_relaxed));
        const int64_t entryGrid[] = { 1, 4, 16 }; // sixteenth, beat, bar

        // Chunks: every chunk ends at the next sixteenth (swung) or bar line.
        for (int i = 0; i < n;)
        {
            int len = n - i;
            block.stepBegins = false;

            if (block.playing)
            {
                const double b = (double) i * bps + block.beatStart;
                const auto clock = stepClockAt (b, bps, block.swing);
                const int64_t steps = block.stepCount;
                currentStep.store ((int32_t) QuorvelAnalysisMath::wrapMod (clock.index, (int) steps), std::memory_order_relaxed);

                const bool near = clock.distance <= 1.01 * bps;
                const bool entryPoint = quantize == 3 || (near && clock.index % entryGrid[quantize] == 0);
                if (entryPoint)
                {
                    for (int l = 0; l < laneCount; ++l)
                    {
                        auto& v = voices[(size_t) l];
                        if (! v.armed)
                            continue;
                        const auto& ch = snapshot->channels[(size_t) l];
                        if (! adoptRecord (*this, v.copy, ch))
                            continue; // no room to park the old reference: enter at a later point
                        v.armed = false;
                        if (v.entryPending)
                        {
                            // The old sound fades out over 128 samples from where it
                            // was, from the level the duck has left it at.
                            v.previousPos = v.position;
                            v.previousActive = v.active;
                            v.crossfadeLeft = crossfadeSamples;
                            v.crossfadeFromGain = v.ducked ? v.duckGain : 1.0f;
                            v.entryPending = false;
                        }
                        // The crossfade fades the new sound in from silence; a
                        // lane without one (nothing sounded before) comes back
                        // gradually.
                        if (requestServed && v.ducked)
                        {
                            if (v.crossfadeLeft > 0)
                                liftDuck (v);
                            else
                                releaseDuck (v);
                        }
                        v.position = 0.0;
                        v.active = ch.playbackEnabled && ! ch.sequencerEnabled && ch.frames > 0;
                        v.triggerGain = 1.0f;
                        v.deferredPending = false;
                    }
                }

                if (near && clock.index != lastStepIndex)
                {
                    lastStepIndex = clock.index;
                    block.stepBegins = true;

                    for (int l = 0; l < laneCount; ++l)
                    {
                        auto& v = voices[(size_t) l];
                        const auto& r = decidingRecord (v, *snapshot, l);
                        const int64_t patternLength = std::min<int64_t> (juce::jlimit (8, 32, (int) r.patternLength), steps);
                        const auto s = (size_t) QuorvelAnalysisMath::wrapMod (clock.index, (int) patternLength);

                        if (r.sequencerEnabled && r.isLoop)
                            v.active = false;
                        if (r.frames <= 0)
                            continue;

                        const bool stepOn = r.steps[s];
                        // The sidechain hears the steps whatever the lane's mute and solo.
                        if (r.playbackEnabled && r.sequencerEnabled && ! r.isLoop && stepOn)
                        {
                            block.triggers[(size_t) l].add (i);
                            if (r.category == 0)
                                block.triggers[automaticSlot].add (i);
                        }

                        if (! r.playbackEnabled)
                            continue;
                        const bool mayTrigger = r.sequencerEnabled && (! v.armed || v.entryPending);
                        if (! mayTrigger || r.mute || (block.anySolo && ! r.solo) || ! stepOn)
                            continue;

                        const float gain = std::min ((float) r.stepVel[s] / 100.0f, 1.2f);
                        if (r.isLoop)
                        {
                            // A loop stays beat-locked; velocity does not apply to it.
                            v.active = true;
                            v.triggerGain = 1.0f;
                            v.deferredPending = false;
                            continue;
                        }

                        // Micro-delay in 1/480 beat, truncated to whole samples.
                        const int delay = (int) ((double) r.stepDelay[s] / 480.0 * 60.0 / block.bpm * currentSampleRate);
                        if (delay > 0)
                        {
                            v.deferredSamples = delay;
                            v.deferredGain = gain;
                            v.deferredPending = true;
                        }
                        else
                        {
                            v.position = 0.0;
                            v.active = true;
                            v.triggerGain = gain;
                            v.deferredPending = false;
                        }
                    }
                }

                const int toStep = samplesUntil (clock.nextStart, b, bps, n - i);
                const double barLine = (std::floor ((b + clockTolerance * bps) / 4.0) + 1.0) * 4.0;
                const int toBar = samplesUntil (barLine, b, bps, n - i);
                len = std::min (toStep, toBar);
            }

            for (int l = 0; l < laneCount; ++l)
                renderLaneChunk (*this, block, l, i, len);
            i += len;
        }

        if (block.playing)
            internalBeat = block.beatStart + (double) n * bps;

        buildSidechainPhases (*this, block);
        const float master = masterGain.load (std::memory_order_relaxed);
        runLaneChains (*this, block, buffer, master);
        writeLaneMeters (*this, block, master);
        runMasterStage (*this, block, buffer);
    }
    catch (...)
    {
        // Only a scratch or sidechain buffer that could not grow for an oversized
        // block gets here; the block stays silent.
        buffer.clear();
    }
}
