/*
 * Builds the pill in layers from back to front: shadow, gradient body, bottom shade, top gloss,
 * inner rim and dark outline. The second function repeats the first one's geometry without
 * drawing, so the 2.5 px inset and the 1 px press offset must change in both together.
 */
#include "editor/widgets/PillBody.h"

#include <algorithm>

juce::Rectangle<float> quorvelDrawPillBody (juce::Graphics& g, juce::Rectangle<float> outer, juce::Colour base,
                                            bool highlighted, bool pressed)
{
    const float W = std::max (outer.getWidth() - 5.0f, 0.0f);
    const float H = std::max (outer.getHeight() - 5.0f, 0.0f);
    const float x0 = outer.getX() + 2.5f;
    float y0 = outer.getY() + 2.5f;
    // A 100 x 30 outer rectangle gives a 95 x 25 body with r = 7.5; the 10 px cap applies once H
    // passes about 33.
    const float r = std::min (0.3f * H, 10.0f);

    g.setColour (juce::Colour (0x59000000));
    g.fillRoundedRectangle (x0, y0 + 1.5f, W, H, r);

    // Must follow the shadow and precede the other layers, which all use the shifted y0, as does
    // the returned body.
    if (pressed)
        y0 += 1.0f; // the shadow stays where it was

    // With H at 0 the gradient's two end points would coincide.
    if (W > 0.0f && H > 0.0f)
    {
        g.setGradientFill (juce::ColourGradient (base.brighter (highlighted ? 0.4f : 0.3f), x0, y0,
                                                 base.darker (pressed ? 0.32f : 0.14f), x0, y0 + H, false));
        g.fillRoundedRectangle (x0, y0, W, H, r);
    }

    g.setColour (juce::Colour (0x26000000));
    g.fillRoundedRectangle (x0 + 1.5f, y0 + 0.72f * H, std::max (W - 3.0f, 0.0f), 0.28f * H, 0.6f * r);

    g.setColour (juce::Colours::white.withAlpha (0.24f));
    g.fillRoundedRectangle (x0 + 3.0f, y0 + 1.8f, std::max (W - 6.0f, 0.0f), 0.36f * H, 0.7f * r);

    g.setColour (juce::Colours::white.withAlpha (highlighted ? 0.55f : 0.32f));
    g.drawRoundedRectangle (x0 + 1.2f, y0 + 1.2f, std::max (W - 2.4f, 0.0f), std::max (H - 2.4f, 0.0f),
                            std::max (r - 1.0f, 0.0f), 1.0f);

    g.setColour (juce::Colour (quorvelInk));
    g.drawRoundedRectangle (x0, y0, W, H, r, 1.7f);

    return { x0, y0, W, H };
}

juce::Rectangle<float> quorvelPillBodyArea (juce::Rectangle<float> outer, bool pressed)
{
    return { outer.getX() + 2.5f, outer.getY() + 2.5f + (pressed ? 1.0f : 0.0f),
             std::max (outer.getWidth() - 5.0f, 0.0f), std::max (outer.getHeight() - 5.0f, 0.0f) };
}
