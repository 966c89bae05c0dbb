// The waveform strips drawn at the design size and probed at pixels: the bar
// grid and its numbers, the fade dots, the toast's life on the editor clock,
// and a grid that stays as it was while another thread holds the lane lock.
// Each strip's still part is drawn into a picture: a paint whose clip leaves a
// row out does not draw that row's, and only a change of what the picture shows
// (trim, zoom, scroll) draws it again.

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
