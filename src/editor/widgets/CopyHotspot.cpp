/*
 * Runs the badge as a single flag with a timer: showing it stores the text, sets the flag and
 * starts the countdown, the first tick clears the flag, and painting only reads both. Each change
 * asks for a repaint itself.
 */
#include "editor/widgets/CopyHotspot.h"

#include "editor/widgets/CaptionFit.h"

#include <algorithm>

QuorvelCopyHotspot::~QuorvelCopyHotspot()
{
    stopTimer();
}

void QuorvelCopyHotspot::showFlash (const juce::String& text, int ms)
{
    flashText = text;
    flashing = true;
    repaint();
    startTimer (ms);
}

void QuorvelCopyHotspot::timerCallback()
{
    // The framework's timer repeats until stopped, so this makes the badge a one-shot.
    stopTimer();
    flashing = false;
    repaint();
}

void QuorvelCopyHotspot::paintButton (juce::Graphics& g, bool highlighted, bool pressed)
{
    paintOutlineAndBadge (g, highlighted, pressed);
}

void QuorvelCopyHotspot::paintOutlineAndBadge (juce::Graphics& g, bool highlighted, bool pressed)
{
    const auto b = getLocalBounds().toFloat();
    paintOutline (g, b, highlighted, pressed);
    if (! flashing)
        return;

    const juce::Rectangle<float> badge (b.getX() + 1.0f, b.getY() + 1.0f, std::max (b.getWidth() - 2.0f, 0.0f),
                                        std::max (b.getHeight() - 2.0f, 0.0f));
    g.setColour (juce::Colour (0xF0063D12));
    g.fillRoundedRectangle (badge, 6.0f);
    const juce::Colour green (0xFF53FF7A);
    g.setColour (green);
    g.drawRoundedRectangle (badge.reduced (0.8f), 6.0f, 1.5f);
    const float k = QuorvelCaption::designScale (*this); // the font limit is design pixels
    // At scale 1, a 30 pixel high button gets 0.42 * 28 = 11.76; a 16 pixel one would get 5.88 and
    // is held at 8.
    const juce::Font font (std::max (0.42f * (b.getHeight() - 2.0f), 8.0f * k), juce::Font::bold);
    const juce::Rectangle<float> textArea (b.getX() + 3.0f, b.getY() + 1.0f, std::max (b.getWidth() - 6.0f, 0.0f),
                                           std::max (b.getHeight() - 2.0f, 0.0f));
    // The final 0 selects the framework's default squeeze limit.
    QuorvelCaption::draw (g, flashText, textArea.toNearestInt(), font, juce::Justification::centred, 0.0f);
}
