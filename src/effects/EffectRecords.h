#pragma once

// The small records that carry a lane's effect settings. They are plain values:
// the lane holds them under the lane lock, the render snapshot copies them to the
// audio thread, the state stores them field by field and the panels exchange
// them whole with the processor. Any thread may use a copy.

#include <array>
#include <cstdint>

namespace QuorvelFx
{
/** One effect's settings: v[i] is row i of that effect's parameter table, in the
    row's unit; entries at and past the table's row count are 0. */
struct Params
{
    bool on = false;
    float v[8] = {};
};

/** Effect indexes of a lane's six records. */
enum Effect : int { saturator = 0, compressor = 1, filter = 2, delay = 3, reverb = 4, stereo = 5 };
constexpr int effectCount = 6;
} // namespace QuorvelFx

namespace QuorvelEq
{
enum BandType : int { lowCut = 0, lowShelf = 1, bell = 2, notch = 3, highShelf = 4, highCut = 5 };

/** Whether a band of this type boosts or cuts by its gain (the others ignore it). */
inline bool hasGain (int type) noexcept
{
    return type == lowShelf || type == bell || type == highShelf;
}

/** One equaliser band. Slope codes 0, 1, 2 are 12, 24 and 48 dB per octave and
    matter to the cut types only. */
struct Band
{
    float freq = 1000.0f;  // Hz, 20..20000
    float gain = 0.0f;     // dB, -60..24
    float q = 1.0f;        // 0.2..10
    int type = bell;       // 0..5
    int slope = 0;         // 0..2
    int reserved = 0;      // 0..4, kept and clamped, read by nothing
    bool on = true;
};

constexpr int bandCount = 8;
constexpr int setCount = 5; // both channels, left, right, mid, side

using BandSet = std::array<Band, bandCount>;

/** The default eight bands of every set: a switched-off 48 dB low cut, six flat
    bells and a flat high shelf, so the default set changes nothing. */
BandSet defaultBandSet();

/** A band with every field clamped to its legal range. */
Band clampBand (Band band);
} // namespace QuorvelEq

namespace QuorvelTransient
{
/** The four-band transient shaper's settings. */
struct Params
{
    bool on = false;
    float crossover[3] = { 150.0f, 1200.0f, 5000.0f }; // Hz, lowest first
    float attack[4] = {};                               // -1..1 per band, low to high
    float sustain[4] = {};                              // -1..1 per band
    float sensitivity = 0.5f;                           // 0..1
    float length = 15.0f;                               // ms, 2..60
    float mix = 1.0f;                                   // 0..1
    float output = 0.0f;                                // dB, -12..12
    float shape = 0.1f;                                 // 0..1
    int clip = 0;                                       // soft clipper on when not 0
    float ceiling = -0.3f;                              // dB, -12..0
};

/** Clamps in field order; each crossover after the one below it is final. */
Params clamp (Params params);
} // namespace QuorvelTransient

namespace QuorvelPump
{
/** The sidechain pump's settings. */
struct Params
{
    bool on = false;
    float depth = 0.0f;   // largest gain reduction as a fraction, 0..0.95
    float release = 0.5f; // envelope length in beats, 0.1..1
    int shape = 0;        // envelope curve 0..7
    int source = -1;      // -1 automatic kick, 0..8 that lane, 9 the host beat
};

/** Clamps depth, release, shape and source; `on` is copied. */
Params clamp (Params params);

/** The pump runs only when switched on with a depth above 0.001. */
inline bool runs (const Params& p) noexcept { return p.on && p.depth > 0.001f; }
} // namespace QuorvelPump
