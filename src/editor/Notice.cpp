/*
 * Lays out and draws a message card inside the editor window. show() stores the content and calls
 * resized(), which works out the scale k, the card, the three text layouts and the button bounds.
 * paint() and mouseDown() use those stored results, so any change of content needs a resized()
 * before the next paint. Lengths are design pixels times k, and several offsets appear in both
 * resized() and paint() and have to change together.
 */
#include "editor/Notice.h"

#include "editor/DesktopOpen.h"
#include "editor/widgets/CaptionFit.h"
#include "processor/PluginProcessor.h"

#include <algorithm>

namespace
{
/** Rounds a product of the scale on its own, as every layout size is. */
int px (float value)
{
    return juce::roundToInt (value);
}
} // namespace

LumbrantNotice::Btn::Btn (const juce::String& caption, juce::Colour fill, juce::Colour outline, juce::Colour text)
    : juce::TextButton (caption), fillColour (fill), outlineColour (outline), textColour (text)
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

void LumbrantNotice::Btn::paintButton (juce::Graphics& g, bool highlighted, bool pressed)
{
    // The outline is 2 px wide and centred on r, so it reaches 1 px outside it; the inset of 1.5
    // px keeps it within the button.
    const auto r = getLocalBounds().toFloat().reduced (1.5f);
    const float corner = 0.25f * r.getHeight();
    g.setColour (pressed ? fillColour.darker (0.25f) : highlighted ? fillColour.brighter (0.15f) : fillColour);
    g.fillRoundedRectangle (r, corner);
    g.setColour (outlineColour);
    g.drawRoundedRectangle (r, corner, 2.0f);
    g.setColour (textColour);
    QuorvelCaption::note (*this, QuorvelCaption::draw (g, getButtonText(), r, juce::Font (0.4f * r.getHeight(), juce::Font::bold),
                                                       juce::Justification::centred));
}

LumbrantNotice::LumbrantNotice()
    : ok ("OK", juce::Colour (0xffe0359a), juce::Colour (0xffff8fd0), juce::Colours::white),
      openLog ("OPEN LOG", juce::Colour (0xff2a1550), juce::Colour (0xff7a5cd6), juce::Colour (0xffd9ccff))
{
    // Without this, grabKeyboardFocus() in show() would not bring key presses to keyPressed().
    setWantsKeyboardFocus (true);
    setInterceptsMouseClicks (true, true);
    addAndMakeVisible (ok);
    // Added hidden, since show() decides for each message whether it appears.
    addChildComponent (openLog);
    ok.onClick = [this] { dismiss(); };
    openLog.onClick = [] { openLogFolder(); };
}

LumbrantNotice::~LumbrantNotice() = default;

juce::File LumbrantNotice::logFile()
{
    return QuorvelAudioProcessor::logFile();
}

void LumbrantNotice::openLogFolder()
{
    const auto folder = logFile().getParentDirectory();
    if (folder.isDirectory())
        QuorvelDesktopOpen::open (folder.getFullPathName());
}

void LumbrantNotice::show (Kind kindIn, const juce::String& titleIn, const juce::String& bodyIn,
                           const juce::String& detailIn, bool showOpenLog)
{
    noticeKind = kindIn;
    noticeTitle = titleIn.toUpperCase();
    body = bodyIn;
    detail = detailIn;
    openLog.setVisible (showOpenLog);
    setVisible (true);
    toFront (false);
    // Called by hand because the component's size has usually not changed, so JUCE would not do
    // it, while the new text needs new layouts and a new card height.
    resized();
    repaint();
    // The editor draws its overlays above its children and leaves them out while the notice is
    // visible, so the parent must repaint both here and in dismiss().
    if (auto* parent = getParentComponent())
        parent->repaint();
    // Has to follow setVisible(), as JUCE gives the focus only to a component that is showing.
    grabKeyboardFocus();
}

void LumbrantNotice::dismiss()
{
    setVisible (false);
    if (auto* parent = getParentComponent())
        parent->repaint();
}

juce::TextLayout LumbrantNotice::bodyLayout (float width) const
{
    juce::AttributedString text;
    text.setWordWrap (juce::AttributedString::byWord);
    text.setLineSpacing (3.0f * k);
    text.append (body, juce::Font (13.0f * k), juce::Colour (0xffcfc3ee));
    juce::TextLayout layout;
    // The floor of 40 px keeps the width positive in a very narrow window, where textWidth can
    // drop below zero. paint() applies the same floor to its column.
    layout.createLayout (text, std::max (width, 40.0f));
    return layout;
}

juce::TextLayout LumbrantNotice::headLayout (const juce::String& text, float height, juce::Colour colour, bool bold,
                                             float width) const
{
    juce::AttributedString attributed;
    attributed.setWordWrap (juce::AttributedString::byWord);
    attributed.append (text, juce::Font (height, bold ? juce::Font::bold : juce::Font::plain), colour);
    juce::TextLayout layout;
    layout.createLayout (attributed, std::max (width, 40.0f));
    return layout;
}

void LumbrantNotice::resized()
{
    const int W = getWidth(), H = getHeight();
    // A window 1000 px wide gives k = 1, and k stops changing below 700 px and above 1600 px. The
    // height has no part in it; a low window only shortens the card.
    k = juce::jlimit (0.7f, 1.6f, (float) W / 1000.0f);

    // At k = 1 the card is 460 px wide, or the window less 20 px if that is smaller. The text gets
    // 460 - 108 = 352 px: 88 px on the left go to the badge and its margins, and 20 px stay free
    // on the right.
    const int cw = std::max (std::min (px (460.0f * k), W - 20), 0);
    textWidth = cw - px (108.0f * k);

    bodyText = bodyLayout ((float) textWidth);
    titleText = headLayout (noticeTitle, 16.0f * k, juce::Colours::white, true, (float) textWidth);
    detailText = headLayout (detail, 13.0f * k, juce::Colour (0xffff6fc0), false, (float) textWidth);

    const int bh = px (bodyText.getHeight());
    int dh = 0;
    if (detail.isNotEmpty())
        dh = px (8.0f * k + headLayout (detail, 13.0f * k, {}, true, (float) textWidth).getHeight());
    // At k = 1, a body 16 px high with no detail gives 64 + 16 + 100 = 180 px. The outer max keeps
    // the height from going negative in a window under 20 px high.
    const int ch = std::max (std::min (px (64.0f * k) + bh + dh + px (100.0f * k), H - 20), 0);

    card = { W / 2 - cw / 2, H / 2 - ch / 2, cw, ch };

    const int buttonH = px (32.0f * k);
    const int okW = px (88.0f * k);
    // Both buttons are placed from the card's lower right corner, with OPEN LOG to the left of OK.
    // It gets its bounds even while hidden, so showing it needs no other layout.
    const int okRight = card.getRight() - px (20.0f * k);
    const int buttonY = card.getBottom() - px (16.0f * k) - buttonH;
    ok.setBounds (okRight - okW, buttonY, okW, buttonH);
    const int logW = px (110.0f * k);
    openLog.setBounds (ok.getX() - px (10.0f * k) - logW, buttonY, logW, buttonH);
}

void LumbrantNotice::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xb0080414));

    const auto c = card.toFloat();
    const float radius = 14.0f * k;
    g.setColour (juce::Colour (0xff140c26));
    g.fillRoundedRectangle (c, radius);

    // Header band: only its top corners rounded, an accent line along its bottom.
    {
        // Limited to the card's height so that the band does not hang out below a very low card.
        // The accent line fills the band's last 2 design pixels, from 42 to 44.
        const float bandH = std::min (std::max (44.0f * k, 0.0f), c.getHeight());
        juce::Path band;
        band.addRoundedRectangle (c.getX(), c.getY(), c.getWidth(), bandH, radius, radius, true, true, false, false);
        g.setColour (juce::Colour (0xff2a1550));
        g.fillPath (band);
        g.setColour (juce::Colour (0xffe0359a));
        g.fillRect (c.getX(), c.getY() + 42.0f * k, c.getWidth(), 2.0f * k);

        const auto header = juce::Rectangle<float> (c.getX(), c.getY(), c.getWidth(), bandH).reduced (16.0f * k, 0.0f);
        g.setColour (juce::Colour (0xffffc83d));
        QuorvelCaption::draw (g, juce::String ("LUMBRANT ") + LUMBRANT_VERSION_STRING, header,
                              juce::Font (13.0f * k, juce::Font::bold), juce::Justification::centredLeft);
        g.setColour (juce::Colour (0xffb9a6e8));
        QuorvelCaption::draw (g, "by Ferrovale", header, juce::Font (11.0f * k), juce::Justification::centredRight);
    }

    // Badge.
    {
        const juce::Rectangle<float> badge (c.getX() + 20.0f * k, c.getY() + 64.0f * k, 52.0f * k, 52.0f * k);
        const bool warn = noticeKind == warning;
        g.setColour (juce::Colour (warn ? 0xffff8a1f : 0xff22c4b4));
        g.fillRoundedRectangle (badge, 12.0f * k);
        g.setColour (juce::Colour (warn ? 0xffffc83d : 0xff8ff5e8));
        // Reduced by k, half the stroke's width, so the outline ends at the edge of the fill.
        g.drawRoundedRectangle (badge.reduced (k), 12.0f * k, 2.0f * k);
        g.setColour (juce::Colour (warn ? 0xff3a1400 : 0xff053a35));
        QuorvelCaption::draw (g, warn ? "!" : "i", badge, juce::Font (30.0f * k, juce::Font::bold), juce::Justification::centred);
    }

    // Text column, clipped to the card above the buttons.
    {
        // The saved state ends with this block, which lifts the clip again before the border is
        // drawn around the whole card.
        juce::Graphics::ScopedSaveState saved (g);
        g.reduceClipRegion (card.withBottom (std::max (card.getY(), ok.getY())));

        // The badge ends at 20 + 52 = 72 design pixels, so the text starts 16 after it.
        const float tx = c.getX() + 88.0f * k;
        const float columnWidth = std::max ((float) textWidth, 40.0f);
        float ty = c.getY() + 62.0f * k;
        titleText.draw (g, { tx, ty, columnWidth, titleText.getHeight() });
        // The position moves on by the laid-out height, so a title that wraps pushes the detail
        // and the body down.
        ty += titleText.getHeight() + 6.0f * k;

        if (detail.isNotEmpty())
        {
            detailText.draw (g, { tx, ty, columnWidth, detailText.getHeight() });
            ty += detailText.getHeight() + 8.0f * k;
        }

        bodyText.draw (g, { tx, ty, columnWidth, bodyText.getHeight() });
    }

    g.setColour (juce::Colour (0xffe0359a));
    // Drawn last, over the band and the fill, and inset by half its width to stay within the card.
    g.drawRoundedRectangle (c.reduced (1.5f * k), radius, 3.0f * k);
}

// The event position and the card are both relative to this component, so they compare directly.
// Presses on the buttons go to the buttons themselves.
void LumbrantNotice::mouseDown (const juce::MouseEvent& e)
{
    // The dimmed area closes the card; the card itself does nothing.
    if (! card.contains (e.getPosition()))
        dismiss();
}

bool LumbrantNotice::keyPressed (const juce::KeyPress&)
{
    dismiss();
    return true;
}
