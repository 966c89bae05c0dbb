#pragma once

namespace QuorvelTempo
{
/** One point of a loop's time map: source time src x source length lands at
    output time dst x output length. Both are fractions 0..1 of the loop. An
    anchor list is in source order. */
struct WarpAnchor
{
    double dst = 0.0;
    double src = 0.0;
};
} // namespace QuorvelTempo
