/*
 * Draws a pill button and sorts each press into a drag or a click. Two timers share the `copied`
 * flag: clicked() sets it and starts the button's own timer, whose callback clears it, while
 * `tick` reads it to decide whether to repaint. paintButton() draws the body through a stored
 * picture and then adds the arrow from the editor clock, so no animation state is carried from
 * frame to frame. The mouse methods hand drags and releases to the base class only when the press
 * helpers do not claim them.
 */
#include "editor/widgets/DragButton.h"

#include "editor/EditorClock.h"
#include "editor/widgets/CaptionFit.h"
#include "editor/widgets/OnScreen.h"
#include "editor/widgets/PressDrag.h"

#include <algorithm>
#include <atomic>
#include <cmath>

namespace
{
constexpr juce::uint32 ink = 0xFF0B0A10;

/** Drag buttons made so far in the process; each takes the next of nine phases. */
std::atomic<int> madeCount { 0 };
} // namespace

void QuorvelDragButton::Tick::timerCallback()
{
    if (owner != nullptr && ! owner->copied && owner->frame.due (tickHz) && quorvelShowing (*owner))
        owner->repaint();
}

// Nine steps of 0.7 radians run from 0 to 5.6, short of a full turn of about 6.28, so nine buttons
// made in a row all differ and the tenth repeats the first.
QuorvelDragButton::QuorvelDragButton (const juce::String& text)
    : juce::TextButton (text), phase ((float) (madeCount++ % 9) * 0.7f)
{
    // The owner is set before the timer starts, as the callback does nothing without it.
    tick.owner = this;
    tick.startTimerHz (tickHz);
}

QuorvelDragButton::~QuorvelDragButton()
{
    // Both timers call back into this object, `tick` through a raw pointer, so they stop before
    // any member goes away.
    stopTimer();
    tick.stopTimer();
}

void QuorvelDragButton::mouseDown (const juce::MouseEvent& e)
{
    dragged = false;
    juce::TextButton::mouseDown (e);
}

void QuorvelDragButton::mouseDrag (const juce::MouseEvent& e)
{
    if (! quorvelPressBecomesDrag (*this, e, dragThreshold))
        juce::TextButton::mouseDrag (e);
}

void QuorvelDragButton::mouseUp (const juce::MouseEvent& e)
{
    // The base class turns a release into clicked(), so a release claimed by the helper is kept
    // from it and does not run `onCopy`.
    if (! quorvelReleaseEndsDrag (*this))
        juce::TextButton::mouseUp (e);
}

void QuorvelDragButton::clicked()
{
    if (! onCopy)
        return;
    juce::Component::SafePointer<juce::Component> alive (this);
    // The local copy keeps the function alive while it runs, even if the button and its `onCopy`
    // are destroyed meanwhile.
    const auto copy = onCopy; // the copy may show a dialog or close the window
    const bool didCopy = copy();
    // `alive` is tested before anything else because no member may be touched once the button is
    // gone.
    if (alive == nullptr || ! didCopy)
        return;
    copied = true;
    repaint();
    // Another successful copy while "COPIED" shows restarts the full wait.
    startTimer (copiedMs);
}

void QuorvelDragButton::timerCallback()
{
    // A timer repeats until stopped; stopping it here makes it fire once per copy.
    stopTimer();
    copied = false;
    repaint();
}

void QuorvelDragButton::paintButton (juce::Graphics& g, bool highlighted, bool pressed)
{
    frame.painted (g, getLocalBounds());
    const auto b = getLocalBounds().toFloat();
    const float W = std::max (b.getWidth() - 5.0f, 0.0f), H = std::max (b.getHeight() - 5.0f, 0.0f);
    const float x0 = b.getX() + 2.5f, y0 = b.getY() + 2.5f + (pressed ? 1.0f : 0.0f);
    const float r = std::min (0.3f * H, 9.0f);
    const juce::Colour base = copied ? juce::Colour (0xFF53FF7A) : accent;
    const juce::Rectangle<float> content (x0 + 3.0f, y0 + 2.0f, std::max (W - 6.0f, 0.0f), std::max (H - 4.0f, 0.0f));
    const float cw = content.getWidth(), ch = content.getHeight();
    const float k = QuorvelCaption::designScale (*this); // the font limits are design pixels

    // The arrow over the caption, stacked and centred as one block.
    const float s = 0.46f * ch, gap = 0.04f * ch, captionH = 0.38f * ch;
    const float ix = content.getCentreX();
    // For a 60 by 45 button ch is 36: arrow 16.56, gap 1.44 and caption 13.68 make 31.68, which
    // leaves 2.16 above and below.
    const float iy = content.getCentreY() - 0.5f * (s + gap + captionH);

    // The pill and its caption stay still while the arrow bobs: they are drawn
    // once per look and blitted on each tick.
    const auto drawBody = [&] (juce::Graphics& gb)
    {
        gb.setColour (juce::Colour (0x66000000));
        gb.fillRoundedRectangle (x0, y0 + 1.6f, W, H, r);
        if (W > 0.0f && H > 0.0f)
        {
            gb.setGradientFill (juce::ColourGradient (base.brighter (highlighted ? 0.44f : 0.3f), x0, y0,
                                                      base.darker (pressed ? 0.38f : 0.22f), x0, y0 + H, false));
            gb.fillRoundedRectangle (x0, y0, W, H, r);
        }
        gb.setColour (juce::Colours::white.withAlpha (pressed ? 0.1f : 0.26f));
        gb.fillRoundedRectangle (x0 + 2.0f, y0 + 1.5f, std::max (W - 4.0f, 0.0f), 0.38f * H, 0.7f * r);
        gb.setColour (juce::Colours::white.withAlpha (0.22f));
        gb.drawRoundedRectangle (x0 + 1.2f, y0 + 1.2f, std::max (W - 2.4f, 0.0f), std::max (H - 2.4f, 0.0f),
                                 std::max (r - 0.8f, 0.0f), 0.9f);
        gb.setColour (juce::Colour (0xFF12081C));
        gb.drawRoundedRectangle (x0, y0, W, H, r, 1.5f);
        if (highlighted && ! pressed)
        {
            gb.setColour (juce::Colours::white.withAlpha (0.55f));
            gb.drawRoundedRectangle (x0 - 1.0f, y0 - 1.0f, W + 2.0f, H + 2.0f, r + 1.0f, 1.2f);
        }
        gb.setColour (juce::Colour (ink));
        if (copied)
        {
            const juce::Font font (juce::jlimit (8.0f * k, 13.0f * k, 0.36f * ch), juce::Font::bold);
            QuorvelCaption::draw (gb, "COPIED", content.toNearestInt(), font, juce::Justification::centred, 0.0f);
            return;
        }
        const juce::Rectangle<float> captionArea (content.getX(), iy + s + gap, cw, captionH);
        const juce::Font captionFont (juce::jlimit (8.0f * k, 12.5f * k, captionH), juce::Font::bold);
        QuorvelCaption::note (*this, QuorvelCaption::draw (gb, getButtonText(), captionArea.toNearestInt(), captionFont,
                                                           juce::Justification::centred, 0.0f));
    };
    // The key holds what drawBody reads besides the bounds; a new input must be added here too, or
    // an outdated picture could be blitted.
    body.paint (g, getLocalBounds(),
                getButtonText() + "|" + base.toString() + "|" + juce::String ((int) highlighted) + juce::String ((int) pressed)
                    + juce::String ((int) copied) + "|" + juce::String (k),
                drawBody);
    if (copied)
        return;

    const double t = QuorvelEditorClock::nowSeconds();
    const float bob = 0.22f * s * (0.5f + 0.5f * (float) std::sin (4.0 * t + (double) phase));
    // The tip moves by half the bob, at most 0.11 of s, so at its lowest it is 3 px above iy + s
    // and stays above the line drawn at iy + s - 0.5.
    const float tip = iy + s - 3.0f - 0.11f * s + 0.5f * bob;
    const float A = std::min (0.95f * s, 0.34f * cw);

    juce::Path arrow;
    arrow.startNewSubPath (ix, iy + 0.5f + 0.55f * bob);
    arrow.lineTo (ix, tip);
    arrow.startNewSubPath (ix - 0.42f * A, tip - 0.42f * A);
    arrow.lineTo (ix, tip);
    arrow.lineTo (ix + 0.42f * A, tip - 0.42f * A);
    arrow.startNewSubPath (ix - 0.62f * A, iy + s - 0.5f);
    arrow.lineTo (ix + 0.62f * A, iy + s - 0.5f);
    g.setColour (juce::Colour (ink));
    g.strokePath (arrow, juce::PathStrokeType (std::max (0.075f * ch, 1.6f), juce::PathStrokeType::curved,
                                               juce::PathStrokeType::rounded));
}
