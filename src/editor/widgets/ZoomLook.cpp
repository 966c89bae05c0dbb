/*
 * Draws a slider as a rounded track with a halo and a shaded ball, scaled from its height, and
 * reports a matching thumb radius, by which JUCE's slider layout indents both ends so that the
 * ball stays inside.
 */
#include "editor/widgets/ZoomLook.h"

QuorvelZoomLook::~QuorvelZoomLook() = default;

int QuorvelZoomLook::getSliderThumbRadius (juce::Slider& slider)
{
    // A height of 20 gives 10, just over the ball's drawn radius of 0.46 x 20 = 9.2.
    const int half = slider.getHeight() / 2;
    return half < 7 ? 6 : half;
}

void QuorvelZoomLook::drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos, float,
                                        float, juce::Slider::SliderStyle, juce::Slider& slider)
{
    const float w = (float) width, h = (float) height;
    const float cy = (float) y + 0.5f * h;

    // The jmax keeps an area narrower than 2 pixels from giving a negative width.
    const juce::Rectangle<float> track ((float) x + 1.0f, cy - 0.3f * h, juce::jmax (w - 2.0f, 0.0f), 0.6f * h);
    g.setColour (juce::Colour (0xFF1D1C17));
    g.fillRoundedRectangle (track, 0.3f * h);
    g.setColour (juce::Colour (0xFF3A3A30));
    g.drawRoundedRectangle (track, 0.3f * h, 1.0f);

    const float tr = 0.46f * h;
    const juce::Point<float> centre (sliderPos, cy);
    g.setColour (juce::Colour (0xFF2FA3B0).withAlpha (slider.isMouseOverOrDragging() ? 0.35f : 0.18f));
    g.fillEllipse (juce::Rectangle<float> (2.0f * (tr + 3.0f), 2.0f * (tr + 3.0f)).withCentre (centre));

    const auto ball = juce::Rectangle<float> (2.0f * tr, 2.0f * tr).withCentre (centre);
    // At zero height the gradient's two points would coincide, so the fill is skipped.
    if (tr > 0.0f)
    {
        g.setGradientFill (juce::ColourGradient (juce::Colour (0xFF6FE3EE), centre.x, cy - tr, juce::Colour (0xFF1F8A96),
                                                 centre.x, cy + tr, false));
        g.fillEllipse (ball);
    }
    g.setColour (juce::Colour (0xFF0E2B30));
    g.drawEllipse (ball, 1.4f);
}
