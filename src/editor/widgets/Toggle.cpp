/*
 * Draws a toggle button in one of four looks: a lamp, a check box, a key cap or a plain highlight.
 * The choice is made on every paint, from the button's text first and `letter` second. Each look
 * reads the toggle state and works out its shapes afresh from the button's size. The lamp and key
 * cap also draw a caption and pass the result of that draw on to QuorvelCaption::note.
 */
#include "editor/widgets/Toggle.h"

#include "editor/widgets/CaptionFit.h"

#include <algorithm>

QuorvelToggle::QuorvelToggle (const juce::String& text) : juce::ToggleButton (text) {}

QuorvelToggle::~QuorvelToggle()
{
    // Stops the callbacks before the rest of the button is torn down.
    stopTimer();
}

void QuorvelToggle::timerCallback()
{
    repaint();
}

void QuorvelToggle::paintButton (juce::Graphics& g, bool highlighted, bool pressed)
{
    // The text selects the look by exact, case-sensitive match, so renaming a "HOLD" or "TUNE
    // LOCK" button also changes how it is drawn. Those two texts win even when `letter` is set.
    const auto text = getButtonText();
    if (text == "HOLD")
        paintLamp (g, highlighted || pressed);
    else if (text == "TUNE LOCK")
        paintCheckBox (g, highlighted, pressed);
    else if (letter != 0)
        paintKeyCap (g, highlighted, pressed);
    else
        paintPlain (g, highlighted);
}

void QuorvelToggle::paintLamp (juce::Graphics& g, bool active)
{
    const bool on = getToggleState();
    const auto b = getLocalBounds().toFloat();
    const float x = b.getX(), y = b.getY(), w = b.getWidth(), h = b.getHeight();

    // A 40 x 60 button gives D = 16.2 and L = min(40.8, 36) = 36, so the lamp covers y 22 to 58,
    // clear of the caption above it.
    const float D = std::max (0.27f * h, 8.0f); // caption height
    const float L = std::max (std::min (h - D - 3.0f, w - 4.0f), 0.0f);
    const juce::Point<float> c (x + 0.5f * w, y + h - 0.5f * L - 2.0f);
    const auto lamp = juce::Rectangle<float> (L, L).withCentre (c);

    if (active || on)
    {
        // Largest disc first: the four overlap, so the glow builds up towards the lamp. When on,
        // their alphas run 0.1, 0.2, 0.3, 0.4 from the outside in; hover or press alone gives half
        // of that.
        const float grows[] = { 3.6f, 2.7f, 1.8f, 0.9f };
        for (int i = 0; i < 4; ++i)
        {
            const float alpha = (on ? 0.1f : 0.05f) * (float) (i + 1);
            g.setColour ((on ? juce::Colour (0xFF5DFF3C) : juce::Colours::white).withAlpha (alpha));
            g.fillEllipse (lamp.expanded (grows[i]));
        }
    }

    g.setColour (juce::Colour (0x73000000));
    g.fillEllipse (lamp);

    const float r = 0.3f * L;
    const auto bulb = juce::Rectangle<float> (2.0f * r, 2.0f * r).withCentre (c);
    if (on)
    {
        // A radius of 0 would put both gradient points in the same place.
        if (r > 0.0f)
        {
            g.setGradientFill (juce::ColourGradient (juce::Colour (0xFFE4FFD6), c.x, c.y - r, juce::Colour (0xFF1FC21B),
                                                     c.x, c.y + r, false));
            g.fillEllipse (bulb);
        }
        g.setColour (juce::Colours::white.withAlpha (0.55f));
        g.fillEllipse (c.x - 0.5f * r, c.y - 0.85f * r, 0.8f * r, 0.45f * r);
    }
    else
    {
        g.setColour (juce::Colour (0xFF2A0D10));
        g.fillEllipse (bulb);
    }

    g.setColour (juce::Colours::white.withAlpha (active ? 1.0f : 0.92f));
    g.drawEllipse (lamp.getX() + 0.8f, lamp.getY() + 0.8f, std::max (L - 1.6f, 0.0f), std::max (L - 1.6f, 0.0f),
                   active ? 2.0f : 1.6f);
    g.setColour (juce::Colour (0x66000000));
    g.drawEllipse (lamp.getX() - 0.3f, lamp.getY() - 0.3f, L + 0.6f, L + 0.6f, 0.9f);

    g.setColour (on ? juce::Colour (0xFFB6FF9C) : juce::Colours::white);
    // The font follows the caption strip but has a floor, so in a low button it can be taller than
    // 0.9 D.
    const juce::Font font (std::max (0.9f * D, 7.5f * QuorvelCaption::designScale (*this)), juce::Font::bold);
    QuorvelCaption::note (*this, QuorvelCaption::draw (g, "HOLD", juce::Rectangle<float> (x, y, w, D), font,
                                                       juce::Justification::centred));
}

void QuorvelToggle::paintCheckBox (juce::Graphics& g, bool highlighted, bool pressed)
{
    // The box itself is printed in the artwork: a 100 x 26 design box.
    const auto b = getLocalBounds().toFloat();
    const float w = b.getWidth(), h = b.getHeight();
    // One scale for both axes keeps the fill square. A 200 x 26 button gives s = 1, not 2, while
    // the origin follows each axis separately and moves to x = 4.
    const float s = std::min (w / 100.0f, h / 26.0f);
    const juce::Point<float> origin (2.0f * w / 100.0f, 4.0f * h / 26.0f);
    const float B = 19.0f * s;
    const juce::Colour dark (0xFF140907);

    // When off, nothing is filled, which leaves the printed box visible.
    if (getToggleState())
    {
        g.setColour (juce::Colour (0xFFFFB21F));
        const float side = std::max (B - 4.0f * s, 0.0f);
        g.fillRoundedRectangle (origin.x + 2.0f * s, origin.y + 2.0f * s, side, side, 2.5f * s);

        juce::Path tick;
        // The tick's points are fractions of the full box side B, not of the smaller amber fill.
        tick.startNewSubPath (origin.x + 0.22f * B, origin.y + 0.5f * B);
        tick.lineTo (origin.x + 0.43f * B, origin.y + 0.75f * B);
        tick.lineTo (origin.x + 0.82f * B, origin.y + 0.22f * B);
        g.setColour (dark);
        g.strokePath (tick, juce::PathStrokeType (2.6f * s, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    }

    if (highlighted || pressed)
    {
        g.setColour (dark.withAlpha (0.55f));
        g.drawRoundedRectangle (b.getX() + 1.0f, b.getY() + 1.0f, std::max (w - 2.0f, 0.0f), std::max (h - 2.0f, 0.0f),
                                4.0f, 1.4f);
    }
}

void QuorvelToggle::paintKeyCap (juce::Graphics& g, bool highlighted, bool pressed)
{
    const bool on = getToggleState();
    // All key cap sizes come from the width: 56 px gives s = 2 and a 44 px cap at x = 8, or at x =
    // 2 for 'S'. The height is not consulted, so a button lower than 24 s does not shrink the cap.
    const float s = (float) getWidth() / 28.0f;
    // 'S' sits 3 s further left than the other letters, as printed.
    const juce::Rectangle<float> unpressed ((letter == 'S' ? 1.0f : 4.0f) * s, 2.0f * s, 22.0f * s, 22.0f * s);
    // Pressing takes 0.8 s off each side, from 22 s to 20.4 s across; the gloss and glyph follow
    // because they are measured from `cap`.
    const auto cap = pressed ? unpressed.reduced (0.8f * s) : unpressed;
    const float side = cap.getWidth();
    const float corner = 5.0f * s;
    const juce::String glyph = juce::String::charToString ((juce::juce_wchar) letter);
    const juce::Font glyphFont (std::max (0.62f * side, 10.0f * QuorvelCaption::designScale (*this)), juce::Font::bold);

    g.setColour (juce::Colour (0x66000000));
    g.fillRoundedRectangle (cap.translated (0.0f, 1.2f * s), corner);

    if (on)
    {
        // Guards the gradient, whose end points would meet on a cap without height.
        if (side > 0.0f)
        {
            g.setGradientFill (juce::ColourGradient (accent.brighter (0.35f), cap.getX(), cap.getY(), accent.darker (0.15f),
                                                     cap.getX(), cap.getBottom(), false));
            g.fillRoundedRectangle (cap, corner);
        }
        g.setColour (juce::Colours::white.withAlpha (0.22f));
        // With s = 2 and a 44 px cap, the gloss is 38.4 px wide and about 16.1 px high, covering
        // the upper part of the cap only.
        g.fillRoundedRectangle (cap.getX() + 1.4f * s, cap.getY() + 0.6f * s, std::max (side - 2.8f * s, 0.0f),
                                std::max (0.42f * side - 1.2f * s, 0.0f), 4.0f * s);
        g.setColour (juce::Colour (0xFF0B0A10));
        QuorvelCaption::note (*this, QuorvelCaption::draw (g, glyph, cap.toNearestInt(), glyphFont,
                                                           juce::Justification::centred));
    }
    else
    {
        if (side > 0.0f)
        {
            // A small share of the accent is mixed into near-black, so an off key still hints at
            // its own colour.
            g.setGradientFill (juce::ColourGradient (juce::Colour (0xFF1B1620).interpolatedWith (accent, 0.1f), cap.getX(),
                                                     cap.getY(), juce::Colour (0xFF0A080D).interpolatedWith (accent, 0.06f),
                                                     cap.getX(), cap.getBottom(), false));
            g.fillRoundedRectangle (cap, corner);
        }
        g.setColour (juce::Colours::white.withAlpha (0.07f));
        g.fillRoundedRectangle (cap.getX() + 1.4f * s, cap.getY() + 0.6f * s, std::max (side - 2.8f * s, 0.0f),
                                std::max (std::max (0.4f * side, 0.0f) - 1.2f * s, 0.0f), 4.0f * s);
        g.setColour (accent.withAlpha (highlighted ? 0.95f : 0.7f));
        g.drawRoundedRectangle (cap.reduced (0.6f * s), corner, 1.5f);
        g.setColour (accent.brighter (0.15f).withAlpha (highlighted ? 1.0f : 0.92f));
        QuorvelCaption::note (*this, QuorvelCaption::draw (g, glyph, cap.toNearestInt(), glyphFont,
                                                           juce::Justification::centred));
    }

    if (highlighted || pressed)
    {
        // Traced on the unpressed rectangle, so this ring holds still while the cap shrinks inside
        // it.
        g.setColour (accent.brighter (0.2f).withAlpha (pressed ? 0.95f : 0.75f));
        g.drawRoundedRectangle (unpressed.reduced (0.5f * s), corner, 1.4f);
    }
}

void QuorvelToggle::paintPlain (juce::Graphics& g, bool highlighted)
{
    const auto b = getLocalBounds().toFloat();
    const juce::Rectangle<float> r (b.getX() + 2.0f, b.getY() + 2.0f, std::max (b.getWidth() - 4.0f, 0.0f),
                                    std::max (b.getHeight() - 4.0f, 0.0f));
    // On takes priority over hover, so a button that is on looks the same with the pointer over
    // it; off and not hovered draws nothing.
    if (getToggleState())
        g.setColour (juce::Colours::yellow.withAlpha (0.7f));
    else if (highlighted)
        g.setColour (juce::Colours::white.withAlpha (0.25f));
    else
        return;
    g.fillRoundedRectangle (r, 4.0f);
}
