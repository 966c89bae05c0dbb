#pragma once

// The common look of the effect panels: the panel background routine
// `QuorvelSkin::paintPanel`, the look-and-feel `QuorvelCrispKnobLook` for the
// panels' rotary knobs (and, where a panel sets it, their combo boxes and
// labels) and the round on/off switch `QuorvelPowerButton`. All geometry is in
// component pixels: the panels are already scaled by the editor's layout.
//
// A panel owns its knob look as a member, sets it on each knob after creating
// it, and sets each knob's look back to none in its destructor, before the look
// is destroyed.
//
// Threads: message thread only.

#include "editor/widgets/DevicePixels.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace QuorvelSkin
{
/** The panels' light text and markings. */
inline const juce::Colour lightText { 0xfff0e8ff };

/** Paints a panel background into `bounds`: a dark violet gradient, an outer
    border and an inner border in the panel's accent. */
void paintPanel (juce::Graphics& g, juce::Rectangle<float> bounds, float cornerRadius, juce::Colour accent);

/** `paintPanel` kept as a picture: its gradient is the costliest thing a panel
    draws and changes only with the panel's size or accent, so a panel owns one of
    these and paints its background through it. The picture is made at the
    context's pixel scale and redrawn when any of the arguments, that scale or
    the panel's fraction of a device pixel changes. */
class PanelBackdrop
{
public:
    /** Paints it in `owner`'s paint, blitted at whole device pixels. */
    void paint (juce::Graphics& g, const juce::Component& owner, juce::Rectangle<float> bounds, float cornerRadius,
                juce::Colour accent);

    /** How many times the picture was drawn. */
    int draws() const noexcept { return drawCount; }

private:
    juce::Image picture;
    juce::Rectangle<float> pictureBounds;
    float pictureCorner = 0.0f;
    QuorvelDevicePixels pictureDevice;
    juce::Colour pictureAccent;
    int drawCount = 0;
};
} // namespace QuorvelSkin

class QuorvelCrispKnobLook : public juce::LookAndFeel_V4
{
public:
    QuorvelCrispKnobLook() = default;
    ~QuorvelCrispKnobLook() override;

    void drawComboBox (juce::Graphics& g, int width, int height, bool isButtonDown, int buttonX, int buttonY,
                       int buttonW, int buttonH, juce::ComboBox& box) override;
    juce::Font getComboBoxFont (juce::ComboBox& box) override;
    void positionComboBoxText (juce::ComboBox& box, juce::Label& label) override;
    juce::Font getLabelFont (juce::Label& label) override;
    /** The label with its text fitted to its box (CaptionFit). */
    void drawLabel (juce::Graphics& g, juce::Label& label) override;
    /** The knob in the slider's rotary fill colour; disabled knobs at 32 % opacity. */
    void drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float position, float startAngle,
                           float endAngle, juce::Slider& slider) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QuorvelCrispKnobLook)
};

/** A round on/off switch with a power glyph. Its text (the owner sets "ON") is
    never drawn; clicking toggles it as any toggle button. */
class QuorvelPowerButton : public juce::ToggleButton
{
public:
    using juce::ToggleButton::ToggleButton;
    ~QuorvelPowerButton() override;

    void paintButton (juce::Graphics& g, bool highlighted, bool pressed) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QuorvelPowerButton)
};
