/*
 * Runs one lane's effects in two passes per block and decides when the delay and reverb may rest.
 * `processPre` works stage by stage, and `processPost` also counts how long the lane has been
 * silent and its output quiet. The `...Ran` flags record which stages hold old audio, so a stage
 * switched off is reset once and then left alone. `prepare` must come first; until then both
 * passes leave the audio as it is.
 */
#include "effects/LaneFx.h"

#include "effects/ParameterTables.h"

#include <algorithm>
#include <cmath>

namespace QuorvelFx
{
namespace
{
constexpr double longestTail = 30.0; // seconds
constexpr double ln1000 = 6.907755278982137;

/** A pre stage: processes while its record is on, is cleared on its first block off. */
template <typename Stage>
void runOrClear (Stage& stage, bool& ran, float* left, float* right, int n, int effect, const Params& record) noexcept
{
    // The stage gets a clamped copy, so a value out of range in the record does not reach its
    // arithmetic.
    if (record.on)
    {
        stage.process (left, right, n, clamp (effect, record));
        ran = true;
    }
    else if (ran)
    {
        stage.reset();
        ran = false;
    }
}

float peakOf (const float* left, const float* right, int n) noexcept
{
    float peak = 0.0f;
    for (int i = 0; i < n; ++i)
        peak = std::max (peak, std::max (std::abs (left[i]), std::abs (right[i])));
    return peak;
}
} // namespace

bool anyOn (const Records& records) noexcept
{
    return std::any_of (records.begin(), records.end(), [] (const Params& p) { return p.on; });
}

void LaneFx::prepare (double rate)
{
    sampleRate = rate;
    saturator.prepare (rate);
    compressor.prepare (rate);
    filter.prepare (rate);
    delay.prepare (rate);
    reverb.prepare (rate);
    stereo.prepare (rate);
    silentSamples = idle;
    quietSamples = idle;
    delayRan = reverbRan = false;
    filterRan = saturatorRan = compressorRan = stereoRan = false;
    prepared = true;
}

void LaneFx::processPre (float* left, float* right, int n, const Records& records) noexcept
{
    if (! prepared)
        return;
    // The qualified names are effect indexes; the plain ones inside this struct are the stage
    // members that hide them.
    runOrClear (filter, filterRan, left, right, n, QuorvelFx::filter, records[QuorvelFx::filter]);
    runOrClear (saturator, saturatorRan, left, right, n, QuorvelFx::saturator, records[QuorvelFx::saturator]);
    runOrClear (compressor, compressorRan, left, right, n, QuorvelFx::compressor, records[QuorvelFx::compressor]);
    runOrClear (stereo, stereoRan, left, right, n, QuorvelFx::stereo, records[QuorvelFx::stereo]);
}

bool LaneFx::processPost (float* left, float* right, int n, const Records& records, double hostBpm, bool active) noexcept
{
    if (! prepared)
        return false;

    const auto& delayRecord = records[QuorvelFx::delay];
    const auto& reverbRecord = records[QuorvelFx::reverb];
    // Done before the reverb check, so a delay switched off while the reverb stays on is still
    // cleared.
    if (! delayRecord.on && delayRan)
    {
        delay.reset();
        delayRan = false;
    }
    if (! reverbRecord.on)
    {
        if (reverbRan)
        {
            reverb.reset();
            reverbRan = false;
        }
        if (! delayRecord.on)
        {
            silentSamples = idle;
            quietSamples = idle;
            return false;
        }
    }

    // An idle chain stays idle until the lane sounds. A chain that has sounded stops counting at
    // idle - 1, so a very long silence cannot make `isIdle` true while stages still hold audio.
    if (active)
        silentSamples = 0;
    else if (silentSamples != idle)
        silentSamples = std::min (silentSamples + n, idle - 1);

    // The tail alone is not enough: a long feedback delay can still repeat loudly
    // when its capped tail has passed, and the gap between two echoes is silent.
    // The stages stop only when the tail has passed and the output has stayed
    // quiet for a whole echo period (for the last block, without feedback).
    if (! active)
    {
        // Example at 48000 Hz with a 0.375 s delay, 40 % feedback and the reverb off: the tail is
        // about 7.65 s, or some 367000 samples, and 18000 quiet samples are needed as well.
        const double tail = effectTail (delayRecord, reverbRecord, hostBpm);
        int64_t quietNeeded = 1;
        if (delayRecord.on && delayRecord.v[2] >= 1.0f)
            quietNeeded = std::max<int64_t> ((int64_t) std::ceil (delaySeconds (delayRecord, hostBpm) * sampleRate), 1);
        // Both counters start at `idle`, so a lane that has not sounded since `prepare` or `clear`
        // leaves here at once. The stages are skipped but not reset: their memories and flags
        // stay, and they resume from there when the lane sounds again.
        if ((double) silentSamples > tail * sampleRate && quietSamples >= quietNeeded)
            return false;
    }

    if (delayRecord.on)
    {
        delay.process (left, right, n, clamp (QuorvelFx::delay, delayRecord), hostBpm);
        delayRan = true;
    }
    if (reverbRecord.on)
    {
        reverb.process (left, right, n, clamp (QuorvelFx::reverb, reverbRecord));
        reverbRan = true;
    }

    // Measured after both stages, so the count covers the dry signal and the echoes together. It
    // is used by the next silent block, not this one.
    if (peakOf (left, right, n) >= quietPeak)
        quietSamples = 0;
    else
        quietSamples = std::min (quietSamples + n, idle);
    return true;
}

// Unlike `prepare`, keeps the rate and the `prepared` flag, so the chain can run again straight
// away.
void LaneFx::clear() noexcept
{
    saturator.reset();
    compressor.reset();
    filter.reset();
    delay.reset();
    reverb.reset();
    stereo.reset();
    silentSamples = idle;
    quietSamples = idle;
    delayRan = reverbRan = false;
    filterRan = saturatorRan = compressorRan = stereoRan = false;
}

double LaneFx::delaySeconds (const Params& record, double hostBpm) noexcept
{
    return DelayState::delaySeconds (clamp (QuorvelFx::delay, record), hostBpm);
}

double LaneFx::effectTail (const Params& delayRecord, const Params& reverbRecord, double hostBpm) noexcept
{
    double tail = 0.0;
    if (delayRecord.on)
    {
        const double feedback = std::min (clamp (QuorvelFx::delay, delayRecord).v[2] / 100.0, 0.95);
        const double t = std::clamp (delaySeconds (delayRecord, hostBpm), 0.01, 2.0);
        // Each repeat scales the level by the feedback, so a 60 dB fall takes t x ln 1000 / -ln
        // (feedback) seconds. With t = 0.375 and 0.4 that is 2.83 s; doubled, plus 2, it gives
        // 7.65 s. At t = 2 and 0.95 the result would be about 541 s, so the cap of 30 applies.
        // Below 1 % only the single echo at t counts.
        const double decay = feedback >= 0.01 ? std::min (2.0 * t * ln1000 / -std::log (feedback) + 2.0, longestTail) : t;
        tail = std::max (decay, 0.0);
    }
    // The longer of the two tails wins; they are not added. A DECAY of 2 s gives 2.9 s, so a 7.65
    // s delay tail would stand.
    if (reverbRecord.on)
        tail = std::max (tail, clamp (QuorvelFx::reverb, reverbRecord).v[1] * 1.3 + 0.3);
    return tail;
}
} // namespace QuorvelFx
