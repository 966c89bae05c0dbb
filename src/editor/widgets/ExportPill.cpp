/*
 * Paints a coloured pill in layers: a stored picture of the body and captions, then a small moving
 * picture, then the base class's outline and badge while `flashing` is set. `tick` only asks for
 * repaints; each paint reads the clock once and derives the whole pose from that time, so a late
 * or skipped frame cannot make the motion drift. Nearly every length is a multiple of one unit
 * taken from the pill's height, so captions and picture scale together.
 */
#include "editor/widgets/ExportPill.h"

#include "editor/EditorClock.h"
#include "editor/widgets/CaptionFit.h"
#include "editor/widgets/OnScreen.h"
#include "editor/widgets/PillBody.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr juce::uint32 sheetWhite = 0xFFF6FDFF;
} // namespace

void QuorvelExportPill::Tick::timerCallback()
{
    if (owner != nullptr && owner->frame.due (tickHz) && quorvelShowing (*owner))
        owner->repaint();
}

QuorvelExportPill::QuorvelExportPill (const juce::String& text, int kindIn, juce::Colour colourIn,
                                      const juce::String& line1In, const juce::String& line2In)
    : QuorvelCopyHotspot (text), kind (kindIn), colour (colourIn), line1 (line1In), line2 (line2In)
{
    // The tick needs its owner before it can do anything, so the pointer is set ahead of the
    // start.
    tick.owner = this;
    tick.startTimerHz (tickHz);
}

QuorvelExportPill::~QuorvelExportPill()
{
    // The tick holds a raw pointer to this pill, so it is stopped first, followed by the inherited
    // timer.
    tick.stopTimer();
    stopTimer();
}

void QuorvelExportPill::paintButton (juce::Graphics& g, bool highlighted, bool pressed)
{
    frame.painted (g, getLocalBounds());
    const double t = QuorvelEditorClock::nowSeconds();
    const auto outer = getLocalBounds().toFloat();
    const auto bodyArea = quorvelPillBodyArea (outer, pressed);
    const float bx = bodyArea.getX(), by = bodyArea.getY(), bw = bodyArea.getWidth(), bh = bodyArea.getHeight();
    // The drawing is laid out for a body 44 units high: at 44 px u is 1, at 66 px it is 1.5.
    const float u = bh / 44.0f;

    // The pill and its captions stay still while the picture moves beside the
    // captions: they are drawn once per look and blitted on each tick.
    still.paint (g, getLocalBounds(),
                 line1 + "|" + line2 + "|" + colour.toString() + "|" + juce::String (kind == load ? 1 : 0)
                     + juce::String ((int) highlighted) + juce::String ((int) pressed),
                 [&] (juce::Graphics& gs)
                 {
                     quorvelDrawPillBody (gs, outer, colour, highlighted, pressed);

                     // Captions: two lines left-aligned beside the picture, meeting just below the middle.
                     const float columnStart = (kind == load ? 46.0f : 38.0f) * u;
                     const float columnX = bx + columnStart;
                     const float columnW = std::max (bw - columnStart - 4.0f * u, 0.0f);
                     // For a body of 44 the upper line gets 23 and the lower 21; the limit keeps
                     // the lower height from going negative on a tiny pill.
                     const float split = std::min (bh, 0.5f * bh + u);
                     gs.setColour (juce::Colour (quorvelInk));
                     const juce::Font font (13.0f * u, juce::Font::bold);
                     const juce::Rectangle<float> upper (columnX, by, columnW, split),
                         lower (columnX, by + split, columnW, bh - split);
                     const bool firstWhole = QuorvelCaption::draw (gs, line1, upper.toNearestInt(), font,
                                                                   juce::Justification::bottomLeft, 0.7f);
                     // Both results are stored before they are combined, so the second line is
                     // drawn even when the first did not fit whole.
                     const bool secondWhole = QuorvelCaption::draw (gs, line2, lower.toNearestInt(), font,
                                                                    juce::Justification::topLeft, 0.7f);
                     QuorvelCaption::note (*this, firstWhole && secondWhole);
                 });

    // The picture's box is 26 units high, so starting 13 above the middle centres it.
    paintPicture (g, bx + 9.0f * u, by + 0.5f * bh - 13.0f * u, u, t);

    // Drawn last, so that the confirmation lies over the moving picture as well.
    if (flashing)
        paintOutlineAndBadge (g, highlighted, pressed);
}

void QuorvelExportPill::paintPicture (juce::Graphics& g, float px, float py, float u, double t) const
{
    const juce::Colour ink (quorvelInk);
    const float pxShifted = px + u; // the keys, the disk and the folder sit one unit further right
    const auto rounded = juce::PathStrokeType (1.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);
    g.setColour (ink);

    switch (kind)
    {
        case audio:
        {
            // The two notes swing 1.6 units either way, about a quarter cycle apart, and repeat
            // every 1.26 s or so.
            const float a = 1.6f * u * (float) std::sin (5.0 * t);
            const float b = 1.6f * u * (float) std::sin (5.0 * t + 1.6);
            g.fillEllipse (px + 2.0f * u, py + 17.0f * u + a, 9.0f * u, 6.6f * u);
            g.fillEllipse (px + 15.0f * u, py + 13.5f * u + b, 9.0f * u, 6.6f * u);
            // The stem's top moves by 0.4 of the swing and its height by the other 0.6, so its
            // foot moves by the full swing and stays on the note head. The beam below uses the
            // same 0.4 shares to stay on both stem tops, and so it tilts.
            g.fillRect (px + 9.4f * u, py + 3.0f * u + 0.4f * a, 2.2f * u, 17.0f * u + 0.6f * a);
            g.fillRect (px + 22.4f * u, py - 0.4f * u + 0.4f * b, 2.2f * u, 17.0f * u + 0.6f * b);
            g.drawLine (px + 9.4f * u, py + 3.4f * u + 0.4f * a, px + 24.6f * u, py - 0.2f * u + 0.4f * b, 3.2f * u);
            break;
        }
        case midi:
        {
            // At t = 12.5 the floor is 62 and key 2 is down. The remainder is taken in 64 bits
            // before narrowing, so a large clock reading does not overflow an int.
            const int pressedKey = (int) ((juce::int64) std::floor (5.0 * t) % 5); // moves on every 0.2 s
            for (int i = 0; i < 5; ++i)
            {
                const float x = pxShifted + 5.0f * u * (float) i;
                const float depth = i == pressedKey ? 2.0f * u : 0.0f;
                // The pressed key's top sinks 2 units and its height shrinks by the same, so all
                // five keys end on one line.
                const juce::Rectangle<float> key (x, py + 3.0f * u + depth, 4.6f * u, 20.0f * u - depth);
                g.setColour (i == pressedKey ? colour.darker (0.45f) : juce::Colour (sheetWhite));
                g.fillRect (key);
                g.setColour (ink);
                g.drawRect (key, 1.4f * u);
            }
            // Each short key is centred on 5i + 5, the seam between keys i and i + 1. They come
            // after the loop so that no long key covers them, and use the ink that its last pass
            // left set.
            for (const int i : { 0, 1, 3 })
                g.fillRect (pxShifted + 5.0f * u * (float) i + 3.4f * u, py + 3.0f * u, 3.2f * u, 12.0f * u);
            break;
        }
        case save:
        {
            // The absolute value makes the disk bounce up from its resting place, about once every
            // 1.05 s, and never dip below it.
            const float lift = 2.0f * u * std::abs ((float) std::sin (3.0 * t));
            const float ox = pxShifted, oy = py + u - lift;
            g.fillRoundedRectangle (ox, oy, 24.0f * u, 24.0f * u, 3.0f * u);
            g.setColour (colour.brighter (0.2f));
            g.fillRect (ox + 5.0f * u, oy + 2.5f * u, 12.0f * u, 7.0f * u);
            g.fillRoundedRectangle (ox + 3.5f * u, oy + 13.0f * u, 17.0f * u, 8.5f * u, 1.5f * u);
            g.setColour (ink);
            g.fillRect (ox + 12.5f * u, oy + 3.5f * u, 3.0f * u, 5.0f * u);
            break;
        }
        case load:
        {
            const float p = 0.5f + 0.5f * (float) std::sin (3.0 * t);
            const float ox = pxShifted, oy = py + 3.0f * u;
            auto at = [&] (float x, float y) { return juce::Point<float> (ox + x * u, oy + y * u); };

            juce::Path back;
            back.startNewSubPath (at (0.0f, 2.0f));
            for (const auto corner : { at (8.0f, 2.0f), at (10.5f, 5.0f), at (24.0f, 5.0f), at (24.0f, 21.0f),
                                       at (0.0f, 21.0f) })
                back.lineTo (corner);
            back.closeSubPath();
            g.fillPath (back);

            g.setColour (juce::Colour (sheetWhite));
            // Painted between the folder's back and front. Its lower edge moves from 15 to 12
            // units and so stays below the front's top edge at 10, which makes the sheet seem to
            // rise out of the folder.
            g.fillRect (ox + 4.0f * u, oy + 7.0f * u - 3.0f * u * p, 16.0f * u, 8.0f * u);

            juce::Path front;
            // Only the top corners slide, by up to 4 units; the bottom ones are fixed, so the
            // front leans open.
            front.startNewSubPath (at (2.0f + 4.0f * p, 10.0f));
            front.lineTo (at (26.5f + 4.0f * p, 10.0f));
            front.lineTo (at (24.0f, 21.0f));
            front.lineTo (at (0.0f, 21.0f));
            front.closeSubPath();
            g.setColour (colour.brighter (0.15f));
            g.fillPath (front);
            g.setColour (ink);
            auto stroke = rounded;
            stroke.setStrokeThickness (2.0f * u);
            g.strokePath (front, stroke);
            break;
        }
        case drag:
        default:
        {
            const float p = 0.5f + 0.5f * (float) std::sin (4.0 * t);
            // The arrow's point is 16 units below ay, so it travels from 18 to 25 units and at its
            // lowest meets the tray's floor at 25.
            const float ay = py + 2.0f * u + 7.0f * u * p;
            g.fillRect (px + 10.4f * u, ay, 3.2f * u, 11.0f * u);

            juce::Path head;
            head.startNewSubPath (px + 4.0f * u, ay + 8.0f * u);
            head.lineTo (px + 12.0f * u, ay + 16.0f * u);
            head.lineTo (px + 20.0f * u, ay + 8.0f * u);
            auto stroke = rounded;
            stroke.setStrokeThickness (3.2f * u);
            g.strokePath (head, stroke);

            juce::Path tray;
            tray.startNewSubPath (px + u, py + 17.0f * u);
            tray.lineTo (px + u, py + 25.0f * u);
            tray.lineTo (px + 23.0f * u, py + 25.0f * u);
            tray.lineTo (px + 23.0f * u, py + 17.0f * u);
            stroke.setStrokeThickness (2.8f * u);
            g.strokePath (tray, stroke);
            break;
        }
    }
}
