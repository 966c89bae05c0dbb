#pragma once

// The lane stereo widener, in mid/side: it scales the lane's own side, can make
// the side mono below a bass frequency, and adds a synthetic side made from the
// high-passed mid through four all-passes whose delays the CHARACTER picks. With
// AUTO FIX it flips the right channel of a lane that stays out of phase, and two
// band limiters keep the side it adds, and the total side, in proportion to the
// mid. Its meters feed the stereo page of the effect panel.
//
// Audio thread only (or the offline renderer's thread for its own instances);
// prepare sizes the all-pass buffers (it allocates) while the stage is not
// processing.

#include "effects/Biquad.h"
#include "effects/EffectRecords.h"

#include <array>
#include <vector>

namespace QuorvelFx
{
struct StereoState
{
    /** Three-band crossover: low-pass twice and high-pass twice at f1, the same at
        f2 for the upper split, and an all-pass at f2 (low-pass twice plus
        high-pass twice) that keeps the low band in phase with the others. It
        splits two signals at once through the one design (lanes 0 and 1). */
    struct Split3
    {
        BiquadOf<Pair> sections[12];

        /** Designs every section at min (f, 0.45 x rate). */
        void tune (double f1, double f2, double sampleRate) noexcept;
        void clear() noexcept;
        /** out = {low, mid, high}; each section's output is rounded to float. */
        void process (Pair x, Pair out[3]) noexcept;
    };

    /** Low = LP200 (LP200 (x)), mid = LP3000 (LP3000 (x - low)), high = x - low - mid,
        for two signals at once. */
    struct SubtractiveSplit
    {
        BiquadOf<Pair> sections[4];

        void tune (double sampleRate) noexcept;
        void clear() noexcept;
        void process (Pair x, Pair out[3]) noexcept;
    };

    struct AllPass
    {
        std::vector<float> buffer;
        int index = 0;
        int length = 1;  // samples, at least 1
        double gain = 0.5;
    };

    struct Meters
    {
        float correlation = 1.0f;   // of the output, -1..1
        float monoLevel = 0.0f;     // dB, -24..0: mid energy over the mean channel energy
        float smallestGain = 0.0f;  // dB: the deepest band limiting of the block
        bool flipped = false;       // AUTO FIX has flipped the right channel
    };

    /** Stores the rate, tunes the crossovers, sizes the all-passes
        (int (0.03 x rate) + 8 samples) and resets. */
    void prepare (double rate);

    /** Clears every memory; the next block loads the character, takes the
        parameters without smoothing and designs both high-passes. */
    void reset() noexcept;

    /** Loads a character: all-pass lengths and gain (buffers cleared) and the
        pseudo side's high-pass corner (350 Hz for VOCAL, else 150 Hz). */
    void setCharacter (int character) noexcept;

    /** In place on a stereo block, with the stereo table's record (CHARACTER,
        WIDTH %, MAGIC %, BASS HZ, MIX %, AUTO FIX %, OPEN %, BASS MONO). Nothing
        when n < 1 or before prepare. */
    void process (float* left, float* right, int n, const Params& params) noexcept;

    /** The meters for the panel: {correlation, mono level dB, smallest band gain
        dB, flipped as 1 or 0}. */
    std::array<float, 4> meters() const noexcept
    {
        return { meterValues.correlation, meterValues.monoLevel, meterValues.smallestGain,
                 meterValues.flipped ? 1.0f : 0.0f };
    }

    // The limiters' bands and their 20 ms energies, as pairs: the first limiter
    // splits {mid, pseudo side}, the second {mid, total side}.
    Split3 firstSplit;
    SubtractiveSplit secondSplit;
    Pair firstEnergy[3] = {}, secondEnergy[3] = {};
    double pseudoGain[3] = { 1, 1, 1 }, sideGain[3] = { 1, 1, 1 };

    double sampleRate = 44100.0;
    AllPass allPasses[4];
    Biquad sideHighPass, pseudoHighPass;
    double characterHighPass = 150.0;         // Hz
    int character = -1;
    double designedBassHz = -1.0;

    // Smoothed parameters (open2 is twice OPEN, so OPEN 50 % leaves the side as it is).
    double width = 1.0, magic = 1.0, mix = 1.0, open2 = 1.4, bassMono = 0.0;
    double bassHz = 120.0;

    // AUTO FIX: 300 ms energies of L, R and L x R, the polarity and its hold counts.
    double energyL = 0.0, energyR = 0.0, energyLR = 0.0;
    double polarityTarget = 1.0, polarity = 1.0;
    int negativeHold = 0, positiveHold = 0;

    // Automatic magic: 20 ms mid and side energies and the gain they give.
    double energyM = 0.0, energyS = 0.0, magicGain = 1.0;

    bool parametersStarted = false;
    Meters meterValues;
};
} // namespace QuorvelFx
