/*
 * Paints a pill with an animated folder and a caption, and repaints itself from its own timer. The
 * folder is layered from back to front: pill, folder back and caption come from a stored picture,
 * and the sheet, the flap and the magnifier are drawn over it in that order on each paint. One
 * `lift` value, computed from the clock and the hover state, drives both sheet and flap, so they
 * open and close together.
 */
#include "editor/widgets/FolderButton.h"

#include "editor/EditorClock.h"
#include "editor/widgets/CaptionFit.h"
#include "editor/widgets/OnScreen.h"
#include "editor/widgets/PillBody.h"

#include <algorithm>
#include <cmath>

QuorvelFolderButton::QuorvelFolderButton (const juce::String& text) : QuorvelHotspot (text)
{
    startTimerHz (tickHz);
}

QuorvelFolderButton::~QuorvelFolderButton()
{
    // The callback uses this button, so the timer stops before anything is torn down.
    stopTimer();
}

void QuorvelFolderButton::timerCallback()
{
    if (frame.due (tickHz) && quorvelShowing (*this))
        repaint();
}

void QuorvelFolderButton::paintButton (juce::Graphics& g, bool highlighted, bool pressed)
{
    frame.painted (g, getLocalBounds());
    const double t = QuorvelEditorClock::nowSeconds();
    const auto outer = getLocalBounds().toFloat();
    const auto body = quorvelPillBodyArea (outer, pressed);
    const float bx = body.getX(), by = body.getY(), bw = body.getWidth(), bh = body.getHeight();

    // The folder's square is 0.64 of the body's height: a body of 50 gives S = 32, set 15 in from
    // the left and centred vertically.
    const float S = 0.64f * bh;
    const float fx = bx + 0.3f * bh, fy = by + 0.5f * bh - 0.5f * S;
    const juce::Colour ink (quorvelInk);
    // At rest the lift swings between 0 and 0.9 about every 2.6 s. Hovering adds 0.3, and the
    // limit at 1 then holds the folder fully open for part of each cycle.
    const float lift = juce::jlimit (0.0f, 1.0f, 0.45f + 0.45f * (float) std::sin (2.4 * t) + (highlighted ? 0.3f : 0.0f));
    // Maps folder coordinates, where 0 to 1 spans the square, to pixels.
    auto at = [&] (float x, float y) { return juce::Point<float> (fx + x * S, fy + y * S); };
    auto closedPath = [] (std::initializer_list<juce::Point<float>> corners)
    {
        juce::Path path;
        // The first corner is read without a check, so the list must not be empty.
        path.startNewSubPath (*corners.begin());
        for (auto it = corners.begin() + 1; it != corners.end(); ++it)
            path.lineTo (*it);
        path.closeSubPath();
        return path.createPathWithRoundedCorners (2.0f);
    };

    // The pill, the folder's back and the caption stay still while the sheet,
    // the flap and the magnifier move: drawn once per look, blitted on each tick.
    const float k = QuorvelCaption::designScale (*this); // the font limits are design pixels
    // The caption and colours are constants here, so the mouse state and the scale are enough for
    // a key.
    const auto look = juce::String ((int) highlighted) + juce::String ((int) pressed) + "|" + juce::String (k);
    still.paint (g, getLocalBounds(), look,
                 [&] (juce::Graphics& gs)
                 {
                     quorvelDrawPillBody (gs, outer, juce::Colour (0xFFF5A828), highlighted, pressed);
                     const auto back = closedPath ({ at (0.0f, 0.22f), at (0.0f, 0.95f), at (1.0f, 0.95f),
                                                     at (1.0f, 0.3f), at (0.5f, 0.3f), at (0.42f, 0.14f),
                                                     at (0.06f, 0.14f) });
                     gs.setColour (juce::Colour (0xFFB5701A));
                     gs.fillPath (back);
                     gs.setColour (ink);
                     gs.strokePath (back, juce::PathStrokeType (1.5f));

                     // With a body of 50 the caption starts 62 px from the body's left edge: 15 of
                     // margin, 32 of folder and 15 of gap.
                     const float captionX = fx + S + 0.3f * bh;
                     gs.setColour (ink);
                     const juce::Rectangle<float> captionArea (captionX, by,
                                                               std::max (bx + bw - 4.0f - captionX, 0.0f), bh);
                     const juce::Font captionFont (juce::jlimit (9.0f * k, 14.0f * k, 0.3f * bh), juce::Font::bold);
                     QuorvelCaption::note (*this, QuorvelCaption::draw (gs, "BROWSER", captionArea.toNearestInt(),
                                                                        captionFont, juce::Justification::centredLeft,
                                                                        0.7f));
                 });

    // The sheet rises by up to 0.2 S, which takes its lower edge from 0.85 to 0.65 of the square.
    // That stays below the flap's top edge, so the flap drawn next hides the end.
    const juce::Rectangle<float> sheet (fx + 0.16f * S, fy + 0.3f * S - 0.2f * S * lift, 0.62f * S, 0.55f * S);
    g.setColour (juce::Colour (0xFFFFF4D8));
    g.fillRoundedRectangle (sheet, 1.5f);
    g.setColour (ink);
    g.drawRoundedRectangle (sheet, 1.5f, 1.2f);

    // The bottom corners are fixed while the top edge moves up and outwards, more on the right
    // than on the left, so the flap seems to tip open.
    const auto flap = closedPath ({ at (0.0f, 0.95f), at (0.08f * lift, 0.5f - 0.05f * lift),
                                    at (1.0f + 0.1f * lift, 0.5f - 0.12f * lift), at (1.0f, 0.95f) });
    g.setColour (juce::Colour (0xFFFFD25A));
    g.fillPath (flap);
    g.setColour (ink);
    g.strokePath (flap, juce::PathStrokeType (1.5f));

    // Magnifier, wandering a little about the folder's lower right corner.
    const float R = 0.2f * S;
    // The two axes run at different speeds, so the glass wanders and does not trace a plain loop.
    // With S = 32 it strays at most 1.28 px sideways and 0.96 px up or down.
    const juce::Point<float> centre (fx + 0.8f * S + 0.04f * S * (float) std::sin (1.9 * t),
                                     fy + 0.74f * S + 0.03f * S * (float) std::cos (2.3 * t));
    g.setColour (juce::Colour (0xFFFFF4D8));
    g.fillEllipse (juce::Rectangle<float> (2.0f * R, 2.0f * R).withCentre (centre));
    g.setColour (ink);
    // On a 45 degree diagonal, 0.707 R on each axis is a point on the rim and 1.4847 R lies 2.1 R
    // from the centre. The rim is drawn afterwards and covers the joint.
    g.drawLine ({ centre + juce::Point<float> (0.707f * R, 0.707f * R),
                  centre + juce::Point<float> (1.4847f * R, 1.4847f * R) },
                std::max (0.55f * R, 2.0f));
    g.drawEllipse (juce::Rectangle<float> (2.0f * R, 2.0f * R).withCentre (centre), std::max (0.36f * R, 1.5f));
    g.setColour (juce::Colour (0xFFFF7A1A).withAlpha (0.9f));
    g.fillEllipse (juce::Rectangle<float> (0.9f * R, 0.9f * R).withCentre (centre));
}
