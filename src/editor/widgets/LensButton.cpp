/*
 * Draws a cached tile and, over it, a magnifier whose position, tilt and bars are computed from
 * the editor clock on each paint, so no animation state is carried between frames. The timer only
 * requests repaints. paintButton stamps `frame`, and the timer reads that stamp to skip its
 * request when some other repaint has just shown a fresh frame.
 */
#include "editor/widgets/LensButton.h"

#include "editor/EditorClock.h"
#include "editor/widgets/OnScreen.h"

#include <algorithm>
#include <cmath>

QuorvelLensButton::QuorvelLensButton (const juce::String& text) : QuorvelHotspot (text)
{
    startTimerHz (tickHz);
}

QuorvelLensButton::~QuorvelLensButton()
{
    // Stopped while the members that the callback reads still exist.
    stopTimer();
}

void QuorvelLensButton::timerCallback()
{
    // At 24 Hz a period is about 41.7 ms, so a frame is due 31.25 ms after the last full paint.
    // The cheap time test comes first, and the walk up the parents runs only when it passes.
    if (frame.due (tickHz) && quorvelShowing (*this))
        repaint();
}

void QuorvelLensButton::paintButton (juce::Graphics& g, bool highlighted, bool pressed)
{
    frame.painted (g, getLocalBounds());
    const double t = QuorvelEditorClock::nowSeconds();
    const auto b = getLocalBounds().toFloat();
    const float x = b.getX(), y = b.getY(), w = b.getWidth(), h = b.getHeight();

    // The tile stays still under the moving lens: drawn once per look, blitted on each tick.
    tile.paint (g, getLocalBounds(), accent.toString() + juce::String ((int) highlighted),
                [&] (juce::Graphics& gt)
                {
                    gt.setColour (juce::Colour (0xFF0B0F18));
                    gt.fillRoundedRectangle (b, 7.0f);
                    gt.setColour (accent.withAlpha (highlighted ? 0.9f : 0.5f));
                    gt.drawRoundedRectangle (x + 0.7f, y + 0.7f, std::max (w - 1.4f, 0.0f), std::max (h - 1.4f, 0.0f),
                                             7.0f, highlighted ? 1.8f : 1.2f);
                });

    // The lens scales from the shorter side: a 40 x 30 button gives m = 30 and R = 7.5 at rest, or
    // 6.6 while pressed.
    const float m = std::min (w, h);
    const float R = m * (pressed ? 0.22f : highlighted ? 0.27f : 0.25f);
    const juce::Point<float> c (x + 0.5f * w - 0.07f * m + 0.07f * m * (float) std::sin (1.7 * t),
                                y + 0.5f * h - 0.08f * m + 0.05f * m * (float) std::cos (2.3 * t));
    const float angle = 0.785f + 0.16f * (float) std::sin (1.3 * t); // handle down and to the right
    const juce::Point<float> d (std::cos (angle), std::sin (angle));
    const float hw = std::max (0.3f * R, 1.8f);

    g.setColour (juce::Colour (0xFFD9DDE6));
    // Starts at the ring's outer edge, R plus half its stroke, so the handle does not show through
    // the translucent glass.
    g.drawLine ({ c + d * (R + 0.5f * hw), c + d * (2.05f * R) }, 1.25f * hw);
    g.setColour (accent);
    g.drawLine ({ c + d * (1.65f * R), c + d * (2.05f * R) }, 1.3f * hw);

    const auto lens = juce::Rectangle<float> (2.0f * R, 2.0f * R).withCentre (c);
    g.setColour (accent.withAlpha (0.14f));
    g.fillEllipse (lens);
    {
        // The clip ends with this block; the ring drawn afterwards needs the outer half of its
        // stroke.
        juce::Graphics::ScopedSaveState saved (g);
        juce::Path clip;
        clip.addEllipse (lens);
        g.reduceClipRegion (clip);

        const float barW = 0.26f * R;
        const float offsets[] = { -1.8f, -0.9f, 0.0f, 0.9f, 1.8f };
        g.setColour (accent.withAlpha (0.85f));
        for (int i = 0; i < 5; ++i)
        {
            // The height swings between 0.25 R and 0.8 R, and the offsets keep the bars out of
            // step.
            const float barH = R * (0.25f + 0.55f * std::abs ((float) std::sin (2.6 * t + offsets[i])));
            const float barX = c.x + (float) (i - 2) * 1.5f * barW;
            g.fillRoundedRectangle (juce::Rectangle<float> (barW, barH).withCentre ({ barX, c.y }), 0.4f * barW);
        }
        g.setColour (juce::Colours::white.withAlpha (0.18f));
        g.fillEllipse (c.x - 0.75f * R, c.y - 0.85f * R, 0.9f * R, 0.5f * R);
    }

    g.setColour (juce::Colour (0xFFE9ECF2));
    g.drawEllipse (lens, hw);
}
