#include "editor/SharedLook.h"

#include "LumbrantFonts.h"

QuorvelSharedLook::QuorvelSharedLook()
    : regular (juce::Typeface::createSystemTypefaceFor (LumbrantFonts::DejaVuSans_ttf,
                                                        (size_t) LumbrantFonts::DejaVuSans_ttfSize)),
      bold (juce::Typeface::createSystemTypefaceFor (LumbrantFonts::DejaVuSansBold_ttf,
                                                     (size_t) LumbrantFonts::DejaVuSansBold_ttfSize))
{
    juce::LookAndFeel::setDefaultLookAndFeel (this);
    juce::Typeface::clearTypefaceCache();
}

QuorvelSharedLook::~QuorvelSharedLook()
{
    if (&juce::LookAndFeel::getDefaultLookAndFeel() == this)
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    juce::Typeface::clearTypefaceCache();
}

juce::Typeface::Ptr QuorvelSharedLook::getTypefaceForFont (const juce::Font& font)
{
    return font.isBold() ? bold : regular;
}

juce::String QuorvelSharedLook::fontLicence()
{
    return juce::String::fromUTF8 (LumbrantFonts::copyright, LumbrantFonts::copyrightSize);
}
