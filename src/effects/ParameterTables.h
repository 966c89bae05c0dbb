#pragma once

// The effect parameter tables: the single description of every effect value.
// The processor clamps and resets through them, the stereo host parameters are
// built from the stereo table, and the effect panel builds its knobs from them.
// Constant data; any thread.

#include "effects/EffectRecords.h"

namespace QuorvelFx
{
/** One table row. */
struct ParamSpec
{
    const char* name;
    float min, max, def;
    float skewCentre;     // value at the middle of a control's travel; 0 = linear
    const char* unit;     // suffix as displayed, with its leading blank where it has one
    const char* choices;  // labels joined by "|", or nullptr
    int decimals;
};

/** Row count of an effect's table: {5, 8, 5, 7, 7, 8}; the index is clamped to 0..5. */
int paramCount (int effect) noexcept;

/** Row `row` of effect `effect`'s table; both indexes are clamped to their ranges. */
const ParamSpec& spec (int effect, int row) noexcept;

/** "SATURATOR", "COMPRESSOR", "FILTER", "DELAY", "REVERB" or "STEREO". */
const char* effectName (int effect) noexcept;

/** The effect's default record: every row at its default, the rest 0, off. */
Params defaults (int effect) noexcept;

/** A record with every value inside its row's range (NaN and infinities take the
    row default first) and every value past the row count 0. The effect index is
    clamped to 0..5 and selects the table; `on` is copied. */
Params clamp (int effect, Params record) noexcept;

/** The stereo table's keys, by row, as the host parameter IDs and the state use them. */
const char* stereoKey (int row) noexcept;
} // namespace QuorvelFx
