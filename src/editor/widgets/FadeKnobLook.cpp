/*
 * Lays out and paints a small rotary knob with its title, and the pill behind its value text.
 * drawRotarySlider() asks pulse() for the breathing level and picks a route from it: at exactly 0
 * everything comes from two stored pictures, otherwise the title, halo and arc are drawn afresh
 * around a stored picture of the rest. The pictures live in maps keyed by component, so one look
 * can serve several knobs, and an entry is made the first time its component is painted.
 */
#include "editor/widgets/FadeKnobLook.h"

#include "editor/EditorClock.h"
#include "editor/widgets/CaptionFit.h"

#include <algorithm>
#include <cmath>

QuorvelFadeKnobLook::~QuorvelFadeKnobLook() = default;

float QuorvelFadeKnobLook::pulse (double value)
{
    // Near-zero values return an exact 0, which drawRotarySlider() relies on when it compares the
    // result with 0.
    if (value <= 0.0005)
        return 0.0f;
    const auto ms = (juce::int64) QuorvelEditorClock::nowMs();
    // Taking the remainder first keeps the sine's argument within one turn however large the clock
    // is. A remainder of 0 gives 0.5, 600 gives 1 and 1800 gives 0.
    return 0.5f + 0.5f * (float) std::sin (juce::MathConstants<double>::twoPi * (double) (ms % 2400) / 2400.0);
}

juce::Slider::SliderLayout QuorvelFadeKnobLook::getSliderLayout (juce::Slider& slider)
{
    // The layout is designed at 118 by 50 and stretches on each axis by itself: at 236 by 100 the
    // knob's box is 68 by 68 at (6, 28). The strip above it is left for the title.
    const float sx = (float) slider.getWidth() / 118.0f, sy = (float) slider.getHeight() / 50.0f;
    juce::Slider::SliderLayout layout;
    layout.sliderBounds = juce::Rectangle<float> (3.0f * sx, 14.0f * sy, 34.0f * sx, 34.0f * sy).toNearestInt();
    layout.textBoxBounds = juce::Rectangle<float> (44.0f * sx, 19.0f * sy, 72.0f * sx, 26.0f * sy).toNearestInt();
    return layout;
}

void QuorvelFadeKnobLook::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float position,
                                            float startAngle, float endAngle, juce::Slider& slider)
{
    const auto ac = slider.findColour (juce::Slider::rotarySliderFillColourId);
    const bool hot = slider.isMouseOverOrDragging();
    const float breath = pulse (slider.getValue());
    const float k = QuorvelCaption::designScale (slider);
    const auto area = slider.getLocalBounds();
    // Creates an empty pair on the first paint; the reference stays valid because adding to a map
    // does not move its other entries.
    auto& pictures = knobPictures[&slider];

    // For a box of 34 by 34, d is 32, the track is 3.84 thick and its radius is 14.5. A box
    // smaller than 2 px gives 0 and not a negative size.
    const float d = std::max ((float) std::min (width - 2, height - 2), 0.0f);
    const auto square = juce::Rectangle<float> (d, d).withCentre (
        juce::Rectangle<float> ((float) x, (float) y, (float) width, (float) height).reduced (1.0f).getCentre());
    const auto centre = square.getCentre();
    const float tw = std::max (0.12f * d, 3.0f);
    const float radius = std::max (d / 2.0f - 1.5f, 0.0f);
    const juce::PathStrokeType roundedStroke (tw, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);
    const float valueAngle = startAngle + position * (endAngle - startAngle);

    // Only the halo and the value arc breathe, and only while the fade is up; the
    // title under the halo and the track, cap and pointer over it come from
    // pictures made for what they show. A fade of 0 does not breathe at all, so
    // then the whole knob is one picture.
    const auto drawTitleAndHalo = [&] (juce::Graphics& gt)
    {
        const float sliderH = (float) slider.getHeight();
        gt.setColour (ac);
        const juce::Rectangle<float> titleArea (3.0f, 0.0f, (float) slider.getWidth() - 3.0f, 13.0f * sliderH / 50.0f);
        const juce::Font titleFont (std::max (11.0f * sliderH / 50.0f, 8.0f * k), juce::Font::bold);
        QuorvelCaption::note (slider, QuorvelCaption::draw (gt, slider.getName(), titleArea, titleFont,
                                                            juce::Justification::centredLeft));

        const float a = (hot ? 0.08f : 0.03f) + 0.04f * breath;
        const float q = hot ? 1.6f : 1.0f;
        // The widest ring comes first and faintest, with alpha a, and the innermost gets 3a, so
        // the halo fades outwards. Unhovered, a breathes between 0.03 and 0.07; hovered, between
        // 0.08 and 0.12 with the rings spread wider.
        for (int ring = 3; ring >= 1; --ring)
        {
            gt.setColour (ac.withAlpha (std::min ((float) (4 - ring) * a, 1.0f)));
            gt.drawEllipse (square.expanded ((float) ring * q), 2.0f);
        }
    };
    const auto drawArc = [&] (juce::Graphics& ga)
    {
        if (position <= 0.001f)
            return;
        juce::Path value;
        value.addCentredArc (centre.x, centre.y, radius, radius, 0.0f, startAngle, valueAngle, true);
        ga.setColour (ac.brighter (0.2f * breath + (hot ? 0.2f : 0.0f)));
        ga.strokePath (value, roundedStroke);
    };
    // A breathing knob can also touch 0 at the bottom of its cycle; that frame takes the still
    // route and looks the same, since both routes run the same drawing code.
    const bool still = breath == 0.0f;
    // The part of the key common to both pictures. It includes the box, because the shapes are
    // computed from it and it can change while the slider's own size does not.
    const auto look = slider.getName() + "|" + ac.toString() + "|" + juce::String ((int) hot) + "|" + juce::String (k)
                      + "|" + juce::String (x) + "," + juce::String (y) + "," + juce::String (width) + ","
                      + juce::String (height);
    if (still)
        pictures.titleAndHalo.paint (g, area, look, drawTitleAndHalo);
    else
        drawTitleAndHalo (g);

    // The arc lies on the track and clear of the cap, so when it breathes it is
    // drawn over the picture of the rest.
    const auto restArea = square.expanded (tw).getSmallestIntegerContainer().getIntersection (area);
    // `still` belongs in the key because the arc is inside this picture only then; without it, a
    // picture holding an old arc could end up under the breathing one. The breathing level can be
    // left out, being 0 whenever the arc is included.
    pictures.rest.paint (g, restArea,
                         look + "|" + juce::String (position) + "|" + juce::String (startAngle) + ","
                             + juce::String (endAngle) + "|" + juce::String ((int) still),
                         [&] (juce::Graphics& gr)
                         {
                             juce::Path track;
                             track.addCentredArc (centre.x, centre.y, radius, radius, 0.0f, startAngle, endAngle, true);
                             gr.setColour (juce::Colour (0xFF2A1A3E));
                             gr.strokePath (track, roundedStroke);
                             // The thin line along the track is bright while no arc is drawn and
                             // dims once there is one, so the arc stands out. Both tests use the
                             // same 0.001 limit and should change together.
                             gr.setColour (ac.withAlpha (position <= 0.001f ? 0.9f : 0.35f));
                             gr.strokePath (track, juce::PathStrokeType (0.35f * tw, juce::PathStrokeType::curved,
                                                                         juce::PathStrokeType::rounded));
                             if (still)
                                 drawArc (gr);
                             paintCap (gr, square, tw, valueAngle, d);
                         });
    if (! still)
        drawArc (g);
}

void QuorvelFadeKnobLook::paintCap (juce::Graphics& g, juce::Rectangle<float> square, float tw, float valueAngle,
                                    float d)
{
    // The inset leaves the cap half a stroke clear of the arc's inner edge. With d = 32 and tw =
    // 3.84, the cap is 21.32 wide and its radius of 10.66 stays inside the arc, which begins at
    // 12.58.
    const float inset = tw + 1.5f;
    const float D = std::max (d - 2.0f * inset, 0.0f);
    const juce::Rectangle<float> cap (square.getX() + inset, square.getY() + inset, D, D);
    // With no height the gradient's two points would coincide, so the fill is skipped.
    if (D > 0.0f)
    {
        g.setGradientFill (juce::ColourGradient (juce::Colour (0xFF2C2C3A), cap.getX(), cap.getY(),
                                                 juce::Colour (0xFF07060C), cap.getX(), cap.getBottom(), false));
        g.fillEllipse (cap);
    }
    g.setColour (juce::Colours::black);
    g.drawEllipse (cap, 1.2f);

    const float capRadius = 0.5f * D;
    const auto capCentre = cap.getCentre();
    auto along = [&] (float r)
    {
        // Angles follow the slider's convention, 0 at the top and growing clockwise, hence the
        // sine for x and the negated cosine for y: a quarter turn points right.
        return juce::Point<float> (capCentre.x + r * std::sin (valueAngle), capCentre.y - r * std::cos (valueAngle));
    };
    juce::Path pointer;
    pointer.startNewSubPath (along (0.25f * capRadius));
    pointer.lineTo (along (0.92f * capRadius));
    g.setColour (juce::Colours::white);
    g.strokePath (pointer, juce::PathStrokeType (std::max (0.06f * d, 1.8f), juce::PathStrokeType::curved,
                                                 juce::PathStrokeType::rounded));
}

int QuorvelFadeKnobLook::draws() const noexcept
{
    // Counts stored pictures only; the halo and arc drawn directly while breathing are not
    // included.
    int n = 0;
    for (const auto& [slider, pictures] : knobPictures)
        n += pictures.titleAndHalo.draws() + pictures.rest.draws();
    for (const auto& [label, picture] : labelPictures)
        n += picture.draws();
    return n;
}

void QuorvelFadeKnobLook::drawLabel (juce::Graphics& g, juce::Label& label)
{
    const auto b = label.getLocalBounds().toFloat();
    const auto outline = label.findColour (juce::Label::outlineColourId);
    const float k = QuorvelCaption::designScale (label);
    // Repainted with its knob on every tick, it shows only its text: a picture per text.
    labelPictures[&label].paint (
        g, label.getLocalBounds(), label.getText() + "|" + outline.toString() + "|" + juce::String (k),
        [&] (juce::Graphics& gl)
        {
            const juce::Rectangle<float> r (0.5f, 0.5f, std::max (b.getWidth() - 1.0f, 0.0f),
                                            std::max (b.getHeight() - 1.0f, 0.0f));
            gl.setColour (juce::Colour (0xFF0A0610));
            gl.fillRoundedRectangle (r, 5.0f);
            gl.setColour (outline);
            gl.drawRoundedRectangle (r, 5.0f, 1.2f);

            gl.setColour (juce::Colours::white);
            // A label 26 px high gets a 16.12 px font; low labels stop shrinking at 10 design
            // pixels.
            const juce::Font font (std::max (0.62f * b.getHeight(), 10.0f * k), juce::Font::bold);
            QuorvelCaption::note (label, QuorvelCaption::draw (gl, label.getText(), label.getLocalBounds(), font,
                                                               juce::Justification::centred));
        });
}
