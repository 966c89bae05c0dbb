/*
 * Draws a slider's value as a knob in one of three looks and adapts its dragging. Each look turns
 * the value's proportion into an angle clockwise from 12 o'clock and sizes its parts from the
 * shorter side, so the knob stays round in an oblong component. A press settles whether the drag
 * is fine, and snapping follows that choice until the next press.
 */
#include "editor/widgets/Dial.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr float pi = juce::MathConstants<float>::pi;
constexpr float printedSweep = 2.4958208f; // half the printed knob's sweep, radians (143 degrees)

/** The point at `radius` from `centre` along `angle` (radians clockwise from 12 o'clock). */
juce::Point<float> along (juce::Point<float> centre, float radius, float angle)
{
    // The y axis points down, so the cosine is subtracted: angle 0 is straight up and pi / 2 is to
    // the right.
    return { centre.x + radius * std::sin (angle), centre.y - radius * std::cos (angle) };
}

void strokeArc (juce::Graphics& g, juce::Point<float> centre, float radius, float from, float to, float width,
                juce::Colour colour)
{
    juce::Path arc;
    arc.addCentredArc (centre.x, centre.y, radius, radius, 0.0f, from, to, true);
    g.setColour (colour);
    // Butt ends stop the band exactly at its angles; rounded ones would overshoot the value.
    g.strokePath (arc, juce::PathStrokeType (width, juce::PathStrokeType::curved, juce::PathStrokeType::butt));
}
} // namespace

QuorvelDial::~QuorvelDial() = default;

void QuorvelDial::mouseDown (const juce::MouseEvent& e)
{
    // Set before the base class handles the press, so the drag starts with the right sensitivity.
    // Shift pressed or released later in the drag changes nothing.
    fineDrag = e.mods.isShiftDown();
    // Sensitivity is the drag distance for the full range, so 200 pixels become 800 in a fine
    // drag. Zero or less leaves the slider's own setting alone.
    if (dragSensitivity > 0)
        setMouseDragSensitivity (fineDrag ? 4 * dragSensitivity : dragSensitivity);
    juce::Slider::mouseDown (e);
}

double QuorvelDial::snapValue (double attemptedValue, DragMode dragMode)
{
    // Values strictly nearer than `snapWidth` jump to the centre: with centre 0 and width 0.5, 0.4
    // becomes 0 but 0.5 stays. A fine drag skips this, so values close to the centre can still be
    // reached.
    if (snapWidth > 0.0 && ! fineDrag && std::abs (attemptedValue - snapCentre) < snapWidth)
        return snapCentre;
    return juce::Slider::snapValue (attemptedValue, dragMode);
}

bool QuorvelDial::hitTest (int x, int y)
{
    if (! printed)
        return juce::Slider::hitTest (x, y);
    // Only a circle takes the mouse, so the corners stay free. In a 100 pixel square its radius is
    // 42, just beyond the value arc's outer edge at 36 + 5.7 = 41.7.
    const auto centre = getLocalBounds().toFloat().getCentre();
    const float radius = 0.42f * (float) std::min (getWidth(), getHeight());
    return centre.getDistanceFrom ({ (float) x, (float) y }) <= radius;
}

float QuorvelDial::proportion()
{
    // Goes through the slider's own mapping, so a skewed range is followed; the clamp keeps the
    // pointer within its sweep.
    return (float) juce::jlimit (0.0, 1.0, valueToProportionOfLength (getValue()));
}

void QuorvelDial::paint (juce::Graphics& g)
{
    if (printed)
    {
        paintPrintedKnob (g);
        return;
    }
    if (fullKnob)
    {
        paintFullKnob (g);
        return;
    }

    const auto centre = getLocalBounds().toFloat().getCentre();
    const float R = 0.43f * (float) std::min (getWidth(), getHeight());
    // Proportions 0, 0.5 and 1 give -135, 0 and 135 degrees.
    const float angle = 1.5f * pi * proportion() - 0.75f * pi;
    g.setColour (juce::Colours::white.withAlpha (0.95f));
    g.drawLine ({ along (centre, 0.78f * R, angle), along (centre, 1.02f * R, angle) }, 2.0f);
}

void QuorvelDial::paintPrintedKnob (juce::Graphics& g)
{
    const auto centre = getLocalBounds().toFloat().getCentre();
    const float k = (float) std::min (getWidth(), getHeight()) / 100.0f;
    // This angle is also the picture's key. Besides the bounds, the drawing below depends on
    // nothing else; another varying input would have to join the key.
    const float angle = 2.0f * printedSweep * proportion() - printedSweep;

    // Repainted with the meters beside it many times a second, it changes only
    // with its value: a picture per value.
    printedPicture.paint (g, getLocalBounds(), juce::String (angle, 7),
                          [&] (juce::Graphics& gp)
                          {
                              // Leaves out the arc for about the lowest 0.2% of the range, where
                              // it would be a mere sliver.
                              if (angle + printedSweep > 0.01f)
                              {
                                  strokeArc (gp, centre, 36.0f * k, -printedSweep, angle, 11.4f * k,
                                             juce::Colour (0xFFF521B7));
                                  strokeArc (gp, centre, 35.0f * k, -printedSweep, angle, 5.2f * k,
                                             juce::Colour (0xE6FDF4FB));
                              }
                              gp.setColour (juce::Colour (0xFFF2EEE6));
                              gp.drawLine ({ along (centre, 6.5f * k, angle), along (centre, 23.5f * k, angle) },
                                           2.8f * k);
                          });
}

void QuorvelDial::paintFullKnob (juce::Graphics& g)
{
    const auto c = getLocalBounds().toFloat().getCentre();
    const float k = (float) std::min (getWidth(), getHeight()) / 37.0f;
    if (k <= 0.0f)
        return;
    const float angle = 1.5f * pi * proportion() - 0.75f * pi;

    g.setColour (juce::Colour (0xFF0A070C));
    g.fillEllipse (juce::Rectangle<float> (38.4f * k, 38.4f * k).withCentre (c));

    strokeArc (g, c, 14.6f * k, -0.75f * pi, 0.75f * pi, 5.2f * k, accent.withAlpha (0.2f));

    // A bipolar arc grows from 12 o'clock to either side: proportion 0.25 gives -67.5 degrees, so
    // it spans -67.5 to 0. Otherwise it grows from the lower left end.
    const float start = bipolar ? 0.0f : -0.75f * pi;
    const float a0 = std::min (angle, start), a1 = std::max (angle, start);
    if (a1 - a0 > 0.01f)
    {
        // The faint, wider stroke goes first, leaving a glow of 1.5 * k on each side of the solid
        // one.
        strokeArc (g, c, 14.6f * k, a0, a1, 5.2f * k + 3.0f * k, accent.withAlpha (0.28f));
        strokeArc (g, c, 14.6f * k, a0, a1, 5.2f * k, accent);
    }

    g.setGradientFill (juce::ColourGradient (juce::Colour (0xFF2A2B30), c.x - 5.0f * k, c.y - 7.0f * k,
                                             juce::Colour (0xFF101114), c.x + 6.0f * k, c.y + 8.0f * k, false));
    g.fillEllipse (juce::Rectangle<float> (21.2f * k, 21.2f * k).withCentre (c));

    g.setColour (juce::Colours::white.withAlpha (0.95f));
    g.drawLine ({ along (c, 3.5f * k, angle), along (c, 9.4f * k, angle) }, 2.2f * k);

    if (bipolar)
    {
        // Painted last because the centre mark, 19.5 to 16.1 * k above the centre, overlaps the
        // arc, whose outer edge is at 17.2 * k.
        g.setColour (accent.withAlpha (0.9f));
        g.fillRect (c.x - 0.8f * k, c.y - 19.5f * k, 1.6f * k, 3.4f * k);
    }
}
