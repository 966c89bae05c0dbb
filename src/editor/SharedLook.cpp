/*
 * Installs one look-and-feel as the source of typefaces for the whole process, and draws button,
 * toggle and label texts fitted to their boxes. Once the constructor has made it the default look,
 * JUCE asks it for a typeface whenever a font is resolved. The button and toggle overrides work
 * out a font and a text area, let QuorvelCaption::draw place the text and pass the result to
 * QuorvelCaption::note. Both typefaces must outlive every use through the default look, so the
 * destructor withdraws the object first.
 */
#include "editor/SharedLook.h"

#include "editor/widgets/CaptionFit.h"

#include "LumbrantFonts.h"

#include <algorithm>

QuorvelSharedLook::QuorvelSharedLook()
    : regular (juce::Typeface::createSystemTypefaceFor (LumbrantFonts::DejaVuSans_ttf,
                                                        (size_t) LumbrantFonts::DejaVuSans_ttfSize)),
      bold (juce::Typeface::createSystemTypefaceFor (LumbrantFonts::DejaVuSansBold_ttf,
                                                     (size_t) LumbrantFonts::DejaVuSansBold_ttfSize))
{
    // Both typefaces were built in the initialiser list, so they exist before the first request
    // can arrive.
    juce::LookAndFeel::setDefaultLookAndFeel (this);
    juce::Typeface::clearTypefaceCache();
}

QuorvelSharedLook::~QuorvelSharedLook()
{
    // If another look has become the default in the meantime, it is left in place.
    if (&juce::LookAndFeel::getDefaultLookAndFeel() == this)
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    juce::Typeface::clearTypefaceCache();
}

juce::Typeface::Ptr QuorvelSharedLook::getTypefaceForFont (const juce::Font& font)
{
    // Only the bold flag decides; the font's typeface name and an italic style are ignored.
    return font.isBold() ? bold : regular;
}

void QuorvelSharedLook::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool)
{
    // The framework's indents and font; only the fitting is ours.
    const auto font = getTextButtonFont (button, button.getHeight());
    g.setColour (button.findColour (button.getToggleState() ? juce::TextButton::textColourOnId
                                                            : juce::TextButton::textColourOffId)
                     .withMultipliedAlpha (button.isEnabled() ? 1.0f : 0.5f));
    // With a 100 x 30 button at design scale 1, the font is 16 high, yIndent 4, cornerSize 15 and
    // fontHeight 10. A free side is indented by 2 + 15 / 2 = 9, a connected one by 2 + 15 / 4 = 5.
    const int yIndent = std::min (4, button.proportionOfHeight (0.3f));
    const int cornerSize = std::min (button.getHeight(), button.getWidth()) / 2;
    const int fontHeight = juce::roundToInt (font.getHeight() * 0.6f);
    const int leftIndent = std::min (fontHeight, 2 + cornerSize / (button.isConnectedOnLeft() ? 4 : 2));
    const int rightIndent = std::min (fontHeight, 2 + cornerSize / (button.isConnectedOnRight() ? 4 : 2));
    const int textWidth = button.getWidth() - leftIndent - rightIndent;
    if (textWidth <= 0)
        return;
    const juce::Rectangle<int> area (leftIndent, yIndent, textWidth, button.getHeight() - yIndent * 2);
    QuorvelCaption::note (button, QuorvelCaption::draw (g, button.getButtonText(), area, font,
                                                        juce::Justification::centred, 0.0f));
}

void QuorvelSharedLook::drawToggleButton (juce::Graphics& g, juce::ToggleButton& button, bool highlighted, bool down)
{
    // The framework's tick box and text place; only the fitting is ours.
    const float fontSize = std::min (15.0f * QuorvelCaption::designScale (button), (float) button.getHeight() * 0.75f);
    const float tickWidth = fontSize * 1.1f;
    drawTickBox (g, button, 4.0f, ((float) button.getHeight() - tickWidth) * 0.5f, tickWidth, tickWidth,
                 button.getToggleState(), button.isEnabled(), highlighted, down);
    // The colour comes first: setOpacity changes the alpha of the current colour, and a later
    // setColour would replace it.
    g.setColour (button.findColour (juce::ToggleButton::textColourId));
    if (! button.isEnabled())
        g.setOpacity (0.5f);
    // A toggle 16 high at design scale 1 has a 12 px font and a tick 13.2 wide that ends at 17.2;
    // the text starts at 13 + 10 = 23.
    const auto area = button.getLocalBounds().withTrimmedLeft (juce::roundToInt (tickWidth) + 10).withTrimmedRight (2);
    QuorvelCaption::note (button, QuorvelCaption::draw (g, button.getButtonText(), area, juce::Font (fontSize),
                                                        juce::Justification::centredLeft, 0.0f));
}

juce::Font QuorvelSharedLook::getTextButtonFont (juce::TextButton& button, int buttonHeight)
{
    return { std::min (16.0f * QuorvelCaption::designScale (button), (float) buttonHeight * 0.6f) };
}

juce::Font QuorvelSharedLook::getComboBoxFont (juce::ComboBox& box)
{
    return { std::min (16.0f * QuorvelCaption::designScale (box), (float) box.getHeight() * 0.85f) };
}

void QuorvelSharedLook::drawLabel (juce::Graphics& g, juce::Label& label)
{
    QuorvelCaption::drawLabel (g, label, getLabelFont (label));
}

juce::String QuorvelSharedLook::fontLicence()
{
    return juce::String::fromUTF8 (LumbrantFonts::copyright, LumbrantFonts::copyrightSize);
}
