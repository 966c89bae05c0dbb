#pragma once

// The arithmetic of the selected row's waveform strip, shared by its drawing,
// its gestures and its commands: where a loop fraction lies on a strip that is
// zoomed (1 to 8 times) and scrolled, which handle lies under the pointer, what
// one wheel step does, how dense the grid is and where the magnet snaps.
//
// Plain functions of the canvas scale, the view state and the bar count; x and
// y are editor pixels measured from the canvas origin. Loop positions are
// fractions 0..1 of the lane's whole buffer. Any thread.

namespace QuorvelWaveGeometry
{
/** The strip's place on the design canvas: row r's strip starts at y = 149 + 56 r. */
constexpr double stripX = 362.0, stripWidth = 824.0, stripHeight = 48.0;
constexpr double stripTop (int row) noexcept { return 149.0 + 56.0 * row; }

/** The handle under the pointer. */
enum WaveHitZone : int { none = 0, fadeInDot, fadeOutDot, trimStartEdge, trimEndEdge, repeatBar };

/** Zoom as the strip applies it: below 1 counts as 1, above 8 as 8. */
double effectiveZoom (double zoom) noexcept;
/** Width of the visible window as a loop fraction. */
double visibleWidth (double zoom) noexcept;
/** Left edge of the visible window: the centre minus half the width, kept in 0..1 - width. */
double visibleStart (double zoom, double centre) noexcept;

/** The loop fraction at editor x (from the canvas origin), limited to 0..1. */
double fractionAtX (double x, double scale, double zoom, double centre) noexcept;
/** The editor x (from the canvas origin) of a loop fraction. */
double xForFraction (double fraction, double scale, double zoom, double centre) noexcept;

/** Editor pixels per beat of a strip showing `bars` bars (at least 1) at this zoom. */
double pixelsPerBeat (double scale, double zoom, int bars) noexcept;
/** Grid lines per beat: a fixed grid id 1, 2, 4 or 8, or, for any other id, the
    automatic density that grows as the beats widen. */
int gridPerBeat (int gridId, double pxPerBeat) noexcept;

/** A magnet snap: the fraction after the snap, and the grid line taken (-1: none). */
struct Snap
{
    double value = 0.0;
    double line = -1.0;
};
/** Snaps f to the nearest of `lines` grid lines over the loop when it lies within
    min(10, half a line spacing) pixels of it; `loopPixels` is the loop's width on
    screen at the current zoom. With snapping off, f is returned as it is. */
Snap snapToGrid (double f, int lines, double loopPixels, bool snapOn) noexcept;

/** The state the hit test reads, all for the selected row. */
struct HitInput
{
    double scale = 1.0, zoom = 1.0, centre = 0.5;
    int row = 0;
    int frames = 0;
    double trimStart = 0.0, trimEnd = 1.0;
    double fadeIn = 0.0, fadeOut = 0.0;
    bool repeat = false;
};
WaveHitZone hitTest (const HitInput& in, double x, double y) noexcept;

/** One wheel step over the strip: a pan when the gesture is mostly horizontal or
    Shift is held, otherwise a zoom about the pointer at strip position u (0..1). */
struct WheelResult
{
    double zoom = 1.0, centre = 0.5;
    bool zoomed = false;
};
WheelResult wheelStep (double zoom, double centre, double u, double dx, double dy, bool shift,
                       bool reversed) noexcept;
} // namespace QuorvelWaveGeometry
