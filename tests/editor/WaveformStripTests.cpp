// The waveform strips drawn at the design size and probed at pixels: the bar
// grid and its numbers, the fade dots, the toast's life on the editor clock,
// a grid that stays as it was while another thread holds the lane lock, the
// marks of editing (trims, selection, magnet line, repeat bar, play lines),
// and the window of a zoomed strip. Each strip's still part is drawn into a
// picture: a paint whose clip leaves a row out does not draw that row's, and
// only a change of what the picture shows (trim, zoom, scroll) draws it again.

#include "support/WaveViewRig.h"

#include <functional>

using namespace lumbrant::test;

namespace
{
/** Pixels that differ between two images inside a rectangle. */
int changedIn (const juce::Image& a, const juce::Image& b, juce::Rectangle<int> area)
{
    int changed = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            changed += a.getPixelAt (x, y) != b.getPixelAt (x, y) ? 1 : 0;
    return changed;
}

/** Pixels inside a rectangle drawn in the bar numbers' ink. */
int barInkIn (const juce::Image& image, juce::Rectangle<int> area)
{
    int count = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            const auto c = image.getPixelAt (x, y);
            count += c.getRed() > 180 && c.getGreen() > 150 && c.getBlue() < 120 ? 1 : 0;
        }
    return count;
}

/** A rig on two loops, idle: a 16-bar loop on the selected row 0 (lane 0) and
    a two-bar one on row 1 (lane 5). */
void openTwoIdleLoops (WaveViewRig& rig)
{
    installLoop (rig.processor, 0, 16, "sixteen bars");
    installLoop (rig.processor, 5, 2, "row one", 0.3);
    for (auto& position : rig.processor.lanePlayPositions)
        position.store (-1.0f);
    rig.openEditor();
}
} // namespace

TEST (WaveformStrip, BarLinesAreNumberedButNotTheLoopsEnd)
{
    WaveViewRig empty (0);
    for (auto& position : empty.processor.lanePlayPositions)
        position.store (-1.0f);
    const auto without = empty.shot();

    WaveViewRig rig (0, false);
    installLoop (rig.processor, 5, 2, "row one", 0.02); // row 1's lane, quiet so the outline stays near the middle
    rig.openEditor();
    for (auto& position : rig.processor.lanePlayPositions)
        position.store (-1.0f); // idle: no play line over the bar lines
    const auto with = rig.shot();
    lumbrant::snapshot::writePng (with, freshFolder ("strips").getChildFile ("strips.png"));

    // Row 1's strip is (362, 205, 824, 48): bar lines at 362 and 774 in the bar ink.
    for (const int x : { 362, 774 })
    {
        const auto c = with.getPixelAt (x, 240);
        EXPECT_GT (c.getRed(), c.getBlue() + 30) << x;
        EXPECT_NE (c, without.getPixelAt (x, 240)) << x;
    }
    EXPECT_GT (changedIn (with, without, { 364, 206, 20, 11 }), 4) << "the number 1";
    EXPECT_GT (changedIn (with, without, { 776, 206, 20, 11 }), 4) << "the number 2";
    EXPECT_EQ (changedIn (with, without, { 1188, 205, 40, 13 }), 0) << "no number right of the strip";
}

TEST (WaveformStrip, FadeDotsSitOnTheFadeEnds)
{
    WaveViewRig rig (2);
    auto& e = rig.e();
    e.fadeInKnob.setValue (0.10, juce::sendNotificationSync);
    e.fadeOutKnob.setValue (0.20, juce::sendNotificationSync);
    const auto image = rig.shot();
    EXPECT_TRUE (pixelNear (image, 444, 155, juce::Colour (0xff00ffff), 40));
    EXPECT_TRUE (pixelNear (image, 1021, 155, juce::Colour (0xffff287b), 40));
}

TEST (WaveformStrip, TheToastIsGoneOnTheFirstPaintAfterItsTime)
{
    WaveViewRig rig (2);
    auto& e = rig.e();
    const auto before = rig.shot();
    e.toastText = "COPIADO";
    e.toastUntilMs = (juce::uint32) QuorvelEditorClock::nowMs() + 900;
    const auto shown = rig.shot();
    const juce::Rectangle<int> box (704, 151, 140, 16);
    EXPECT_GT (changedIn (before, shown, box), 200);
    EXPECT_LT (shown.getPixelAt (706, 159).getBrightness(), before.getPixelAt (706, 159).getBrightness());

    QuorvelEditorClock::advance (901.0);
    EXPECT_EQ (changedIn (before, rig.shot(), box), 0);

    // The counter wraps after 49.7 days: a toast set just before the wrap still shows after it.
    e.toastUntilMs = (juce::uint32) QuorvelEditorClock::nowMs() - 10u;
    EXPECT_FALSE (e.toastShowing());
    e.toastUntilMs = (juce::uint32) QuorvelEditorClock::nowMs() + 0x7fffff00u;
    EXPECT_TRUE (e.toastShowing());
    e.toastText.clear();
    EXPECT_FALSE (e.toastShowing()) << "a cleared toast shows nothing";
}

TEST (WaveformStrip, TheGridStaysWhileAnotherThreadHoldsTheLaneLock)
{
    WaveViewRig rig (4);
    auto& e = rig.e();
    ASSERT_EQ (e.gridBarsOfRow (0), 4);
    const auto before = rig.shot();
    {
        const LaneLockHolder holder (rig.processor, 3000);
        e.repaint();
        const auto busy = rig.shot();
        EXPECT_EQ (changedIn (before, busy, { 362, 149, 824, 48 }), 0);
        EXPECT_EQ (e.gridBarsOfRow (0), 4);
    }
}

TEST (WaveformStrip, EditingMarksDrawWhereTheirPositionsLie)
{
    WaveViewRig rig (0, false);
    openTwoIdleLoops (rig);
    auto& e = rig.e();
    const int lane = rig.lane (0);
    const auto clean = render (e);

    const juce::Colour lime (0xffb4ff43), yellow (0xffffff00);
    /** What the user sees at (x, y): `colour` at `alpha` laid over the clean picture. */
    struct Probe
    {
        int x, y;
        juce::Colour colour;
        float alpha;
    };
    struct Case
    {
        const char* what;
        std::function<void()> show, hide;
        std::vector<Probe> probes;
    };
    // Row 0's strip is (362, 149, 824, 48), row 1's (362, 205, 824, 48); a loop
    // fraction f lies at x = 362 + 824 f.
    const Case cases[] = {
        { "trim 0.25..0.75: shade outside, a handle inside each edge",
          [&] { rig.processor.setChannelTrim (lane, 0.25f, 0.75f), rig.tick(); },
          [&] { rig.processor.setChannelTrim (lane, 0.0f, 1.0f), rig.tick(); },
          { { 450, 190, juce::Colours::black, 0.58f }, { 1100, 190, juce::Colours::black, 0.58f },
            { 572, 173, lime, 0.95f }, { 976, 173, lime, 0.95f }, { 700, 190, {}, 0.0f } } },
        { "selection 0.25..0.5: a fill between yellow edges",
          [&] { e.selectionStart = 0.25, e.selectionEnd = 0.5, e.repaint(); },
          [&] { e.selectionStart = e.selectionEnd = -1.0, e.repaint(); },
          { { 670, 190, yellow, 0.2f }, { 568, 190, yellow, 1.0f }, { 774, 190, yellow, 1.0f },
            { 850, 190, {}, 0.0f } } },
        { "a selection drawn to 780 snaps to 0.5: the magnet's caps at 774",
          [&]
          {
              rig.driver->press ({ 700, 185 });
              rig.driver->dragTo ({ 780, 185 });
          },
          [&]
          {
              rig.driver->release ({ 780, 185 });
              e.selectionStart = e.selectionEnd = -1.0;
          },
          { { 776, 151, lime, 0.9f }, { 776, 194, lime, 0.9f }, { 776, 175, {}, 0.0f } } },
        { "repeat over 0.25..0.75: the bar over the repeated range",
          [&]
          {
              rig.processor.setChannelRepeat (lane, true);
              rig.processor.setChannelTrim (lane, 0.25f, 0.75f);
              rig.tick();
          },
          [&]
          {
              rig.processor.setChannelRepeat (lane, false);
              rig.processor.setChannelTrim (lane, 0.0f, 1.0f);
              rig.tick();
          },
          // The bar's gradient runs from y 150 to 160: a quarter down at y 152.
          { { 770, 152, lime.brighter (0.2f).interpolatedWith (lime.darker (0.2f), 0.25f), 1.0f },
            { 450, 152, juce::Colours::black, 0.58f } } },
        { "playing at 0.6: yellow on the selected row, white on another",
          [&]
          {
              rig.processor.lanePlayPositions[(size_t) lane].store (0.6f);
              rig.processor.lanePlayPositions[5].store (0.6f);
              rig.tick();
          },
          [&]
          {
              for (auto& position : rig.processor.lanePlayPositions)
                  position.store (-1.0f);
              rig.tick();
          },
          { { 856, 152, yellow, 1.0f }, { 856, 194, yellow, 1.0f }, { 856, 208, juce::Colours::white, 0.85f },
            { 858, 152, {}, 0.0f } } },
    };
    for (const auto& c : cases)
    {
        c.show();
        const auto shown = render (e);
        for (const auto& p : c.probes)
        {
            const auto expected = clean.getPixelAt (p.x, p.y).interpolatedWith (p.colour, p.alpha);
            EXPECT_TRUE (pixelNear (shown, p.x, p.y, expected, 6)) << c.what;
        }
        c.hide();
    }
}

TEST (WaveformStrip, AnEightTimesZoomedWindowShowsItsOwnBarsNumberedInsideTheStrip)
{
    WaveViewRig rig (0, false);
    openTwoIdleLoops (rig);
    auto& e = rig.e();
    const auto whole = render (e);
    // Idle, the slider centres the window on the loop's middle: 0.4375..0.5625,
    // bars 8, 9 and 10 of sixteen at 362, 774 and 1186, 103 px per beat.
    e.zoomSlider.setValue (8.0, juce::sendNotificationSync);
    const auto zoomed = render (e);

    EXPECT_GT (barInkIn (zoomed, { 364, 150, 22, 11 }), 4) << "the number 8";
    EXPECT_GT (barInkIn (zoomed, { 776, 150, 22, 11 }), 4) << "the number 9";
    EXPECT_EQ (barInkIn (zoomed, { 416, 150, 22, 11 }), 0) << "no number where the whole loop shows bar 2";
    EXPECT_EQ (changedIn (whole, zoomed, { 1187, 149, 30, 13 }), 0) << "bar 10, at the window's edge, is not numbered beside the strip";
    // Below the outline: bar 9's line in the bar ink, a beat line where the whole loop has bar 5.
    EXPECT_TRUE (pixelNear (zoomed, 774, 190, zoomed.getPixelAt (772, 190).interpolatedWith (juce::Colour (0xffffd84a), 0.6f), 6));
    EXPECT_TRUE (pixelNear (zoomed, 568, 190, zoomed.getPixelAt (570, 190).interpolatedWith (juce::Colour (0xff6fe3ff), 0.34f), 6));
}

TEST (WaveformStrip, APaintWhoseClipLeavesOutARowDoesNotDrawItsStrip)
{
    WaveViewRig rig (0, false);
    for (int lane = 0; lane < 9; ++lane)
        installLoop (rig.processor, lane, 2 + lane % 3, "lane " + juce::String (lane));
    rig.openEditor();
    auto& e = rig.e();
    e.applyRowOrder(); // every row reads its view
    rig.shot();
    std::array<int, 9> drawn {};
    for (int r = 0; r < 9; ++r)
        drawn[(size_t) r] = e.stripPictureDraws (r);

    // A new size leaves every picture stale; a paint that leaves out row 4's band
    // draws every strip but row 4's.
    lumbrant::snapshot::resizeAsHost (e, 1536, 787);
    const auto band = EditorCanvas (1536, 787).contain ({ 8.0f, 142.0f + 56.0f * 4.0f, 1516.0f, 62.0f });
    juce::Image image (juce::Image::ARGB, 1536, 787, true);
    {
        juce::Graphics g (image);
        g.excludeClipRegion (band);
        e.paintEntireComponent (g, false);
    }
    for (int r = 0; r < 9; ++r)
        EXPECT_EQ (e.stripPictureDraws (r), drawn[(size_t) r] + (r == 4 ? 0 : 1)) << "row " << r;

    // The band alone draws row 4's strip; after that a whole paint draws none.
    {
        juce::Graphics g (image);
        g.reduceClipRegion (band);
        e.paintEntireComponent (g, false);
    }
    EXPECT_EQ (e.stripPictureDraws (4), drawn[4] + 1);
    rig.shot();
    for (int r = 0; r < 9; ++r)
        EXPECT_EQ (e.stripPictureDraws (r), drawn[(size_t) r] + 1) << "row " << r;
}

TEST (WaveformStrip, ItsPictureIsDrawnAgainWhenTheTrimZoomOrScrollChanges)
{
    WaveViewRig rig (4);
    auto& e = rig.e();
    const int lane = rig.lane (0);
    struct Case
    {
        const char* what;
        std::function<void()> change;
        bool redrawn;
    };
    const Case cases[] = {
        { "trim", [&] { rig.processor.setChannelTrim (lane, 0.25f, 0.8f); }, true },
        { "zoom", [&] { e.waveZoom = 2.0; }, true },
        { "scroll", [&] { e.waveCentre = 0.6; }, true },
        { "selection",
          [&]
          {
              e.selectionStart = 0.3;
              e.selectionEnd = 0.5;
          },
          false },
        { "play position", [&] { rig.processor.lanePlayPositions[(size_t) lane] = 0.45f; }, false },
        { "fade", [&] { e.fadeOutKnob.setValue (0.3, juce::dontSendNotification); }, false },
    };
    const juce::Rectangle<int> strip (362, 149, 824, 48);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        rig.tick();
        const auto before = rig.shot();
        const int draws = e.stripPictureDraws (0), otherDraws = e.stripPictureDraws (1);
        c.change();
        rig.tick(); // the timer reads the lane's view
        const auto after = rig.shot();
        EXPECT_EQ (e.stripPictureDraws (0), draws + (c.redrawn ? 1 : 0));
        EXPECT_EQ (e.stripPictureDraws (1), otherDraws) << "another row's picture stays";
        EXPECT_GT (changedIn (before, after, strip), 0) << "the strip shows the change";
    }
}

TEST (WaveformStrip, ItsOpaquePictureIsMadeAgainOverANewArtwork)
{
    WaveViewRig rig (2);
    auto& e = rig.e();
    const auto before = rig.shot();
    const int draws = e.stripPictureDraws (0), makes = e.stripOpaqueMakes (0);
    ASSERT_GT (makes, 0) << "the strip is copied over the artwork";
    rig.shot();
    EXPECT_EQ (e.stripOpaqueMakes (0), makes) << "a paint over the same artwork copies the picture it has";

    // Laid out at another size and back, unpainted in between: the still part is
    // the same, the artwork beneath it a new cache.
    lumbrant::snapshot::resizeAsHost (e, 1536, 787);
    lumbrant::snapshot::resizeAsHost (e, 1752, 898);
    const auto after = rig.shot();
    EXPECT_EQ (e.stripPictureDraws (0), draws);
    EXPECT_EQ (e.stripOpaqueMakes (0), makes + 1);
    EXPECT_EQ (changedIn (before, after, { 300, 140, 1000, 70 }), 0) << "the strip looks the same";
}
