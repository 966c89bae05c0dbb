/*
 * Converts between editor pixels and loop fractions, and works out hits, snaps and wheel steps
 * from the same window. Zoom first passes through the 1 to 8 limit, the window's width and left
 * edge follow from it, and the conversions, the hit test and the wheel step build on those. No
 * state is kept here: the caller passes the view in and stores what comes back.
 */
#include "editor/WaveformGeometry.h"

#include <algorithm>
#include <cmath>

namespace QuorvelWaveGeometry
{
namespace
{
double clamp01 (double v) noexcept
{
    // NaN would pass through std::clamp, and infinities also become 0 here, not the nearer end.
    return std::isfinite (v) ? std::clamp (v, 0.0, 1.0) : 0.0;
}
} // namespace

double effectiveZoom (double zoom) noexcept
{
    if (! std::isfinite (zoom) || zoom < 1.0)
        return 1.0;
    return std::min (zoom, 8.0);
}

double visibleWidth (double zoom) noexcept
{
    return 1.0 / effectiveZoom (zoom);
}

double visibleStart (double zoom, double centre) noexcept
{
    const double w = visibleWidth (zoom);
    const double left = (std::isfinite (centre) ? centre : 0.5) - w * 0.5;
    // The width never exceeds 1, so the upper limit is never negative. At zoom 4 and centre 0.95
    // the width is 0.25 and left 0.825 is held at 0.75.
    return left < 0.0 ? 0.0 : std::min (left, 1.0 - w);
}

double fractionAtX (double x, double scale, double zoom, double centre) noexcept
{
    const double w = visibleWidth (zoom);
    return clamp01 (visibleStart (zoom, centre) + w * (x / scale - stripX) / stripWidth);
}

double xForFraction (double fraction, double scale, double zoom, double centre) noexcept
{
    // Not limited: a fraction outside the window lands beside the strip, so hitTest can measure
    // distances to handles scrolled out of view.
    return scale * (stripX + stripWidth * (fraction - visibleStart (zoom, centre)) / visibleWidth (zoom));
}

double pixelsPerBeat (double scale, double zoom, int bars) noexcept
{
    return scale * stripWidth * effectiveZoom (zoom) / (4.0 * std::max (1, bars));
}

int gridPerBeat (int gridId, double px) noexcept
{
    if (gridId == 1 || gridId == 2 || gridId == 4 || gridId == 8)
        return gridId;
    // Each threshold is 7 pixels times its density, so automatic lines from 2 per beat up stay at
    // least 7 pixels apart.
    if (px >= 224.0)
        return 32;
    if (px >= 112.0)
        return 16;
    if (px >= 56.0)
        return 8;
    if (px >= 28.0)
        return 4;
    if (px >= 14.0)
        return 2;
    return 1;
}

Snap snapToGrid (double f, int lines, double loopPixels, bool snapOn) noexcept
{
    Snap out { f, -1.0 };
    if (! snapOn || lines < 1 || ! std::isfinite (f))
        return out;
    const double n = (double) lines;
    const double q = clamp01 (std::round (n * f) / n); // std::round: halves away from zero
    const double distance = std::abs (f - q) * loopPixels;
    // With 824 pixels and 16 lines the reach is 10; with 64 lines it is 6.4, half a spacing.
    const double reach = std::min (10.0, loopPixels / n * 0.5);
    if (distance > reach)
        return out;
    return { q, q };
}

WaveHitZone hitTest (const HitInput& in, double px, double py) noexcept
{
    if (in.frames < 1)
        return none;
    const double s = in.scale;
    const double top = stripTop (std::clamp (in.row, 0, 8));
    // The x limits are the strip's sides plus 10 units, wider than the longest edge reach of 9.
    if (py < (top - 1.0) * s || py > (top + stripHeight) * s + 2.0 || px < 352.0 * s || px > 1196.0 * s)
        return none;

    const double ts = in.trimStart, te = in.trimEnd;
    const double len = std::max (te - ts, 0.001);
    const auto xOf = [&in] (double f) { return xForFraction (f, in.scale, in.zoom, in.centre); };

    // Fade dots come before the edges, because a zero fade puts its dot at the trim edge's x.
    if (in.fadeIn > 0.0005 || in.fadeOut > 0.0005 || in.repeat)
    {
        const double dotY = (top + 6.0) * s;
        const double dIn = std::hypot (px - xOf (ts + in.fadeIn * len), py - dotY);
        const double dOut = std::hypot (px - xOf (te - in.fadeOut * len), py - dotY);
        if (dIn <= 8.0 * s || dOut <= 8.0 * s)
            return dIn <= dOut ? fadeInDot : fadeOutDot;
    }

    const double k = in.repeat ? 9.0 : 6.0;
    const double startReach = (ts > 0.0005 ? 9.0 : k) * s;
    const double endReach = (te < 0.9995 ? 9.0 : k) * s;
    const double xs = xOf (ts), xe = xOf (te);
    const double dS = std::abs (px - xs), dE = std::abs (px - xe);
    // On equal distances the start edge wins.
    if (dS <= startReach)
        return (dE < dS && dE <= endReach) ? trimEndEdge : trimStartEdge;
    if (dE <= endReach)
        return trimEndEdge;

    if (in.repeat && px > xs && px < xe && py >= (top + 1.0) * s && py <= (top + 12.0) * s)
        return repeatBar;
    return none;
}

WheelResult wheelStep (double zoom, double centre, double u, double dx, double dy, bool shift,
                       bool reversed) noexcept
{
    const double zc = effectiveZoom (zoom);
    const double w = 1.0 / zc;
    if (! std::isfinite (dx))
        dx = 0.0;
    if (! std::isfinite (dy))
        dy = 0.0;
    if (std::abs (dx) > std::abs (dy) || shift)
    {
        const double d = std::abs (dx) > std::abs (dy) ? dx : -dy;
        const double lo = w * 0.5, hi = 1.0 - w * 0.5;
        // The step scales with the window's width, so a pan moves the picture equally far at every
        // zoom.
        return { zoom, std::clamp (centre + 0.6 * d * w, lo, hi), false };
    }

    u = clamp01 (u);
    const double anchor = visibleStart (zoom, centre) + u * w;
    const double g = std::clamp (4.0 * dy * (reversed ? -1.0 : 1.0), -3.0, 3.0);
    const double newZoom = std::clamp (zc * std::pow (1.35, g), 1.0, 8.0);
    const double w2 = 1.0 / newZoom;
    // Keeps the fraction under the pointer in place: from zoom 1 with u 0.25 and dy 0.25, zoom
    // becomes 1.35 and left 0.065. The limits below take precedence near the loop's ends.
    double left = anchor - u * w2;
    left = left < 0.0 ? 0.0 : std::min (left, 1.0 - w2);
    return { newZoom, left + w2 * 0.5, true };
}
} // namespace QuorvelWaveGeometry
