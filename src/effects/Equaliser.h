#pragma once

// The lane equaliser: eight bands in five sets (both channels, left, right, mid,
// side), each band up to four biquad sections.
//
// Threads: `design` is a pure function any thread may call (the equaliser panel
// draws its curves with it). A `LaneState` belongs to one thread: the audio
// thread for the processor's nine, the offline renderer for its own. Nothing in
// `update`, `processBands`, `process` or `clearMemories` allocates or locks.

#include "effects/EffectRecords.h"

#include <array>
#include <cstdint>

namespace QuorvelEq
{
/** One biquad, normalised so that a0 = 1: y = b0 x + b1 x1 + b2 x2 - a1 y1 - a2 y2. */
struct Biquad
{
    float b0 = 1.0f, b1 = 0.0f, b2 = 0.0f, a1 = 0.0f, a2 = 0.0f;
};

/** A band's design: `count` sections in use, the rest identity. */
struct Sections
{
    std::array<Biquad, 4> section {};
    int count = 0;
};

/** The per-section Q values of a cut: one section at `q` for 12 dB per octave; two
    (24 dB) or four (48 dB) Butterworth sections whose last, resonant one is scaled
    by q / 0.7071, so the default 0.707 gives a flat corner. */
struct CutSections
{
    std::array<double, 4> q {};
    int count = 0;
};
CutSections cutQ (int slope, double q) noexcept;

/** The band's sections at `sampleRate`. The band is clamped to its legal ranges
    first; a band that is off, a rate below 8000 Hz, or a shelf or bell within
    0.01 dB of flat gives no section. Frequencies above 0.45 x the rate are
    designed at 0.45 x the rate. */
Sections design (const Band& band, double sampleRate, bool adaptiveQ) noexcept;

using BandSets = std::array<BandSet, setCount>;

/** One lane's equaliser as the audio path runs it. */
struct LaneState
{
    static constexpr int bandTotal = setCount * bandCount; // index set x 8 + band

    /** Section memories of one band on one signal, transposed direct form II. */
    struct Memory
    {
        std::array<float, 4> z1 {}, z2 {};
    };

    std::array<Sections, bandTotal> sections {};
    std::array<Memory, bandTotal> leftMemory {};  // the mid bands keep the mid signal's state here
    std::array<Memory, bandTotal> rightMemory {}; // the side bands keep the side signal's state here
    uint64_t activeMask = 0;                      // bit set x 8 + band: the band has a section
    float outGain = 1.0f;                         // linear output gain of the current design
    float lastOutGain = 1.0f;                     // gain reached at the end of the last block
    int64_t seenCounter = -1;                     // change counter of the design; -1 none
    double seenRate = 0.0;

    /** Redesigns all forty bands when the counter or the rate differs from the
        design's; the memories stay, so a moved knob does not click. */
    void update (const BandSets& sets, bool adaptiveQ, float outDb, uint32_t counter, double sampleRate) noexcept;

    /** Runs the active bands in place; either channel may be null, which skips it
        and the mid and side sets. Applies no output gain. */
    void processBands (float* left, float* right, int n) noexcept;

    /** One block of a lane whose equaliser is on: update, the bands, then the
        output gain ramped linearly from the last block's gain to this one's. */
    void process (float* left, float* right, int n, const BandSets& sets, bool adaptiveQ, float outDb,
                  uint32_t counter, double sampleRate) noexcept;

    /** A lane whose equaliser is off: the first such block clears the memories and
        forgets the design, so switching on again starts from silence. */
    void switchOff() noexcept;

    /** Zeroes every filter memory. */
    void clearMemories() noexcept;
};
} // namespace QuorvelEq
