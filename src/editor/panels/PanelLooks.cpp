/*
 * Draws the background, knobs, combo boxes, labels and power switch that the panels share, working
 * out sizes from the bounds given at each paint. PanelBackdrop keeps the output of paintPanel as
 * an image and reuses it while the arguments and the device pixel placement stay equal; the other
 * routines draw afresh every time. Colours that differ between panels come in through the accent
 * argument or the component's own colour ids.
 */
#include "editor/panels/PanelLooks.h"

#include "editor/widgets/CaptionFit.h"
#include "editor/widgets/PictureCaches.h"

#include <algorithm>
#include <cmath>

namespace QuorvelSkin
{
void paintPanel (juce::Graphics& g, juce::Rectangle<float> bounds, float cornerRadius, juce::Colour accent)
{
    const float x = bounds.getX(), y = bounds.getY(), w = bounds.getWidth(), h = bounds.getHeight();
    // A gradient needs two distinct end points, so a panel without height gets the flat top colour
    // instead.
    if (h > 0.0f)
        g.setGradientFill (juce::ColourGradient (juce::Colour (0xff261638), x, y, juce::Colour (0xff160c24), x, y + h, false));
    else
        g.setColour (juce::Colour (0xff261638));
    g.fillRoundedRectangle (bounds, cornerRadius);

    g.setColour (juce::Colour (0xff7846be));
    // The inset is half the 1.8 line width, which puts the stroke's outer edge exactly on the
    // bounds.
    g.drawRoundedRectangle (x + 0.9f, y + 0.9f, std::max (w - 1.8f, 0.0f), std::max (h - 1.8f, 0.0f), cornerRadius, 1.8f);

    g.setColour (accent.withAlpha (0.85f));
    // This line covers 2.65 to 3.75 pixels from the edge and the outer one 0 to 1.8, so 0.85
    // pixels of the gradient show between them.
    g.drawRoundedRectangle (x + 3.2f, y + 3.2f, std::max (w - 6.4f, 0.0f), std::max (h - 6.4f, 0.0f),
                            std::max (cornerRadius - 2.0f, 1.0f), 1.1f);
}

void PanelBackdrop::paint (juce::Graphics& g, const juce::Component& owner, juce::Rectangle<float> bounds,
                           float cornerRadius, juce::Colour accent)
{
    // With picture keeping off, the panel is drawn directly; the stored picture and the draw count
    // stay as they were.
    if (! QuorvelPictureCaches::kept())
    {
        paintPanel (g, bounds, cornerRadius, accent);
        return;
    }
    // Where the panel's corner falls in device pixels. The picture then covers
    // the whole device pixels the panel touches, holds the panel at its fraction
    // of a pixel, and is blitted by a whole-pixel translation: a plain copy per
    // pixel instead of an interpolating transformed fill, which the canvas's
    // scale would otherwise cost on every paint.
    const auto device = QuorvelDevicePixels::at (g, owner, bounds.getTopLeft());
    const auto pixels = device.pixelsFor ({ bounds.getWidth(), bounds.getHeight() });
    if (pixels.x <= 0 || pixels.y <= 0)
        return;
    // The keys are compared exactly, floats included: a tiny difference costs one more draw, while
    // a tolerance could leave a picture at the wrong place or size.
    if (! picture.isValid() || bounds != pictureBounds || cornerRadius != pictureCorner || device != pictureDevice
        || accent != pictureAccent)
    {
        // The image starts cleared, so the pixels outside the rounded corners stay transparent and
        // show what lies behind the panel.
        picture = juce::Image (juce::Image::ARGB, pixels.x, pixels.y, true, juce::SoftwareImageType());
        juce::Graphics pg (picture);
        pg.addTransform (device.intoPicture (bounds.getTopLeft()));
        paintPanel (pg, bounds, cornerRadius, accent);
        // The keys must be stored together with the new picture; one left out would cause a redraw
        // on every paint or hide a later change.
        pictureBounds = bounds;
        pictureCorner = cornerRadius;
        pictureDevice = device;
        pictureAccent = accent;
        ++drawCount;
    }
    // At full opacity: an image is drawn at the alpha of the colour set last.
    const juce::Graphics::ScopedSaveState saved (g);
    g.setOpacity (1.0f);
    device.blit (g, picture, bounds.getTopLeft());
}
} // namespace QuorvelSkin

QuorvelCrispKnobLook::~QuorvelCrispKnobLook() = default;

juce::Font QuorvelCrispKnobLook::getComboBoxFont (juce::ComboBox&)
{
    return juce::Font (10.5f, juce::Font::bold);
}

juce::Font QuorvelCrispKnobLook::getLabelFont (juce::Label&)
{
    return juce::Font (12.0f, juce::Font::bold);
}

void QuorvelCrispKnobLook::drawLabel (juce::Graphics& g, juce::Label& label)
{
    QuorvelCaption::drawLabel (g, label, getLabelFont (label));
}

void QuorvelCrispKnobLook::positionComboBoxText (juce::ComboBox& box, juce::Label& label)
{
    // The text box ends 16 pixels before the right edge, clear of the arrow, which starts 14.5
    // pixels before it.
    label.setBounds (4, 1, box.getWidth() - 20, box.getHeight() - 2);
    label.setFont (getComboBoxFont (box));
}

void QuorvelCrispKnobLook::drawComboBox (juce::Graphics& g, int width, int height, bool, int, int, int, int,
                                         juce::ComboBox& box)
{
    const float w = (float) width, h = (float) height;
    g.setColour (box.findColour (juce::ComboBox::backgroundColourId));
    g.fillRoundedRectangle (0.0f, 0.0f, w, h, 5.0f);
    g.setColour (box.findColour (juce::ComboBox::outlineColourId));
    g.drawRoundedRectangle (0.8f, 0.8f, std::max (w - 1.6f, 0.0f), std::max (h - 1.6f, 0.0f), 5.0f, 1.5f);

    juce::Path arrow;
    // The arrow is placed from the box's width alone, and the button rectangle passed in is
    // ignored. In a box 100 wide it spans 85.5 to 94.5 with its tip at 90.
    arrow.addTriangle (w - 14.5f, h / 2.0f - 2.5f, w - 5.5f, h / 2.0f - 2.5f, w - 10.0f, h / 2.0f + 3.0f);
    g.setColour (box.findColour (juce::ComboBox::arrowColourId));
    g.fillPath (arrow);
}

void QuorvelCrispKnobLook::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float position,
                                             float startAngle, float endAngle, juce::Slider& slider)
{
    const bool disabled = ! slider.isEnabled();
    if (disabled)
        g.beginTransparencyLayer (0.32f);

    const auto fill = slider.findColour (juce::Slider::rotarySliderFillColourId);
    // The margin of 2 pixels leaves room for the glow, whose outer edge lies 1 pixel outside the
    // square.
    const juce::Rectangle<float> area ((float) x + 2.0f, (float) y + 2.0f, std::max ((float) width - 4.0f, 0.0f),
                                       std::max ((float) height - 4.0f, 0.0f));
    // The floor of 12 keeps the arc's radius positive; a smaller knob area is then drawn over its
    // edges.
    const float S = std::max (std::min (area.getWidth(), area.getHeight()), 12.0f);
    const auto square = juce::Rectangle<float> (S, S).withCentre (area.getCentre());
    const auto c = square.getCentre();

    const float T = std::max (0.12f * S, 3.5f);
    // The radius is that of the stroke's middle line. For S = 40, T is 4.8 and R is 17.1, so the
    // track's outer edge is at 19.5, half a pixel inside the square.
    const float R = S / 2.0f - T / 2.0f - 0.5f;
    auto arc = [&] (float to)
    {
        juce::Path path;
        path.addCentredArc (c.x, c.y, R, R, 0.0f, startAngle, to, true);
        return path;
    };
    auto stroke = [] (float width)
    {
        return juce::PathStrokeType (width, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);
    };

    g.setColour (juce::Colour (0xff4d3c7a));
    g.strokePath (arc (endAngle), stroke (T));

    const float angle = startAngle + position * (endAngle - startAngle);
    // At the very start no value arc is drawn, because its round caps would show as a coloured dot
    // at the minimum.
    if (position > 0.002f)
    {
        const auto value = arc (angle);
        g.setColour (fill.withAlpha (0.28f));
        g.strokePath (value, stroke (T + 3.0f));
        g.setColour (fill.brighter (0.2f));
        g.strokePath (value, stroke (T));
    }

    // The disc stays 3 pixels inside the track's inner edge. For S = 40 the inset is 8.3 and the
    // disc 23.4 wide; at S = 14 or below the inset is at least 7, so the disc shrinks to nothing
    // and its gradient is skipped.
    const float inset = T + 3.5f;
    const float discSide = std::max (S - 2.0f * inset, 0.0f);
    const juce::Rectangle<float> disc (square.getX() + inset, square.getY() + inset, discSide, discSide);
    if (discSide > 0.0f)
    {
        g.setGradientFill (juce::ColourGradient (juce::Colour (0xff463a66), disc.getX(), disc.getY(),
                                                 juce::Colour (0xff130c1e), disc.getX(), disc.getBottom(), false));
        g.fillEllipse (disc);
    }
    g.setColour (juce::Colour (0xffc9b6f2).withAlpha (0.85f));
    g.drawEllipse (disc, 1.5f);

    const float half = 0.5f * discSide;
    const auto dc = disc.getCentre();
    juce::Path pointer;
    pointer.startNewSubPath (dc.x, dc.y - 0.22f * half);
    pointer.lineTo (dc.x, dc.y - 0.9f * half);
    // The pointer is built pointing straight up, which is angle 0 for the arcs too, so turning it
    // by the same angle lines it up with the end of the value arc.
    pointer.applyTransform (juce::AffineTransform::rotation (angle, dc.x, dc.y));
    g.setColour (juce::Colours::white);
    g.strokePath (pointer, stroke (std::max (0.075f * S, 2.4f)));

    if (disabled)
        g.endTransparencyLayer();
}

QuorvelPowerButton::~QuorvelPowerButton() = default;

void QuorvelPowerButton::paintButton (juce::Graphics& g, bool highlighted, bool pressed)
{
    const bool on = getToggleState();
    const auto b = getLocalBounds().toFloat();
    // The 2 pixels taken off leave room for the halo: in a 24 x 24 button d is 22, the halo 24 and
    // the body 20 across.
    const float d = std::min (b.getWidth(), b.getHeight()) - 2.0f;
    const auto square = juce::Rectangle<float> (std::max (d, 0.0f), std::max (d, 0.0f)).withCentre (b.getCentre());
    const float sx = square.getX(), sy = square.getY();
    const auto c = square.getCentre();

    if (on)
    {
        g.setColour (juce::Colour (0xff3ddc84).withAlpha (0.2f));
        g.fillEllipse (sx - 1.0f, sy - 1.0f, std::max (d + 2.0f, 0.0f), std::max (d + 2.0f, 0.0f));
    }

    const juce::Rectangle<float> body (sx + 1.0f, sy + 1.0f, std::max (d - 2.0f, 0.0f), std::max (d - 2.0f, 0.0f));
    g.setColour (juce::Colour (on ? 0xff1d1230 : 0xff2a2438).withAlpha (pressed ? 0.95f : 0.82f));
    g.fillEllipse (body);

    const juce::Colour glyphColour (on ? 0xff59f0a0 : 0xff8a8398);
    const float radius = 0.27f * d;
    juce::Path glyph;
    // The arc runs clockwise from 50.4 to 309.6 degrees, measured from the top, which leaves a gap
    // centred there for the upright bar.
    glyph.addCentredArc (c.x, c.y + 0.5f, radius, radius, 0.0f, 0.87964594f, 5.4035397f, true);
    // The bar is a second sub-path of the same glyph, so one stroke call draws both at the same
    // width and colour.
    glyph.startNewSubPath (c.x, c.y - radius - 1.5f);
    glyph.lineTo (c.x, c.y - 0.5f);
    g.setColour (highlighted ? glyphColour.brighter (0.25f) : glyphColour);
    g.strokePath (glyph, juce::PathStrokeType (std::max (0.095f * d, 1.8f), juce::PathStrokeType::curved,
                                               juce::PathStrokeType::rounded));

    g.setColour (glyphColour.withAlpha (on ? 0.9f : 0.5f));
    g.drawEllipse (body, 1.2f);
}
