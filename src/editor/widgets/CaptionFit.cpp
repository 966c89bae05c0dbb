#include "editor/widgets/CaptionFit.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>

namespace QuorvelCaption
{
namespace
{
const juce::Identifier wholeProperty ("captionWhole");
const juce::Identifier scaleProperty ("captionDesignScale");

// Widths are measured in floats; a caption that overshoots its box by less than
// this is drawn as it is (nothing a pixel could show).
constexpr float tolerance = 0.01f;

Fit measure (const juce::String& text, const juce::Font& font, float width, float minimumHorizontalScale)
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

/** The fits measured last, each under the text, font, width and squeeze it was
    measured for. Most captions are painted again unchanged at every repaint,
    and measuring a string's width takes longer than drawing its cached glyphs.
    A font is keyed by its description and its resolved typeface, so a changed
    default typeface never finds a fit measured in another. The slots hold no
    font (a font keeps its typeface alive, and this cache outlives the fonts'
    own shutdown): the fitted font is made again from the asked one. Direct
    mapped: a slot's newer caption replaces the older. */
struct FitSlot
{
    juce::String text, typefaceName, typefaceStyle;
    const juce::Typeface* typeface = nullptr;
    float height = 0.0f, horizontalScale = 0.0f, kerning = 0.0f;
    int styleFlags = 0;
    float width = 0.0f, minimumHorizontalScale = 0.0f;
    // The result: the fitted height and squeeze, and whether it shows whole.
    bool fitted = false, whole = true;
    float fittedHeight = 0.0f, fittedScale = 1.0f;
    bool used = false;

    bool holds (const juce::String& t, const juce::Font& f, const juce::Typeface* face, float w, float m) const
    {
        return used && typeface == face && width == w && minimumHorizontalScale == m && height == f.getHeight()
               && horizontalScale == f.getHorizontalScale() && kerning == f.getExtraKerningFactor()
               && styleFlags == f.getStyleFlags() && text == t && typefaceName == f.getTypefaceName()
               && typefaceStyle == f.getTypefaceStyle();
    }
};

std::array<FitSlot, 512>& fitSlots()
{
    static std::array<FitSlot, 512> slots;
    return slots;
}
} // namespace

Fit fit (const juce::String& text, const juce::Font& font, float width, float minimumHorizontalScale)
{
    const auto* typeface = font.getTypefacePtr().get();
    const auto hash = (size_t) text.hashCode64() ^ (std::hash<float>() (width) * 31u)
                      ^ (std::hash<float>() (font.getHeight()) * 131u) ^ (size_t) font.getStyleFlags();
    auto& slot = fitSlots()[hash % fitSlots().size()];
    if (slot.holds (text, font, typeface, width, minimumHorizontalScale))
    {
        if (! slot.fitted)
            return { font, slot.whole };
        return { font.withHeight (slot.fittedHeight).withHorizontalScale (slot.fittedScale), slot.whole };
    }
    const auto result = measure (text, font, width, minimumHorizontalScale);
    slot.text = text;
    slot.typefaceName = font.getTypefaceName();
    slot.typefaceStyle = font.getTypefaceStyle();
    slot.typeface = typeface;
    slot.height = font.getHeight();
    slot.horizontalScale = font.getHorizontalScale();
    slot.kerning = font.getExtraKerningFactor();
    slot.styleFlags = font.getStyleFlags();
    slot.width = width;
    slot.minimumHorizontalScale = minimumHorizontalScale;
    slot.fitted = ! (result.font == font);
    slot.whole = result.whole;
    slot.fittedHeight = result.font.getHeight();
    slot.fittedScale = result.font.getHorizontalScale();
    slot.used = true;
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
