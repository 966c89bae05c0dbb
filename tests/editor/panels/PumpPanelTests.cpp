// The sidechain panel alone on the test display: shape tiles, the source box,
// only the moved control written, and the previewed shapes.

#include "editor/panels/PumpPanel.h"
#include "support/TestWindow.h"

#include <gtest/gtest.h>

using namespace lumbrant::test;

namespace
{
struct PumpRig
{
    // Declaration order matters: the panel is built from the processor and the window from the
    // panel, and destruction runs the other way round.
    SharedLookHolder look;
    QuorvelAudioProcessor processor;
    int lane = 6;
    QuorvelPumpPanel panel { processor, [this] { return lane; }, [] { return juce::String ("SYNTH"); } };
    TestWindow window { panel, 212, 212 };

    PumpRig() { panel.refresh(); }
    QuorvelPump::Params record() const { return processor.getChannelPump (lane); }

    /** The row of the brightest pixel of column x between rows top and bottom. */
    int brightestRow (const juce::Image& image, int x, int top, int bottom) const
    {
        // Only a strictly brighter pixel moves the result, so a tie keeps the upper row and a
        // uniform column returns top.
        int best = top;
        for (int y = top; y <= bottom; ++y)
            if (image.getPixelAt (x, y).getBrightness() > image.getPixelAt (x, best).getBrightness())
                best = y;
        return best;
    }
};
} // namespace

TEST (PumpPanel, ATileClickChangesOnlyTheShape)
{
    PumpRig rig;
    ASSERT_TRUE (rig.window.isReady());
    QuorvelPump::Params odd;
    odd.on = true;
    // Neither 0.333 nor 0.777 is a whole percentage, so a value written back from a slider in
    // whole steps would show up as 0.33 or 0.78.
    odd.depth = 0.333f;
    odd.release = 0.777f;
    odd.source = 2;
    rig.processor.setChannelPump (rig.lane, odd);
    rig.panel.refresh();
    rig.window.click ({ 80.0f, 117.0f });
    const auto r = rig.record();
    EXPECT_EQ (r.shape, 5);
    EXPECT_EQ (r.depth, 0.333f) << "not rewritten from the slider's 33";
    EXPECT_EQ (r.release, 0.777f);
    EXPECT_EQ (r.source, 2);
    EXPECT_TRUE (r.on);

    // The first tile spans x = 6 to 54, so 55 is just past its column. The shape must stay at 5
    // from the click before.
    rig.window.click ({ 55.0f, 117.0f }); // between two tiles
    EXPECT_EQ (rig.record().shape, 5);

    rig.panel.depthSlider.setValue (50.0, juce::sendNotificationSync);
    EXPECT_EQ (rig.record().depth, 0.5f);
    EXPECT_EQ (rig.record().release, 0.777f);
}

TEST (PumpPanel, TheSourceBoxFollowsTheRowsScreenOrder)
{
    PumpRig rig;
    ASSERT_TRUE (rig.window.isReady());
    // ID 3 is stored as source 5, so a menu position is not a lane number and has to be translated
    // in both directions. The cases below check the way back, including -1 and 9, whose entries
    // name no row.
    rig.panel.sourceBox.setSelectedId (3, juce::sendNotificationSync);
    EXPECT_EQ (rig.panel.sourceBox.getText(), "SRC: BASS");
    EXPECT_EQ (rig.record().source, 5);

    struct Case { int source; const char* text; };
    const Case cases[] = { { 1, "SRC: CLAP" }, { -1, "SRC: AUTO KICK" }, { 9, "SRC: HOST BEAT" }, { 8, "SRC: TOP LOOP" } };
    for (const auto& c : cases)
    {
        auto r = rig.record();
        r.source = c.source;
        rig.processor.setChannelPump (rig.lane, r);
        rig.panel.refresh();
        EXPECT_EQ (rig.panel.sourceBox.getText(), c.text) << c.source;
    }
}

TEST (PumpPanel, TheTilesPreviewTheEnginesShapes)
{
    PumpRig rig;
    ASSERT_TRUE (rig.window.isReady());
    QuorvelPump::Params shallow;
    // The lowest depth shows that the preview has a floor. 35 % of a 24 px full duck is 8.4 px,
    // which takes the curve from 10 down to 18.4 below the tile's top.
    shallow.depth = 0.0f;
    shallow.release = 0.5f;
    rig.processor.setChannelPump (rig.lane, shallow);
    rig.panel.refresh();
    const auto t = rig.panel.shapeTiles[0];
    ASSERT_EQ (t, juce::Rectangle<int> (6, 58, 48, 38));

    // DEPTH 0 still previews a 35 % duck: from ty + 18.4 down at the start, back to ty + 10 by half width.
    const auto image = render (rig.panel);
    // With the tile at x = 6 and 48 wide this is 8 + 44 * 9 / 10 = 47, the division being in whole
    // numbers.
    const int late = t.getX() + 2 + (t.getWidth() - 4) * 9 / 10; // past half width, clear of the name
    // The tile's top is 58, so the curve should be back at row 68. The start, checked next,
    // belongs near 76.4.
    EXPECT_NEAR (rig.brightestRow (image, late, t.getY() + 6, t.getBottom() - 3), t.getY() + 10, 1);
    EXPECT_NEAR (rig.brightestRow (image, t.getX() + 2, t.getY() + 12, t.getBottom() - 3), t.getY() + 18.4, 1.5);
}

TEST (PumpPanel, ALaneChangedDuringADepthDragGetsNothing)
{
    PumpRig rig;
    ASSERT_TRUE (rig.window.isReady());
    const auto laneB = rig.processor.getChannelPump (7);
    const auto slider = rig.panel.depthSlider.getBounds().getCentre().toFloat();
    rig.window.press (slider);
    rig.window.dragTo (slider.translated (20.0f, 0.0f));
    EXPECT_GT (rig.record().depth, 0.0f);
    // The mouse is still down. If the slider's handler simply asked for the current lane, the next
    // move would write lane 6's drag into lane 7.
    rig.lane = 7;
    rig.panel.refresh(); // refresh waits while DEPTH is held
    rig.window.dragTo (slider.translated (40.0f, 0.0f));
    rig.window.release (slider.translated (40.0f, 0.0f));
    // Compared with the copy taken before the press, so the check does not depend on what a new
    // lane's depth is.
    EXPECT_EQ (rig.processor.getChannelPump (7).depth, laneB.depth);
}
