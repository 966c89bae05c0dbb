// The selected strip's arithmetic: wheel zoom about the pointer, the magnet,
// the hit test and the grid density, as tables of cases at the design size.

#include "editor/WaveformGeometry.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

namespace geo = QuorvelWaveGeometry;

// Each case starts from the whole loop, zoom 1 and centre 0.5. A wheel delta dy multiplies the
// zoom by 1.35^(4 dy), so 0.25 gives 1.35 and 0.75 gives 1.35^3 = 2.46.
TEST (WaveformGeometry, WheelZoomKeepsTheFractionUnderThePointer)
{
    struct Case
    {
        double dy;
        const char* label;
        double centre; // -1: not checked
    };
    const Case cases[] = {
        { 0.25, "ZOOM 1.35x", 0.435185 },
        { 0.75, "ZOOM 2.46x", -1.0 },
        { 50.0 / 256.0, "ZOOM 1.26x", -1.0 }, // one notch of an X11 wheel
        { 100.0, "ZOOM 2.46x", -1.0 },        // one step zooms by at most 1.35^3
        { -0.25, "ZOOM 1.00x", 0.5 },         // never below 1
    };
    // The strip starts at x 362 and is 824 px wide, so the pointer at 568 is 206 / 824 = 0.25 of
    // the way across.
    const double u = (568.0 - 362.0) / 824.0;
    for (const auto& c : cases)
    {
        const auto step = geo::wheelStep (1.0, 0.5, u, 0.0, c.dy, false, false);
        EXPECT_TRUE (step.zoomed);
        EXPECT_EQ ("ZOOM " + juce::String (step.zoom, 2) + "x", juce::String (c.label)) << c.dy;
        if (c.centre >= 0.0)
            EXPECT_NEAR (step.centre, c.centre, 1e-6) << c.dy;
        // Reads the fraction back from the new view. At 1.35x the window starts at 0.435185 - 0.5
        // / 1.35 = 0.0648, and adding 0.25 / 1.35 gives 0.25 again.
        if (c.dy > 0.0 && step.zoom < 8.0)
            EXPECT_NEAR (geo::fractionAtX (568.0, 1.0, step.zoom, step.centre), 0.25, 1e-9) << c.dy;
    }
    EXPECT_DOUBLE_EQ (geo::wheelStep (7.0, 0.5, u, 0.0, 1.0, false, false).zoom, 8.0); // never above 8
    // The last flag flips the wheel's direction, so -0.25 zooms in by the same 1.35 that 0.25
    // gives without it.
    const auto reversed = geo::wheelStep (1.0, 0.5, u, 0.0, -0.25, false, true);
    EXPECT_NEAR (reversed.zoom, 1.35, 1e-9);
}

TEST (WaveformGeometry, PanMovesTheWindowAndStaysInsideTheLoop)
{
    const auto shifted = geo::wheelStep (2.0, 0.5, 0.5, 0.0, 0.1, true, false); // Shift turns the wheel into a pan
    EXPECT_FALSE (shifted.zoomed);
    EXPECT_DOUBLE_EQ (shifted.zoom, 2.0);
    // A pan moves the centre by 0.6 of the visible width per unit of delta. At zoom 2 the width is
    // 0.5, so 0.1 moves it by 0.03, to 0.47.
    EXPECT_NEAR (shifted.centre, 0.5 - 0.6 * 0.1 * 0.5, 1e-12);
    // With both deltas present the larger, horizontal one pans, and with the opposite sign: 0.5 +
    // 0.09 = 0.59.
    EXPECT_NEAR (geo::wheelStep (2.0, 0.5, 0.5, 0.3, 0.1, false, false).centre, 0.5 + 0.6 * 0.3 * 0.5, 1e-12);
    // At zoom 1 the window is the whole loop, so even a large pan leaves the centre at 0.5. At
    // zoom 4 it is 0.25 wide, and the centre stops half of that before the end, at 0.875.
    EXPECT_DOUBLE_EQ (geo::wheelStep (1.0, 0.5, 0.5, 5.0, 0.0, false, false).centre, 0.5);
    EXPECT_DOUBLE_EQ (geo::wheelStep (4.0, 0.9, 0.5, 5.0, 0.0, false, false).centre, 1.0 - 0.125);
    // Out-of-range or broken view state behaves as the nearest sane one.
    EXPECT_DOUBLE_EQ (geo::visibleStart (0.5, 0.9), 0.0);
    EXPECT_DOUBLE_EQ (geo::visibleWidth (20.0), 0.125);
    // NaN zoom and centre must not spread into the result; x 2000 lies beyond the strip's right
    // end at 1186, so the fraction is held at 1.
    EXPECT_DOUBLE_EQ (geo::fractionAtX (2000.0, 1.0, std::nan (""), std::nan ("")), 1.0);
}

TEST (WaveformGeometry, MagnetSnapsWithinItsReachOnly)
{
    // A two-bar loop at scale 1 and zoom 1: 103 px per beat, 8 lines per beat, 64 lines.
    const double px = geo::pixelsPerBeat (1.0, 1.0, 2);
    EXPECT_DOUBLE_EQ (px, 103.0);
    // 8 lines per beat over 2 bars of 4 beats make 64. The cases below are worked out for that
    // number, hence the ASSERT.
    const int lines = geo::gridPerBeat (100, px) * 2 * 4;
    ASSERT_EQ (lines, 64);
    struct Case
    {
        double f, snapped, line;
    };
    // 0.3 of 64 lines is 19.2, so the nearest line is 19 / 64 = 0.296875, about 2.6 px away.
    const Case cases[] = {
        { 0.3, 0.296875, 0.296875 },
        { 0.25, 0.25, 0.25 },
        { 0.0, 0.0, 0.0 },
    };
    for (const auto& c : cases)
    {
        const auto snap = geo::snapToGrid (c.f, lines, 824.0, true);
        EXPECT_NEAR (snap.value, c.snapped, 1e-9) << c.f;
        EXPECT_NEAR (snap.line, c.line, 1e-9) << c.f;
    }
    EXPECT_DOUBLE_EQ (geo::snapToGrid (0.3, lines, 824.0, false).value, 0.3);
    // Coarse lines reach at most 10 px: 0.1 lies 20.6 px from the line at 0.125.
    const auto far = geo::snapToGrid (0.1, 8, 824.0, true);
    EXPECT_DOUBLE_EQ (far.value, 0.1);
    // A line of -1 means that nothing was snapped to; 0 could not say so, being the loop's first
    // line.
    EXPECT_DOUBLE_EQ (far.line, -1.0);
    EXPECT_DOUBLE_EQ (geo::snapToGrid (0.12, 8, 824.0, true).value, 0.125);
}

TEST (WaveformGeometry, GridDensityFollowsThePixelsPerBeat)
{
    // The density doubles as soon as the finer lines would be at least 7 px apart: 28 / 4 = 7,
    // while 27.9 / 4 falls short and stays at 2. It stops at 32 however wide a beat gets.
    const std::pair<double, int> table[] = { { 12.9, 1 }, { 14.0, 2 }, { 27.9, 2 }, { 28.0, 4 },  { 56.0, 8 },
                                             { 103.0, 8 }, { 112.0, 16 }, { 224.0, 32 }, { 900.0, 32 } };
    for (const auto& [px, perBeat] : table)
        EXPECT_EQ (geo::gridPerBeat (100, px), perBeat) << px;
    EXPECT_EQ (geo::gridPerBeat (4, 900.0), 4); // a fixed grid ignores the zoom
    // Sixteen bars are 64 beats, and 824 / 64 = 12.875 px; zoom 8 widens that to 103.
    EXPECT_NEAR (geo::pixelsPerBeat (1.0, 1.0, 16), 12.875, 1e-9);
    EXPECT_NEAR (geo::pixelsPerBeat (1.0, 8.0, 16), 103.0, 1e-9);
}

TEST (WaveformGeometry, HitTestFindsTheHandleUnderThePointer)
{
    geo::HitInput fresh;
    fresh.frames = 44100;
    struct Case
    {
        const char* what;
        double x, y;
        double trimStart, trimEnd, fadeIn, fadeOut;
        bool repeat;
        geo::WaveHitZone expected;
    };
    // Edges lie at 362 + 824 f: a start at 0.25 is at 568 and an end at 0.2525 at about 570, so
    // two pixels decide between them. The fade-out dot is measured back from the end, 1186 - 0.2 *
    // 824 = 1021.2.
    const Case cases[] = {
        { "7 px from an untouched start", 369, 185, 0, 1, 0, 0, false, geo::none },
        { "the same with repeat on", 369, 185, 0, 1, 0, 0, true, geo::trimStartEdge },
        { "on the start edge", 362, 185, 0, 1, 0, 0, false, geo::trimStartEdge },
        { "on the end edge", 1186, 185, 0, 1, 0, 0, false, geo::trimEndEdge },
        { "a moved start within 9 px", 570, 185, 0.25, 1, 0, 0, false, geo::trimStartEdge },
        { "overlapping edges, end nearer", 570, 185, 0.25, 0.2525, 0, 0, false, geo::trimEndEdge },
        { "overlapping edges, start nearer", 568, 185, 0.25, 0.2525, 0, 0, false, geo::trimStartEdge },
        { "fade-in dot", 444, 155, 0, 1, 0.1, 0.2, false, geo::fadeInDot },
        { "fade-out dot", 1021, 157, 0, 1, 0.1, 0.2, false, geo::fadeOutDot },
        { "dots at 0 cannot be grabbed", 362, 155, 0, 1, 0, 0, false, geo::trimStartEdge },
        { "repeat bar", 700, 155, 0, 1, 0, 0, true, geo::repeatBar },
        { "above the strip", 700, 140, 0, 1, 0, 0, true, geo::none },
        { "right of the band", 1200, 185, 0, 1, 0, 0, true, geo::none },
    };
    for (const auto& c : cases)
    {
        auto in = fresh;
        in.trimStart = c.trimStart;
        in.trimEnd = c.trimEnd;
        in.fadeIn = c.fadeIn;
        in.fadeOut = c.fadeOut;
        in.repeat = c.repeat;
        EXPECT_EQ (geo::hitTest (in, c.x, c.y), c.expected) << c.what;
    }
    auto empty = fresh;
    empty.frames = 0;
    // The same point hits the start edge in the table; with no frames there is nothing to grab.
    EXPECT_EQ (geo::hitTest (empty, 362, 185), geo::none);
}
