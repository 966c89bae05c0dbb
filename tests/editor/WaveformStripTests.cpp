// The waveform strips drawn at the design size and probed at pixels: the bar
// grid and its numbers, the fade dots, the toast's life on the editor clock,
// and a grid that stays as it was while another thread holds the lane lock.

#include "support/WaveViewRig.h"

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
