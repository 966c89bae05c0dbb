#pragma once

// The editor's fonts: DejaVu Sans and DejaVu Sans Bold, built into the module,
// so text measures and draws the same on every machine.
//
// The framework resolves every font through the *default* look-and-feel only (a
// look set on a component is never asked), and it caches what it resolved. So
// one shared look becomes the default while anything holds it, through a
// juce::SharedResourcePointer<QuorvelSharedLook>: every editor holds one, and
// so do the test fixtures and the snapshot harness. When the first holder
// appears it becomes the default, when the last one goes the framework's own
// default returns, and the typeface cache is cleared at both changes.
//
// Threads: message thread only (create, hold and release the pointer there).

#include <juce_gui_basics/juce_gui_basics.h>

class QuorvelSharedLook : public juce::LookAndFeel_V4
{
public:
    QuorvelSharedLook();
    ~QuorvelSharedLook() override;

    /** DejaVu Sans Bold for bold fonts, DejaVu Sans for every other font. */
    juce::Typeface::Ptr getTypefaceForFont (const juce::Font& font) override;

    /** The framework's button and label texts, on one line and fitted to their
        box (CaptionFit) instead of wrapped or cut. */
    void drawButtonText (juce::Graphics& g, juce::TextButton& button, bool highlighted, bool down) override;
    void drawToggleButton (juce::Graphics& g, juce::ToggleButton& button, bool highlighted, bool down) override;
    void drawLabel (juce::Graphics& g, juce::Label& label) override;
    /** The framework's button and box fonts, their 16 px limit taken as design
        pixels (CaptionFit's designScale). */
    juce::Font getTextButtonFont (juce::TextButton& button, int buttonHeight) override;
    juce::Font getComboBoxFont (juce::ComboBox& box) override;

    const juce::Typeface::Ptr& regularTypeface() const noexcept { return regular; }
    const juce::Typeface::Ptr& boldTypeface() const noexcept { return bold; }

    /** The licence notice of the bundled fonts, as shipped with them. */
    static juce::String fontLicence();

private:
    juce::Typeface::Ptr regular, bold;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QuorvelSharedLook)
};
