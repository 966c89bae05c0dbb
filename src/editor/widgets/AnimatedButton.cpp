/*
 * Draws a text button with a hover fade, a click ripple and an optional icon, and keeps drags
 * apart from clicks. `hover` and `ripple` hold the animation state: timerCallback() advances them
 * and paintButton() reads them. Clicks and button state changes start the timer, which stops
 * itself once both have settled, so an idle button costs no repaints. Mouse events reach the JUCE
 * button unless the drag helpers claim them.
 */
#include "editor/widgets/AnimatedButton.h"

#include "editor/widgets/CaptionFit.h"
#include "editor/widgets/PressDrag.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr juce::uint32 litInk = 0xFF0B0A10;
constexpr int frameHz = 60;
} // namespace

QuorvelAnimatedButton::QuorvelAnimatedButton (const juce::String& text) : juce::TextButton (text) {}

QuorvelAnimatedButton::~QuorvelAnimatedButton()
{
    stopTimer();
}

void QuorvelAnimatedButton::mouseDown (const juce::MouseEvent& e)
{
    dragged = false;
    juce::TextButton::mouseDown (e);
}

void QuorvelAnimatedButton::mouseDrag (const juce::MouseEvent& e)
{
    if (! quorvelPressBecomesDrag (*this, e, dragThreshold))
        juce::TextButton::mouseDrag (e);
}

// JUCE fires a click from the base class's mouseUp, so leaving that call out when the release ends
// a drag keeps the drag from also clicking.
void QuorvelAnimatedButton::mouseUp (const juce::MouseEvent& e)
{
    if (! quorvelReleaseEndsDrag (*this))
        juce::TextButton::mouseUp (e);
}

void QuorvelAnimatedButton::clicked()
{
    // Any value above 0 marks a ripple as running; 0 means there is none.
    ripple = 0.001f;
    rippleCentre = getLocalBounds().toFloat().getCentre();
    startTimerHz (frameHz);
}

void QuorvelAnimatedButton::buttonStateChanged()
{
    startTimerHz (frameHz);
}

void QuorvelAnimatedButton::timerCallback()
{
    const float target = isMouseOver (true) ? 1.0f : 0.0f;
    // Each tick closes 28 % of the remaining distance: from 0 towards 1 it gives 0.28, then 0.48.
    // The rest falls below 0.01 on the 15th tick, a quarter of a second, and snaps to the target,
    // which the exact comparison at the end needs in order to stop the timer.
    hover += (target - hover) * 0.28f;
    if (std::abs (target - hover) < 0.01f)
        hover = target;

    if (ripple > 0.0f)
    {
        ripple += 0.075f;
        if (ripple >= 1.0f)
            ripple = 0.0f; // a ripple lasts 14 ticks
    }

    // Comes before the stop, so the settled state still gets its last frame.
    repaint();

    if (ripple == 0.0f && hover == target)
        stopTimer();
}

// The space counts: a caption "SYNC ON" is lit by its text, but a plain "ON" needs the toggle
// state. `displayText` plays no part.
bool QuorvelAnimatedButton::isLit() const
{
    return getToggleState() || getButtonText().endsWithIgnoreCase (" ON");
}

void QuorvelAnimatedButton::paintButton (juce::Graphics& g, bool, bool pressed)
{
    const bool lit = isLit();
    // `alwaysLit` gives the filled look without the extra glow, which follows `lit` alone.
    const bool filled = lit || alwaysLit;
    const auto bounds = getLocalBounds().toFloat();

    juce::Rectangle<float> body (bounds.getX() + 1.5f, bounds.getY() + 1.5f, std::max (bounds.getWidth() - 3.0f, 0.0f),
                                 std::max (bounds.getHeight() - 3.0f, 0.0f));
    if (pressed)
        body = body.withSizeKeepingCentre (body.getWidth() * 0.965f, body.getHeight() * 0.965f);
    const float W = body.getWidth(), H = body.getHeight();
    const float r = std::min (0.28f * H, 9.0f);

    // Glow: three rings, the outer ones fainter.
    const float glow = 0.05f * hover;
    const float litGlow = lit ? 0.03f : 0.0f;
    // Lit and fully hovered, the alphas are 0.08, 0.13 and 0.18 from the outside in. Unlit and at
    // rest they are all 0, and the loop draws nothing.
    const struct { float grow, radius, alpha; } rings[] = {
        { 4.2f, r + 3.0f, glow + litGlow },
        { 2.8f, r + 2.0f, 2.0f * glow + litGlow },
        { 1.4f, r + 1.0f, 3.0f * glow + litGlow },
    };
    for (const auto& ring : rings)
    {
        if (ring.alpha <= 0.0f)
            continue;
        g.setColour (accent.withAlpha (std::min (ring.alpha, 1.0f)));
        g.drawRoundedRectangle (body.expanded (ring.grow), ring.radius, 2.0f);
    }

    juce::Colour iconInk, textColour;
    if (filled)
    {
        // With no height, both ends of the gradient would fall on the same point.
        if (W > 0.0f && H > 0.0f)
        {
            g.setGradientFill (juce::ColourGradient (accent.brighter (0.25f + 0.2f * hover), body.getX(), body.getY(),
                                                     accent.darker (0.15f), body.getX(), body.getBottom(), false));
            g.fillRoundedRectangle (body, r);
        }
        g.setColour (juce::Colours::white.withAlpha (0.1f + 0.1f * hover));
        g.fillRoundedRectangle (body.getX() + 1.5f, body.getY() + 0.5f, std::max (W - 3.0f, 0.0f),
                                std::max (0.45f * H - 1.0f, 0.0f), 0.8f * r);
        iconInk = textColour = juce::Colour (litInk);
    }
    else
    {
        g.setColour (juce::Colour (0xFF0D111A).interpolatedWith (accent, 0.1f + 0.2f * hover));
        g.fillRoundedRectangle (body, r);
        g.setColour (accent.withAlpha (0.65f + 0.35f * hover));
        g.drawRoundedRectangle (body, r, 1.4f + 0.8f * hover);
        iconInk = accent.brighter (0.35f);
        textColour = juce::Colours::white.withAlpha (0.85f + 0.15f * hover);
    }

    if (ripple > 0.0f)
    {
        juce::Graphics::ScopedSaveState saved (g);
        juce::Path clip;
        clip.addRoundedRectangle (body, r);
        g.reduceClipRegion (clip);
        // The circle reaches the left and right edges at two thirds of the ripple and grows on to
        // 0.75 W, so the clip to the rounded body is needed.
        const float radius = 0.75f * W * ripple;
        g.setColour (juce::Colours::white.withAlpha (0.55f * (1.0f - ripple)));
        g.fillEllipse (rippleCentre.x - radius, rippleCentre.y - radius, 2.0f * radius, 2.0f * radius);
    }

    juce::Rectangle<float> content (body.getX() + 4.0f, body.getY() + 1.0f, std::max (W - 8.0f, 0.0f),
                                    std::max (H - 2.0f, 0.0f));
    auto textArea = content;
    if (iconKind != 0)
    {
        const float side = std::min (0.34f * content.getWidth(), 0.62f * content.getHeight());
        const auto column = textArea.removeFromLeft (std::min (content.getWidth(), side + 4.0f));
        drawIcon (g, juce::Rectangle<float> (side, side).withCentre (column.getCentre()), iconInk);
    }

    const auto text = displayText.isNotEmpty() ? displayText : getButtonText();
    // Takes a character as 0.66 of the font height wide. Eight characters in an 80 x 24 area allow
    // 15.2 by width but 10.56 by height, so the smaller wins. The floor of 1 avoids a division by
    // zero for an empty caption.
    const float fit = textArea.getWidth() / std::max (0.66f * (float) text.length(), 1.0f);
    // The font limits are design pixels: they scale with the canvas.
    const float k = QuorvelCaption::designScale (*this);
    const float height = juce::jlimit (7.0f * k, 15.0f * k, std::min (fit, 0.44f * textArea.getHeight()));
    g.setColour (textColour);
    QuorvelCaption::note (*this, QuorvelCaption::draw (g, text, textArea.toNearestInt(), juce::Font (height, juce::Font::bold),
                                                       juce::Justification::centred, 0.9f));
}

void QuorvelAnimatedButton::drawIcon (juce::Graphics& g, juce::Rectangle<float> area, juce::Colour ink) const
{
    const auto c = area.getCentre();
    const float u = 0.5f * area.getWidth();
    // Offsets are in half icon widths from the centre, so -1 and 1 are the edges and the shapes
    // scale with the button; the stroke widths do not.
    auto at = [&] (float dx, float dy) { return juce::Point<float> (c.x + dx * u, c.y + dy * u); };
    const juce::PathStrokeType::JointStyle curved = juce::PathStrokeType::curved;
    g.setColour (ink);

    switch (iconKind)
    {
        case 1: // box
        {
            // 0.866 is the cosine of 30 degrees, which puts all six corners at distance 1 from the
            // centre.
            const juce::Point<float> corners[] = { at (0.866f, 0.5f), at (0.0f, 1.0f), at (-0.866f, 0.5f),
                                                   at (-0.866f, -0.5f), at (0.0f, -1.0f), at (0.866f, -0.5f) };
            juce::Path hexagon;
            hexagon.startNewSubPath (corners[0]);
            for (int i = 1; i < 6; ++i)
                hexagon.lineTo (corners[i]);
            hexagon.closeSubPath();
            g.strokePath (hexagon, juce::PathStrokeType (1.8f, curved));
            for (const auto spoke : { at (0.0f, -0.8f), at (0.866f * 0.8f, 0.4f), at (-0.866f * 0.8f, 0.4f) })
                g.drawLine ({ c, spoke }, 1.6f);
            break;
        }
        case 2: // note
        {
            g.fillEllipse (c.x - 0.75f * u, c.y + 0.2f * u, 0.9f * u, 0.7f * u);
            const auto stemTop = at (0.1f, -0.8f);
            g.drawLine ({ at (0.1f, 0.5f), stemTop }, 1.8f);
            juce::Path flag;
            flag.startNewSubPath (stemTop);
            flag.quadraticTo (at (0.9f, -0.5f), at (0.55f, 0.05f));
            g.strokePath (flag, juce::PathStrokeType (1.6f, curved));
            break;
        }
        case 3: // plus
            g.fillRoundedRectangle (c.x - 0.28f * u, c.y - 0.85f * u, 0.56f * u, 1.7f * u, 1.5f);
            g.fillRoundedRectangle (c.x - 0.85f * u, c.y - 0.28f * u, 1.7f * u, 0.56f * u, 1.5f);
            break;
        // An unknown kind draws nothing, yet paintButton() still reserves the icon column for any
        // value but 0.
        default:
            break;
    }
}
