#include "editor/widgets/CaptionFit.h"

#include <algorithm>
#include <cmath>

namespace QuorvelCaption
{
namespace
{
const juce::Identifier wholeProperty ("captionWhole");
const juce::Identifier scaleProperty ("captionDesignScale");

// Widths are measured in floats; a caption that overshoots its box by less than
// this is drawn as it is (nothing a pixel could show).
constexpr float tolerance = 0.01f;
} // namespace

Fit fit (const juce::String& text, const juce::Font& font, float width, float minimumHorizontalScale)
{
    Fit result { font, true };
    const float natural = font.getStringWidthFloat (text);
    if (text.isEmpty() || natural <= width + tolerance)
        return result;

    // As the framework's fitted text: a scale of 0 means its default squeeze.
    const float squeezeLimit = minimumHorizontalScale > 0.0f
                                   ? std::min (minimumHorizontalScale, 1.0f)
                                   : juce::Font::getDefaultMinimumHorizontalScaleFactor();
    const float needed = std::max (width, 0.0f) / natural;
    const float squeeze = std::max (needed, squeezeLimit);
    // What the squeeze leaves over is taken from the height, down to the smallest font.
    const float shrink = needed / squeeze;
    result.whole = shrink >= smallestShrink;
    result.font = font.withHeight (font.getHeight() * std::max (shrink, smallestShrink))
                      .withHorizontalScale (font.getHorizontalScale() * squeeze);
    return result;
}

bool draw (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area, const juce::Font& font,
           juce::Justification justification, float minimumHorizontalScale)
{
    const auto fitted = fit (text, font, area.getWidth(), minimumHorizontalScale);
    g.setFont (fitted.font);
    g.drawText (text, area, justification, ! fitted.whole);
    return fitted.whole;
}

bool draw (juce::Graphics& g, const juce::String& text, juce::Rectangle<int> area, const juce::Font& font,
           juce::Justification justification, float minimumHorizontalScale)
{
    return draw (g, text, area.toFloat(), font, justification, minimumHorizontalScale);
}

void drawLabel (juce::Graphics& g, juce::Label& label, const juce::Font& font)
{
    g.fillAll (label.findColour (juce::Label::backgroundColourId));
    const float alpha = label.isEnabled() ? 1.0f : 0.5f;
    if (! label.isBeingEdited())
    {
        g.setColour (label.findColour (juce::Label::textColourId).withMultipliedAlpha (alpha));
        const auto area = label.getLookAndFeel().getLabelBorderSize (label).subtractedFrom (label.getLocalBounds());
        note (label, draw (g, label.getText(), area, font, label.getJustificationType(),
                           label.getMinimumHorizontalScale()));
        g.setColour (label.findColour (juce::Label::outlineColourId).withMultipliedAlpha (alpha));
    }
    else if (label.isEnabled())
    {
        g.setColour (label.findColour (juce::Label::outlineColourId));
    }
    g.drawRect (label.getLocalBounds());
}

void setDesignScale (juce::Component& control, float scale)
{
    control.getProperties().set (scaleProperty, scale);
}

float designScale (const juce::Component& control)
{
    for (const auto* c = &control; c != nullptr; c = c->getParentComponent())
        if (const auto* scale = c->getProperties().getVarPointer (scaleProperty))
        {
            const float s = (float) *scale;
            return s > 0.0f && std::isfinite (s) ? s : 1.0f;
        }
    return 1.0f;
}

void note (juce::Component& control, bool whole)
{
    control.getProperties().set (wholeProperty, whole);
}

bool shownWhole (const juce::Component& control)
{
    if (! (bool) control.getProperties().getWithDefault (wholeProperty, true))
        return false;
    for (const auto* child : control.getChildren())
        if (child->isVisible() && ! shownWhole (*child))
            return false;
    return true;
}
bool Painted::draw (juce::Graphics& g, const juce::String& name, const juce::String& text, juce::Rectangle<float> area,
                    const juce::Font& font, juce::Justification justification, float minimumHorizontalScale)
{
    const bool whole = QuorvelCaption::draw (g, text, area, font, justification, minimumHorizontalScale);
    note (name, area.getSmallestIntegerContainer(), whole);
    return whole;
}

bool Painted::draw (juce::Graphics& g, const juce::String& name, const juce::String& text, juce::Rectangle<int> area,
                    const juce::Font& font, juce::Justification justification, float minimumHorizontalScale)
{
    return draw (g, name, text, area.toFloat(), font, justification, minimumHorizontalScale);
}

void Painted::note (const juce::String& name, juce::Rectangle<int> area, bool whole)
{
    entries[name] = { area, whole };
}
} // namespace QuorvelCaption
