#pragma once

// The stages of one audio block, shared by the files that make up processBlock:
// Playback.cpp (block entry, host transport, snapshot acquire, generate duck, step
// clock, sync entry and step triggers), PlaybackVoices.cpp (the voices of one
// chunk), PlaybackSidechain.cpp (sidechain trigger lists and phase curves),
// LaneChain.cpp (each lane's chain, analysis and mix) and PlaybackMeters.cpp (lane
// meters and the master stage).
//
// Threads: the audio thread only, inside processBlock. Nothing here locks,
// allocates (below the prepared block size of at least 8192 samples) or drops the
// last reference to a sample buffer: references a voice lets go of are parked in
// the processor's `bufferReleases`.

#include "processor/PluginProcessor.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>

namespace QuorvelPlayback
{
using Processor = QuorvelAudioProcessor;
using RenderChannel = QuorvelAudioProcessor::RenderChannel;
using RenderState = QuorvelAudioProcessor::RenderState;
using VoiceState = QuorvelAudioProcessor::VoiceState;

constexpr int laneCount = QuorvelAudioProcessor::laneCount;
constexpr int sidechainSlots = QuorvelAudioProcessor::sidechainSlots;
constexpr int hostBeatSlot = 9;
constexpr int automaticSlot = 10;
constexpr int maxTriggers = 16;       // offsets per trigger list and block
constexpr int crossfadeSamples = 128; // from the previous sample to a new one
constexpr float duckStep = 1.0f / 192.0f; // duck gain lost per sample: silent after 192
constexpr float duckRiseStep = 1.0f / (float) crossfadeSamples; // gain won back per sample as a duck lifts

/** One sample of the duck: falling towards silence, or rising back to full level
    once the duck lets go. */
inline float nextDuckGain (float gain, bool rising) noexcept
{
    return rising ? std::min (gain + duckRiseStep, 1.0f) : std::max (gain - duckStep, 0.0f);
}

/** After a chunk: a duck that has risen back to full level is over. */
inline void settleDuck (VoiceState& v) noexcept
{
    if (v.ducked && v.duckRising && v.duckGain >= 1.0f)
    {
        v.ducked = false;
        v.duckRising = false;
        v.duckGain = 1.0f;
    }
}

/** Sample offsets within the block, ascending, at most 16. */
struct TriggerList
{
    std::array<int, maxTriggers> offsets {};
    int count = 0;

    void add (int offset) noexcept
    {
        if (count < maxTriggers)
            offsets[(size_t) count++] = offset;
    }
};

/** The facts of one block that every stage reads, and what the stages hand on. */
struct Block
{
    const RenderState* snapshot = nullptr;
    int n = 0;                 // samples in the block
    int outputChannels = 0;
    double sampleRate = 44100.0;
    double bpm = 128.0;
    double bps = 0.0;          // beats per sample
    bool playing = false;
    double beatStart = 0.0;    // beat of the block's first sample
    int stepCount = 32;
    float swing = 0.0f;
    bool anySolo = false;
    bool kickSequenced = false;

    /** Set for the chunk that opens a sixteenth (the chunk whose step triggers
        were evaluated); cycle restarts of repeating one-shots happen only there. */
    bool stepBegins = false;

    std::array<TriggerList, sidechainSlots> triggers {};
    std::array<bool, laneCount> laneHadAudio {};
    std::array<double, laneCount> energy {};
};

/** The sidechain slot a running pump listens to: the automatic kick source, or
    the lane or host-beat source it names. */
inline int pumpSlot (const QuorvelPump::Params& pump) noexcept
{
    return pump.source < 0 ? automaticSlot : std::min (pump.source, hostBeatSlot);
}

/** The record that decides a lane's playback: the sound that keeps playing while a
    new sample waits for its entry point, else the snapshot's record. */
inline const RenderChannel& decidingRecord (const VoiceState& voice, const RenderState& snapshot, int lane) noexcept
{
    return voice.entryPending ? voice.previous : snapshot.channels[(size_t) lane];
}

/** x modulo period in 0..period (beats), also for negative x; `inverse` is
    1 / period, so the per-sample path multiplies instead of dividing. */
inline double wrapBeats (double x, double period, double inverse) noexcept
{
    double u = x - period * std::floor (x * inverse);
    if (u >= period)
        u -= period;
    else if (u < 0.0)
        u += period;
    return u >= period ? 0.0 : u;
}

inline double wrapBeats (double x, double period) noexcept
{
    return wrapBeats (x, period, 1.0 / period);
}

/** Raises a meter to `value` unless it already holds more; a concurrent reset by
    the editor is never overwritten with an older, larger value. */
inline void raiseMeter (std::atomic<float>& meter, float value) noexcept
{
    float current = meter.load (std::memory_order_relaxed);
    while (value > current && ! meter.compare_exchange_weak (current, value, std::memory_order_relaxed))
    {
    }
}

// Voices (PlaybackVoices.cpp) -------------------------------------------------

/** holder := record. A buffer reference the holder lets go of is parked for a
    non-audio thread to release; when the parking queue is full nothing changes and
    false is returned, so the caller tries again on a later block. */
bool adoptRecord (Processor& processor, RenderChannel& holder, const RenderChannel& record) noexcept;

/** Parks the holder's buffer reference (when the queue has room). */
void releaseRecordBuffer (Processor& processor, RenderChannel& holder) noexcept;

/** Renders lane `lane` over [start, start + length) into its scratch channels. */
void renderLaneChunk (Processor& processor, Block& block, int lane, int start, int length) noexcept;

// Sidechain sources (PlaybackSidechain.cpp) ------------------------------------

/** After the last chunk: the sidechain trigger lists and the per-sample phase
    curves of the sources some pump listens to. */
void buildSidechainPhases (Processor& processor, Block& block);

// Lane chain (LaneChain.cpp) -----------------------------------------------------

/** Runs every lane's chain over the block, measures the lanes and mixes them into
    `output`. `master` is the master gain read for this block's lane meters. */
void runLaneChains (Processor& processor, Block& block, juce::AudioBuffer<float>& output, float master) noexcept;

// Meters and master (PlaybackMeters.cpp) ---------------------------------------

void writeLaneMeters (Processor& processor, const Block& block, float master) noexcept;
void runMasterStage (Processor& processor, const Block& block, juce::AudioBuffer<float>& output) noexcept;
} // namespace QuorvelPlayback
