#pragma once

// One lane's six effect stages and the rules that run them: the pre stage
// (filter, saturator, compressor, stereo) before the sidechain pump and the post
// stage (delay, reverb) after it, with the tail rule that lets a silent lane stop
// paying for its delay and reverb once their echoes have died away.
//
// Threads: `prepare` sizes everything and runs off the audio thread while no
// process call can run (the host's prepare, or the offline renderer before its
// render). Afterwards the chain belongs to one thread - the audio thread for the
// processor's nine, the offline renderer's for its own - and nothing in
// processPre, processPost or clear allocates, locks or throws.

#include "effects/Compressor.h"
#include "effects/Delay.h"
#include "effects/EffectRecords.h"
#include "effects/Filter.h"
#include "effects/Reverb.h"
#include "effects/Saturator.h"
#include "effects/StereoWidener.h"

#include <array>
#include <cstdint>

namespace QuorvelFx
{
/** A lane's six records, by effect index. */
using Records = std::array<Params, effectCount>;

/** True when any of the six records is on. */
bool anyOn (const Records& records) noexcept;

struct LaneFx
{
    /** `silentSamples` of an idle chain: nothing to run, nothing to clear. */
    static constexpr int64_t idle = (int64_t) 1 << 30;
    /** A post block whose output stays below this peak counts as quiet (-100 dB). */
    static constexpr float quietPeak = 1.0e-5f;

    SaturatorState saturator;
    CompressorState compressor;
    FilterState filter;
    DelayState delay;
    ReverbState reverb;
    StereoState stereo;

    double sampleRate = 44100.0;
    int64_t silentSamples = idle; // samples since the lane last sounded
    int64_t quietSamples = idle;  // samples since the post output last peaked at quietPeak or more
    bool prepared = false;
    bool delayRan = false, reverbRan = false;
    // Pre stages that processed audio since their last clear: a stage switched off
    // is cleared on its first block off, and costs nothing after that.
    bool filterRan = false, saturatorRan = false, compressorRan = false, stereoRan = false;

    /** Sizes and clears every stage for `rate`; the chain is then idle and prepared. */
    void prepare (double rate);

    /** Filter, saturator, compressor and stereo in that order, in place; a stage
        whose record is off is cleared instead. Nothing before `prepare`. */
    void processPre (float* left, float* right, int n, const Records& records) noexcept;

    /** Delay then reverb, in place. `active` tells whether the lane sounded in this
        block; once it has been silent for longer than the effect tail and the
        output has stayed quiet long enough, the stages are skipped and the block
        passes unchanged. Returns whether the stages ran (the tail still sounds).
        Nothing before `prepare`. */
    bool processPost (float* left, float* right, int n, const Records& records, double hostBpm, bool active) noexcept;

    /** Every stage cleared, the chain idle. */
    void clear() noexcept;

    /** Nothing ran since the last full clear or prepare (a pre stage that ran and
        was then switched off with all the others is not idle yet: it still has to
        be cleared so it starts from silence when switched on again). */
    bool isIdle() const noexcept
    {
        return silentSamples == idle && ! delayRan && ! reverbRan && ! filterRan && ! saturatorRan && ! compressorRan
               && ! stereoRan;
    }

    /** The delay time the delay record plays at, in seconds (the record clamped,
        then `DelayState::delaySeconds`: a host tempo below 30 bpm, 0 or not a
        number counts as 30). */
    static double delaySeconds (const Params& delayRecord, double hostBpm) noexcept;

    /** How long, in seconds, the delay and reverb keep sounding after the lane falls
        silent: the delay's time to fall 60 dB twice over (plus 2 s, at most 30 s)
        from the time it actually plays at; the reverb's DECAY x 1.3 + 0.3 s. */
    static double effectTail (const Params& delayRecord, const Params& reverbRecord, double hostBpm) noexcept;
};
} // namespace QuorvelFx
