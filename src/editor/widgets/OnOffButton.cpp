/*
 * Paints the button as a flat fill, an outline and a caption, all following from one colour that
 * hover and press adjust first. The toggle state is not read here, so on and off differ only by
 * the colour and text set on the button.
 */
#include "editor/widgets/OnOffButton.h"

#include "editor/widgets/CaptionFit.h"

#include <algorithm>

QuorvelOnOffButton::~QuorvelOnOffButton() = default;

void QuorvelOnOffButton::paintButton (juce::Graphics& g, bool highlighted, bool pressed)
{
    const auto b = getLocalBounds().toFloat();
    const juce::Rectangle<float> r (b.getX() + 0.5f, b.getY() + 0.5f, std::max (b.getWidth() - 1.0f, 0.0f),
                                    std::max (b.getHeight() - 1.0f, 0.0f));
    auto colour = findColour (juce::TextButton::buttonColourId);
    if (highlighted)
        colour = colour.brighter (0.15f);
    if (pressed)
        colour = colour.darker (0.2f);

    g.setColour (colour);
    g.fillRoundedRectangle (r, 5.0f);
    g.setColour (juce::Colours::black.withAlpha (0.55f));
    g.drawRoundedRectangle (r, 5.0f, 1.2f);

    // Judged after the hover and press adjustments, so a colour near the 0.55 limit can change its
    // text colour under the pointer.
    g.setColour (colour.getPerceivedBrightness() > 0.55f ? juce::Colours::black : juce::Colours::white);
    QuorvelCaption::note (*this, QuorvelCaption::draw (g, getButtonText(), getLocalBounds(),
                                                       juce::Font (std::min (0.34f * r.getWidth(), 0.5f * r.getHeight()),
                                                                   juce::Font::bold),
                                                       juce::Justification::centred));
}
