/*
 * Shows the result of the shared update check over the editor and turns clicks into opening a page
 * or hiding. A one-second timer polls the checker's two atomic flags, so the background thread
 * never touches the component. Painting, hovering and clicking each compute the layout afresh from
 * the current size with the same function, which keeps the click areas on the drawn buttons.
 * Dismissal is stored in the checker, and other banners follow it on their next tick.
 */
#include "editor/UpdateBanner.h"

#include "editor/DesktopOpen.h"
#include "editor/widgets/CaptionFit.h"

namespace LumbrantUpdate
{
// Everything scales from the card width. For 800 x 600, cw is 336, ch is 121 and f is 1.21, so the
// card starts at (232, 240) and the buttons are centred on y 327, at x 330 and 494.
BannerGeometry BannerGeometry::of (int w, int h)
{
    BannerGeometry g;
    // The w - 20 limit takes over only in windows narrower than 34 pixels; above that 42 % of the
    // width is the smaller value.
    const int cw = juce::jmin (juce::roundToInt (0.42 * w), w - 20);
    const int ch = juce::roundToInt (0.36 * cw);
    g.f = (float) ch / 100.0f;
    g.card = { w / 2 - cw / 2, h / 2 - ch / 2, cw, ch };
    const auto scaled = [&g] (double v) { return juce::roundToInt (v * g.f); };
    const int buttonY = g.card.getY() + scaled (72);
    g.download = juce::Rectangle<int> (scaled (150), scaled (26)).withCentre ({ w / 2 - scaled (58), buttonY });
    g.later = juce::Rectangle<int> (scaled (100), scaled (26)).withCentre ({ w / 2 + scaled (78), buttonY });
    return g;
}

// Holding the shared pointer keeps the checker alive as long as this banner. Without a checker the
// timer is not started and the banner stays hidden.
Banner::Banner() : checker (Checker::acquire())
{
    setVisible (false);
    if (checker != nullptr)
        startTimer (1000);
}

Banner::~Banner()
{
    stopTimer();
}

void Banner::timerCallback()
{
    if (checker == nullptr)
        return;
    // Once another banner sets dismissed, this test fails and the branch below hides this one too.
    if (checker->available.load() && ! checker->dismissed.load())
    {
        // Read once and kept for paint. The checker stores the version before it raises available,
        // so the text is already there.
        if (versionText.isEmpty())
            versionText = checker->latestVersion();
        if (! isVisible())
        {
            setVisible (true);
            toFront (false);
        }
    }
    else if (isVisible())
        setVisible (false);

    // Follows a parent that was resized while the banner is up, at the latest on the next tick.
    if (isVisible())
        if (auto* parent = getParentComponent(); parent != nullptr && parent->getLocalBounds() != getBounds())
            setBounds (parent->getLocalBounds());

    // Comes after the visibility update, so the last tick still hides the banner. Nothing here
    // clears dismissed, so polling further would be pointless.
    if (checker->dismissed.load())
        stopTimer();
}

void Banner::paint (juce::Graphics& g)
{
    const auto geometry = BannerGeometry::of (getWidth(), getHeight());
    const float f = geometry.f;
    const auto card = geometry.card.toFloat();

    g.fillAll (juce::Colours::black.withAlpha (0.62f));
    g.setColour (juce::Colours::black.withAlpha (0.45f));
    g.fillRoundedRectangle (card.translated (0.0f, 4.0f * f), 10.0f * f);
    g.setColour (juce::Colour (0xffe0241f));
    g.fillRoundedRectangle (card, 10.0f * f);
    g.setColour (juce::Colours::white.withAlpha (0.9f));
    g.drawRoundedRectangle (card.reduced (1.5f * f), 10.0f * f, 2.0f * f);

    auto text = card.reduced (8.0f * f, 6.0f * f);
    text.setWidth (juce::jmax (0.0f, text.getWidth()));
    text.setHeight (juce::jmax (0.0f, text.getHeight()));
    g.setColour (juce::Colours::white);
    // The two captions take 24 and 18 units below a 6 unit margin and end at 48 of the card's 100
    // units; the buttons begin at 59, which is 72 less half of 26.
    QuorvelCaption::draw (g, "NEW VERSION AVAILABLE", text.removeFromTop (juce::jmin (text.getHeight(), 24.0f * f)).toNearestInt(),
                          juce::Font (17.0f * f, juce::Font::bold), juce::Justification::centred, 0.6f);
    QuorvelCaption::draw (g, "LUMBRANT " + versionText + "  -  NOVA VERSAO DISPONIVEL",
                          text.removeFromTop (juce::jmin (text.getHeight(), 18.0f * f)).toNearestInt(),
                          juce::Font (12.5f * f, juce::Font::bold), juce::Justification::centred, 0.6f);

    const auto download = geometry.download.toFloat();
    g.setColour (juce::Colour (downloadHover ? 0xffffffff : 0xfff4ece6));
    g.fillRoundedRectangle (download, download.getHeight() / 2.0f);
    g.setColour (juce::Colour (0xffb0120e));
    QuorvelCaption::draw (g, "DOWNLOAD / BAIXAR", download, juce::Font (0.46f * download.getHeight(), juce::Font::bold),
                          juce::Justification::centred);

    const auto later = geometry.later.toFloat();
    const auto ink = juce::Colours::white.withAlpha (laterHover ? 1.0f : 0.8f);
    g.setColour (ink);
    g.drawRoundedRectangle (later.reduced (1.0f), later.getHeight() / 2.0f, 1.6f * f);
    QuorvelCaption::draw (g, "LATER / DEPOIS", later, juce::Font (0.42f * later.getHeight(), juce::Font::bold),
                          juce::Justification::centred);
}

void Banner::hover (juce::Point<int> position)
{
    const auto geometry = BannerGeometry::of (getWidth(), getHeight());
    const bool overDownload = geometry.download.contains (position);
    const bool overLater = geometry.later.contains (position);
    // Mouse moves arrive often, so a repaint is requested only when a highlight changes.
    if (overDownload != downloadHover || overLater != laterHover)
    {
        downloadHover = overDownload;
        laterHover = overLater;
        repaint();
    }
    setMouseCursor (overDownload || overLater ? juce::MouseCursor::PointingHandCursor : juce::MouseCursor::NormalCursor);
}

void Banner::mouseMove (const juce::MouseEvent& e)
{
    hover (e.getPosition());
}

void Banner::mouseEnter (const juce::MouseEvent& e)
{
    hover (e.getPosition());
}

void Banner::mouseExit (const juce::MouseEvent&)
{
    downloadHover = laterHover = false;
    repaint();
}

void Banner::dismiss()
{
    // Tells every banner sharing the checker. This one hides at once, and its timer stops itself
    // on the next tick.
    if (checker != nullptr)
        checker->dismissed.exchange (true);
    setVisible (false);
}

void Banner::mouseUp (const juce::MouseEvent& e)
{
    const auto geometry = BannerGeometry::of (getWidth(), getHeight());
    const auto position = e.getPosition();
    if (geometry.download.contains (position))
    {
        // The page is chosen at click time and may be empty, in which case nothing opens; the
        // banner is dismissed either way.
        if (checker != nullptr)
            if (const auto page = pageToOpen (checker->downloadPage(), checker->productPage()); page.isNotEmpty())
                QuorvelDesktopOpen::open (page);
        dismiss();
    }
    else if (geometry.later.contains (position) || ! geometry.card.contains (position))
        dismiss();
}
} // namespace LumbrantUpdate
