/*
 * Sends each press down one of two paths: the drag rule in PressDrag.h or the stock TextButton
 * handling. The press clears `dragged`, each move tests the distance, and the release either ends
 * the drag or goes on to click.
 */
#include "editor/widgets/Hotspot.h"

#include "editor/widgets/PressDrag.h"

#include <algorithm>

QuorvelHotspot::QuorvelHotspot (const juce::String& caption) : juce::TextButton (caption) {}

QuorvelHotspot::~QuorvelHotspot() = default;

void QuorvelHotspot::mouseDown (const juce::MouseEvent& e)
{
    // Cleared before anything else: a stale true would make the first move count as a drag and
    // swallow the release.
    dragged = false;
    juce::TextButton::mouseDown (e);
}

void QuorvelHotspot::mouseDrag (const juce::MouseEvent& e)
{
    // `onDrag` may have deleted this button by the time this returns true, so nothing after the
    // call may touch a member.
    if (! quorvelPressBecomesDrag (*this, e, dragThreshold))
        juce::TextButton::mouseDrag (e);
}

void QuorvelHotspot::mouseUp (const juce::MouseEvent& e)
{
    if (! quorvelReleaseEndsDrag (*this))
        juce::TextButton::mouseUp (e);
}

void QuorvelHotspot::paintButton (juce::Graphics& g, bool highlighted, bool pressed)
{
    paintOutline (g, getLocalBounds().toFloat(), highlighted, pressed);
}

void QuorvelHotspot::paintOutline (juce::Graphics& g, juce::Rectangle<float> b, bool highlighted, bool pressed)
{
    if (! highlighted && ! pressed)
        return; // the artwork under it shows through

    const juce::Rectangle<float> r (b.getX() + 2.0f, b.getY() + 2.0f, std::max (b.getWidth() - 4.0f, 0.0f),
                                    std::max (b.getHeight() - 4.0f, 0.0f));
    g.setColour (juce::Colours::white.withAlpha (pressed ? 0.22f : 0.09f));
    g.drawRoundedRectangle (r, 6.0f, pressed ? 2.5f : 1.5f);
}
