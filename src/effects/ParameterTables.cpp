/*
 * Holds the range, default and display text of each effect value, and the lookups that read them.
 * A row's position is also the index of its value in `Params::v`, so the stages and the tables
 * depend on the same row order. Indexes are clamped before each lookup, so a wrong one yields a
 * neighbouring entry rather than a read past the end. Nothing here changes after start-up.
 */
#include "effects/ParameterTables.h"

#include <algorithm>
#include <cmath>

namespace QuorvelFx
{
namespace
{
// In a row with choices, the value is the label's position, so the maximum is the label count less
// one: four labels here, 0 to 3.
const ParamSpec sat[] = {
    { "TYPE", 0, 3, 0, 0, "", "TUBE|TAPE|DIODE|FOLD", 0 },
    { "DRIVE", 0, 30, 6, 0, " dB", nullptr, 1 },
    { "TONE", -100, 100, 0, 0, " %", nullptr, 0 },
    { "MIX", 0, 100, 100, 0, " %", nullptr, 0 },
    { "OUTPUT", -18, 12, 0, 0, " dB", nullptr, 1 },
};

const ParamSpec comp[] = {
    { "THRESH", -60, 0, -18, 0, " dB", nullptr, 1 },
    { "RATIO", 1, 20, 3, 4, ":1", nullptr, 1 },
    { "ATTACK", 0.1f, 100, 10, 8, " ms", nullptr, 1 },
    { "RELEASE", 10, 1000, 120, 150, " ms", nullptr, 0 },
    { "KNEE", 0, 24, 6, 0, " dB", nullptr, 1 },
    { "MAKEUP", 0, 24, 0, 0, " dB", nullptr, 1 },
    { "MIX", 0, 100, 100, 0, " %", nullptr, 0 },
    { "SC HPF", 20, 400, 60, 100, " Hz", nullptr, 0 },
};

// The filter reads these rows by number, and its mode enum follows the TYPE labels; a new or moved
// label needs the same change there.
const ParamSpec filt[] = {
    { "TYPE", 0, 5, 1, 0, "", "LP 12|LP 24|HP 12|HP 24|BAND|NOTCH", 0 },
    { "CUTOFF", 20, 20000, 8000, 1000, " Hz", nullptr, 0 },
    { "RESO", 0, 100, 20, 0, " %", nullptr, 0 },
    { "DRIVE", 0, 18, 0, 0, " dB", nullptr, 1 },
    { "MIX", 0, 100, 100, 0, " %", nullptr, 0 },
};

const ParamSpec dly[] = {
    { "SYNC", 0, 6, 2, 0, "", "FREE|1/16|1/8|1/8 DOT|1/4|1/4 DOT|1/2", 0 },
    { "TIME", 1, 2000, 375, 300, " ms", nullptr, 0 },
    { "FEEDBACK", 0, 95, 40, 0, " %", nullptr, 0 },
    { "PING-PONG", 0, 1, 0, 0, "", "OFF|ON", 0 },
    { "LOW CUT", 20, 2000, 100, 300, " Hz", nullptr, 0 },
    { "HIGH CUT", 500, 20000, 8000, 3000, " Hz", nullptr, 0 },
    { "MIX", 0, 100, 25, 0, " %", nullptr, 0 },
};

// Row 1 sets the reverb's tail in `LaneFx`: the maximum of 10 s gives 13.3 s.
const ParamSpec rev[] = {
    { "SIZE", 10, 100, 50, 0, " %", nullptr, 0 },
    { "DECAY", 0.2f, 10, 2, 2, " s", nullptr, 1 },
    { "PRE-DLY", 0, 200, 15, 0, " ms", nullptr, 0 },
    { "DAMP", 1000, 16000, 7000, 5000, " Hz", nullptr, 0 },
    { "LOW CUT", 20, 600, 120, 0, " Hz", nullptr, 0 },
    { "WIDTH", 0, 100, 100, 0, " %", nullptr, 0 },
    { "MIX", 0, 100, 20, 0, " %", nullptr, 0 },
};

const ParamSpec ster[] = {
    { "CHARACTER", 0, 4, 0, 0, "", "SMOOTH|LEAD|DRUMS|BASS|VOCAL", 0 },
    { "WIDTH", 0, 200, 100, 0, " %", nullptr, 0 },
    { "MAGIC", 0, 100, 100, 0, " %", nullptr, 0 },
    { "BASS HZ", 20, 500, 120, 150, " Hz", nullptr, 0 },
    { "MIX", 0, 100, 100, 0, " %", nullptr, 0 },
    { "AUTO FIX", 0, 100, 100, 0, " %", nullptr, 0 },
    { "OPEN", 0, 100, 70, 0, " %", nullptr, 0 },
    { "BASS MONO", 0, 1, 0, 0, "", "OFF|ON", 0 },
};

// This array, `counts` and `names` share one effect order. Each count must equal its table's
// length, because the loops and the row clamp rely on it to stay inside the table.
const ParamSpec* const tables[effectCount] = { sat, comp, filt, dly, rev, ster };
const int counts[effectCount] = { 5, 8, 5, 7, 7, 8 };
const char* const names[effectCount] = { "SATURATOR", "COMPRESSOR", "FILTER", "DELAY", "REVERB", "STEREO" };
// Parallel to the rows of `ster`: "fix" belongs to AUTO FIX and "bassOn" to BASS MONO. Reordering
// one without the other would attach values to the wrong keys.
const char* const stereoKeys[8] = { "char", "width", "magic", "bassHz", "mix", "fix", "open", "bassOn" };

int effectIndex (int effect) noexcept { return std::clamp (effect, 0, effectCount - 1); }
} // namespace

int paramCount (int effect) noexcept { return counts[effectIndex (effect)]; }

// The reference points into constant static data, so callers may keep it.
const ParamSpec& spec (int effect, int row) noexcept
{
    const int e = effectIndex (effect);
    return tables[e][std::clamp (row, 0, counts[e] - 1)];
}

const char* effectName (int effect) noexcept { return names[effectIndex (effect)]; }

const char* stereoKey (int row) noexcept { return stereoKeys[std::clamp (row, 0, 7)]; }

Params defaults (int effect) noexcept
{
    const int e = effectIndex (effect);
    Params p;
    for (int i = 0; i < counts[e]; ++i)
        p.v[i] = tables[e][i].def;
    return p;
}

// Choice values are limited but not rounded: a filter TYPE of 1.6 stays 1.6 here, and the filter
// itself rounds it to 2.
Params clamp (int effect, Params record) noexcept
{
    const int e = effectIndex (effect);
    Params out;
    out.on = record.on;
    for (int i = 0; i < 8; ++i)
    {
        if (i >= counts[e])
        {
            out.v[i] = 0.0f;
            continue;
        }
        const ParamSpec& row = tables[e][i];
        // Needed before the clamp, as NaN fails both comparisons and would pass through. For
        // CUTOFF, NaN or infinity becomes 8000, while 30000 becomes 20000.
        const float value = std::isfinite (record.v[i]) ? record.v[i] : row.def;
        out.v[i] = std::clamp (value, row.min, row.max);
    }
    return out;
}
} // namespace QuorvelFx
