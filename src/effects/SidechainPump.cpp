/*
 * Finds trigger positions in a block and ducks a lane's gain after each one. hostBeatTriggers and
 * Onset::detect write sample offsets. LaneState::process reads a phase curve in beats, maps it
 * through shapeCurve to a target gain and glides towards it. The detector's envelopes and the
 * lane's gain persist between blocks, so blocks must arrive in order.
 */
#include "effects/SidechainPump.h"

#include <algorithm>
#include <cmath>

namespace QuorvelPump
{
namespace
{
constexpr float pi = 3.14159265358979f;

// The order must match the cases of shapeCurve, where 0 falls to the default.
const char* const shapeNames[shapeCount] = { "PUMP", "LINEAR", "SMOOTH", "SWELL", "HOLD", "DOUBLE", "GATE", "TIGHT" };
} // namespace

const char* shapeName (int shape) noexcept
{
    return shapeNames[std::clamp (shape, 0, shapeCount - 1)];
}

// d is not clamped here; LaneState::process does that before the call.
float shapeCurve (int shape, float d) noexcept
{
    switch (shape)
    {
        case 1: return 1.0f - d;
        case 2: return (std::cos (pi * d) + 1.0f) * 0.5f;
        case 3: return 1.0f - d * d;
        // Full for the first 40 %, then half a cosine over the remaining 0.6: d = 0.7 gives 0.5.
        case 4: return d < 0.4f ? 1.0f : (std::cos ((d - 0.4f) * pi / 0.6f) + 1.0f) * 0.5f;
        case 5:
        {
            // e runs from 0 to 1 twice, and the second dip starts at 0.7 of the first.
            const float e = d < 0.5f ? 2.0f * d : 2.0f * d - 1.0f;
            return (1.0f - e) * (1.0f - e) * (d < 0.5f ? 1.0f : 0.7f);
        }
        case 6: return d < 0.55f ? 1.0f : 0.0f;
        case 7:
        {
            const float r = (1.0f - d) * (1.0f - d);
            return r * r;
        }
        default: return (1.0f - d) * (1.0f - d);
    }
}

int hostBeatTriggers (double beatStart, double beatsPerSample, int n, int* offsets, int maxCount) noexcept
{
    // The negated test also rejects a NaN step.
    if (n <= 0 || maxCount <= 0 || ! (beatsPerSample > 0.0) || ! std::isfinite (beatStart))
        return 0;
    const double beatEnd = beatStart + (double) n * beatsPerSample;
    int count = 0;
    // The small tolerance keeps a beat that rounding has put just before the block's start; its
    // offset is then clamped to 0.
    for (double beat = std::ceil (beatStart - 1.0e-9); beat < beatEnd && count < maxCount; beat += 1.0)
    {
        const double offset = std::round ((beat - beatStart) / beatsPerSample);
        // A beat in the last half-sample rounds to n; the next block starts past
        // it, so it would be lost. It sounds on the block's last sample instead.
        offsets[count++] = (int) std::clamp (offset, 0.0, (double) (n - 1));
    }
    return count;
}

int Onset::detect (const float* left, const float* right, int n, double sampleRate, int* offsets, int maxCount) noexcept
{
    if (! (sampleRate > 0.0))
        return 0;
    const auto coefficient = [sampleRate] (double seconds) { return (float) std::exp (-1.0 / (seconds * sampleRate)); };
    const float fastAttack = coefficient (0.0008), slowAttack = coefficient (0.05);
    const float fastRelease = coefficient (0.04), slowRelease = coefficient (0.4);
    const int hold = (int) (0.12 * sampleRate);

    int count = 0;
    for (int i = 0; i < n; ++i)
    {
        // Mono is doubled so that the fixed 0.02 threshold means the same as for two equal
        // channels.
        const float x = right != nullptr ? std::abs (left[i]) + std::abs (right[i]) : 2.0f * std::abs (left[i]);
        const float cf = fast < x ? fastAttack : fastRelease;
        fast = fast * cf + x * (1.0f - cf);
        const float cs = slow < x ? slowAttack : slowRelease;
        slow = slow * cs + x * (1.0f - cs);

        // The envelopes keep running during the hold-off, so the comparison is up to date when it
        // ends.
        if (holdOff > 0)
            --holdOff;
        else if (count < maxCount && fast > 0.02f && fast > 2.2f * slow)
        {
            offsets[count++] = i;
            holdOff = hold;
        }
    }
    if (std::abs (fast) < 1.0e-20f)
        fast = 0.0f;
    if (std::abs (slow) < 1.0e-20f)
        slow = 0.0f;
    return count;
}

void LaneState::process (float* left, float* right, const float* phase, int n, const Params& params,
                         double sampleRate) noexcept
{
    const float depth = params.depth;
    // The floor keeps the division by release finite.
    const float release = std::max (params.release, 0.1f);
    const int shape = std::clamp (params.shape, 0, shapeCount - 1);
    const double sr = std::max (sampleRate, 1.0);
    const float ducking = (float) std::exp (-1.0 / (0.0015 * sr));
    const float recovering = (float) std::exp (-1.0 / (0.003 * sr));

    float g = gain;
    for (int j = 0; j < n; ++j)
    {
        const float d = std::clamp (phase[j] / release, 0.0f, 1.0f);
        // With release 0.5, phase 0.25, depth 0.8 and PUMP: d = 0.5, the curve gives 0.25 and the
        // target is 0.8.
        const float target = 1.0f - depth * shapeCurve (shape, d);
        // Falls with a 1.5 ms time constant and recovers with 3 ms, which rounds off the jumps at
        // triggers and in GATE.
        const float r = g > target ? ducking : recovering;
        g = g * r + target * (1.0f - r);
        left[j] *= g;
        if (right != nullptr)
            right[j] *= g;
    }
    gain = g;
}
} // namespace QuorvelPump
