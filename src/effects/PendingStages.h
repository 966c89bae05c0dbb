#pragma once

// Pass-through stand-ins for the six effect stages of the lane chain whose own
// headers are not in the tree yet. Each stand-in has exactly the interface
// `QuorvelFx::LaneFx` uses, leaves the audio untouched and keeps no state; the
// real stage replaces it as soon as its header exists. Once all six exist this
// file goes.
//
// What LaneFx expects of every stage (audio thread, or the offline renderer's):
//   void prepare (double sampleRate);   all sizing and allocation, may run again
//   void reset() noexcept;              the stage's clear
//   void process (float* left, float* right, int n, const QuorvelFx::Params&) noexcept;
//     (the delay's process takes the host tempo as a last double argument)
// left and right are never null and never alias; n may be 0 or any length; the
// record is clamped and on. The compressor also answers gainReductionDb() and
// levelDb(), the stereo stage meters() = {correlation, mono level dB, smallest
// band gain dB, flipped 1/0}.

#include "effects/EffectRecords.h"

#include <array>

#if __has_include("effects/Filter.h")
#include "effects/Filter.h"
#else
namespace QuorvelFx
{
struct FilterState
{
    void prepare (double) {}
    void reset() noexcept {}
    void process (float*, float*, int, const Params&) noexcept {}
};
} // namespace QuorvelFx
#endif

#if __has_include("effects/Saturator.h")
#include "effects/Saturator.h"
#else
namespace QuorvelFx
{
struct SaturatorState
{
    void prepare (double) {}
    void reset() noexcept {}
    void process (float*, float*, int, const Params&) noexcept {}
};
} // namespace QuorvelFx
#endif

#if __has_include("effects/Compressor.h")
#include "effects/Compressor.h"
#else
namespace QuorvelFx
{
struct CompressorState
{
    void prepare (double) {}
    void reset() noexcept {}
    void process (float*, float*, int, const Params&) noexcept {}
    float gainReductionDb() const noexcept { return 0.0f; }
    float levelDb() const noexcept { return -100.0f; }
};
} // namespace QuorvelFx
#endif

#if __has_include("effects/StereoWidener.h")
#include "effects/StereoWidener.h"
#else
namespace QuorvelFx
{
struct StereoState
{
    void prepare (double) {}
    void reset() noexcept {}
    void process (float*, float*, int, const Params&) noexcept {}
    std::array<float, 4> meters() const noexcept { return { 1.0f, 0.0f, 0.0f, 0.0f }; }
};
} // namespace QuorvelFx
#endif

#if __has_include("effects/Delay.h")
#include "effects/Delay.h"
#else
namespace QuorvelFx
{
struct DelayState
{
    void prepare (double) {}
    void reset() noexcept {}
    void process (float*, float*, int, const Params&, double) noexcept {}
};
} // namespace QuorvelFx
#endif

#if __has_include("effects/Reverb.h")
#include "effects/Reverb.h"
#else
namespace QuorvelFx
{
struct ReverbState
{
    void prepare (double) {}
    void reset() noexcept {}
    void process (float*, float*, int, const Params&) noexcept {}
};
} // namespace QuorvelFx
#endif
