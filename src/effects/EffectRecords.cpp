/*
 * Builds the default equaliser bands and brings effect settings into their legal ranges. Each
 * clamp takes its record by value and returns the corrected copy, replacing a float that is not
 * finite by a fallback before the range applies. Integer codes are clamped without a fallback, and
 * on/off switches pass through unchanged.
 */
#include "effects/EffectRecords.h"

#include "effects/DspCommon.h"

#include <algorithm>
#include <cmath>

namespace
{
float clampFinite (float value, float lo, float hi, float fallback) noexcept
{
    // Infinity also takes the fallback, not the nearer limit. The fallback is itself clamped, as a
    // crossover's lower limit can lie above its default.
    return std::clamp (QuorvelFx::finiteOr (value, fallback), lo, hi);
}
} // namespace

namespace QuorvelEq
{
BandSet defaultBandSet()
{
    BandSet set {};
    set[0] = { 30.0f, 0.0f, 0.707f, lowCut, 2, 0, false };
    const float bellFrequencies[] = { 150.0f, 350.0f, 800.0f, 1800.0f, 4000.0f, 8000.0f };
    // Zero gain puts these bells under the equaliser's flat threshold, so its design step skips
    // them.
    for (int i = 0; i < 6; ++i)
        set[(size_t) i + 1] = { bellFrequencies[i], 0.0f, 1.0f, bell, 0, 0, true };
    set[7] = { 12000.0f, 0.0f, 0.707f, highShelf, 0, 0, true };
    return set;
}

Band clampBand (Band band)
{
    band.freq = clampFinite (band.freq, 20.0f, 20000.0f, 1000.0f);
    band.gain = clampFinite (band.gain, -60.0f, 24.0f, 0.0f);
    band.q = clampFinite (band.q, 0.2f, 10.0f, 1.0f);
    band.type = std::clamp (band.type, 0, 5);
    band.slope = std::clamp (band.slope, 0, 2);
    band.reserved = std::clamp (band.reserved, 0, 4);
    return band;
}
} // namespace QuorvelEq

namespace QuorvelTransient
{
Params clamp (Params p)
{
    const Params defaults;
    p.crossover[0] = clampFinite (p.crossover[0], 40.0f, 8000.0f, defaults.crossover[0]);
    // Asking for 5000, 1000 and 1000 Hz gives 5000, 6250 and 7812.5. The lower limits reach at
    // most 10000 and 15000 Hz, below the upper ones, as std::clamp requires.
    p.crossover[1] = clampFinite (p.crossover[1], 1.25f * p.crossover[0], 12000.0f, defaults.crossover[1]);
    p.crossover[2] = clampFinite (p.crossover[2], 1.25f * p.crossover[1], 18000.0f, defaults.crossover[2]);
    for (int b = 0; b < 4; ++b)
    {
        p.attack[b] = clampFinite (p.attack[b], -1.0f, 1.0f, 0.0f);
        p.sustain[b] = clampFinite (p.sustain[b], -1.0f, 1.0f, 0.0f);
    }
    p.sensitivity = clampFinite (p.sensitivity, 0.0f, 1.0f, defaults.sensitivity);
    p.length = clampFinite (p.length, 2.0f, 60.0f, defaults.length);
    p.mix = clampFinite (p.mix, 0.0f, 1.0f, defaults.mix);
    p.output = clampFinite (p.output, -12.0f, 12.0f, defaults.output);
    p.shape = clampFinite (p.shape, 0.0f, 1.0f, defaults.shape);
    p.ceiling = clampFinite (p.ceiling, -12.0f, 0.0f, defaults.ceiling);
    return p;
}
} // namespace QuorvelTransient

namespace QuorvelPump
{
Params clamp (Params p)
{
    // A depth that is not finite becomes 0, which `runs` treats as off.
    p.depth = clampFinite (p.depth, 0.0f, 0.95f, 0.0f);
    p.release = clampFinite (p.release, 0.1f, 1.0f, 0.5f);
    p.shape = std::clamp (p.shape, 0, 7);
    p.source = std::clamp (p.source, -1, 9);
    return p;
}
} // namespace QuorvelPump
