// The compressor graph: its steady-state picture from the engine's meters, the
// hold line's return, and the threshold drag through the effect panel.

#include "editor/panels/FxPanel.h"
#include "support/EffectSignals.h"
#include "support/PlaybackRig.h"
#include "support/TestWindow.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace lumbrant::test;

namespace
{
// Index into the processor's per-lane arrays. The graphs built directly in this file receive it
// through their lane callback; the drag test copies it into a variable so that it can switch lanes
// in mid-gesture.
constexpr int lane = 2;

/** The compressor record of the steady-state case. */
QuorvelFx::Params steadyCompressor()
{
    // Each pair is a slot of v and its value: slot 0 the threshold, slot 1 the ratio, slot 4 the
    // knee. The 8 dB worked out in the test below depends on these three.
    auto record = effectRecord (QuorvelFx::compressor, { { 0, -18.0f }, { 1, 3.0f }, { 2, 0.1f }, { 3, 1000.0f }, { 4, 0.0f } });
    record.on = true;
    return record;
}

// Ranges instead of one exact colour, so blended pixels still count. The green limits keep out the
// threshold line's yellow (green 208) and the light grey of the output area (green above 170).
bool isOrange (juce::Colour c)
{
    return c.getRed() > 220 && c.getGreen() > 110 && c.getGreen() < 160 && c.getBlue() < 70;
}
} // namespace

TEST (CompGraph, SteadyStateReductionFromTheEngineAndItsPicture)
{
    // A 1 kHz sine of amplitude 0.5 (-6 dB peak) at 48 kHz into THRESH -18, RATIO 3, KNEE 0:
    // (18 - 6) x (1 - 1/3) = 8 dB of reduction.
    auto p = quietProcessor();
    loadLane (*p, lane, makeSample (2, 48000, [] (int, int i) { return 0.5f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 1000.0 * i / 48000.0); }),
              48000.0, true);
    p->setChannelFx (lane, QuorvelFx::compressor, steadyCompressor());
    HostRun host (*p, 48000.0, 120.0);
    // 48000 samples at 48 kHz are one second, which lets the reduction settle before the meter is
    // read.
    host.render (48000, 480);
    EXPECT_NEAR (p->compGainReduction[lane].load(), -8.0f, 0.3f);

    SharedLookHolder look;
    QuorvelCompGraph graph (*p, [] { return lane; });
    // No panel feeds this graph, so the test hands it the lane's record itself; the threshold line
    // is drawn from it.
    graph.params = p->getChannelFx (lane, QuorvelFx::compressor);
    TestWindow window (graph, 198, 57);
    ASSERT_TRUE (window.isReady());
    ASSERT_TRUE (graph.isTimerRunning());
    // Ticks are called by hand instead of waiting for the timer. Each one adds a reading to the
    // history, so the probed column ends up showing the settled level.
    for (int i = 0; i < 150; ++i)
        graph.timerCallback();
    const auto image = render (graph);

    // y(dB) = 53 - (dB + 60) x 49 / 60: input -6 dB at 8.9, output -14 dB at 15.4, threshold at 18.7.
    const int x = 100;
    // The probed rows avoid the blended edges: 7 lies above 8.9, 10 and 14 lie between 8.9 and
    // 15.4, and 16 lies below 15.4.
    EXPECT_LT (image.getPixelAt (x, 7).getBrightness(), 0.1f) << "black above the input";
    EXPECT_TRUE (isOrange (image.getPixelAt (x, 10))) << "the reduction band below the input edge";
    EXPECT_TRUE (isOrange (image.getPixelAt (x, 14)));
    EXPECT_GT (image.getPixelAt (x, 16).getGreen(), 170) << "the output area's light grey from 15.4";
    EXPECT_TRUE (pixelNear (image, x, 18, juce::Colour (0xffffd000), 30)) << "the threshold line";

    // Side bar at x 180..194, 37 px tall: 8 of 24 dB fill 12.3 px; the hold line sits at its end.
    EXPECT_TRUE (isOrange (image.getPixelAt (187, 14)));
    EXPECT_GT (image.getPixelAt (187, 16).getBrightness(), 0.8f) << "the hold line";
    EXPECT_TRUE (pixelNear (image, 187, 20, juce::Colour (0xff0b0906), 4));
    EXPECT_EQ (graph.sideText(), juce::String (p->compGainReduction[lane].load(), 1)) << "the newest reading, as -8.0 +- 0.3";
}

TEST (CompGraph, HoldReturnsSixDecibelsASecondAndNonNumbersReadAsTheFloor)
{
    QuorvelAudioProcessor p;
    QuorvelCompGraph graph (p, [] { return lane; });
    TestWindow window (graph, 198, 57);
    ASSERT_TRUE (window.isReady());

    p.compGainReduction[lane].store (-12.0f);
    // The first tick takes -12 dB into the hold. With the meter back at 0, 60 ticks return 6 dB,
    // so a tick is worth 0.1 dB and a second is 60 ticks.
    graph.timerCallback();
    p.compGainReduction[lane].store (0.0f);
    for (int i = 0; i < 60; ++i)
        graph.timerCallback();
    EXPECT_NEAR (graph.grHold, -6.0f, 0.01f);
    for (int i = 0; i < 60; ++i)
        graph.timerCallback();
    // Compared exactly: the return must end on the reading itself, without passing 0 or leaving a
    // rounding remainder.
    EXPECT_EQ (graph.grHold, 0.0f);

    p.compLevel[lane].store (std::numeric_limits<float>::quiet_NaN());
    p.compGainReduction[lane].store (std::numeric_limits<float>::infinity());
    graph.timerCallback();
    // writeIndex is the slot to be written next, so the newest reading is one behind it. Adding
    // historySize first keeps the sum from going negative when writeIndex is 0.
    const int newest = (graph.writeIndex + QuorvelCompGraph::historySize - 1) % QuorvelCompGraph::historySize;
    EXPECT_EQ (graph.levels[(size_t) newest], -60.0f);
    EXPECT_EQ (graph.reductions[(size_t) newest], 0.0f);
}

TEST (CompGraph, ThresholdDragAndDoubleClickGoThroughTheThreshKnob)
{
    SharedLookHolder look;
    QuorvelAudioProcessor p;
    int selectedLane = lane;
    // The panel sits in a holder so that it can be hidden later while the window and its content
    // stay up.
    juce::Component holder;
    QuorvelFxPanel panel (p, [&selectedLane] { return selectedLane; }, [] { return juce::String ("HAT"); });
    holder.addAndMakeVisible (panel);
    panel.setBounds (0, 0, 214, 372);
    TestWindow window (holder, 214, 372);
    ASSERT_TRUE (window.isReady());
    panel.setEffect (QuorvelFx::compressor);
    // The gestures below add this 8, 60 origin to graph coordinates, so a moved graph would
    // invalidate them all.
    ASSERT_EQ (panel.compGraph.getBounds(), juce::Rectangle<int> (8, 60, 198, 57));

    struct Count : juce::Slider::Listener
    {
        int changes = 0;
        void sliderValueChanged (juce::Slider*) override { ++changes; }
    } sends;
    panel.knobs[0].addListener (&sends);

    // 28.5 px into a 57 px graph: (4 + 49 - 28.5) x 60 / 49 - 60 = -30 dB.
    window.press ({ 8.0f + 50.0f, 60.0f + 28.5f });
    window.release ({ 8.0f + 50.0f, 60.0f + 28.5f });
    EXPECT_EQ (sends.changes, 1) << "one record";
    EXPECT_FLOAT_EQ (p.getChannelFx (lane, QuorvelFx::compressor).v[0], -30.0f);
    EXPECT_FLOAT_EQ (panel.compGraph.params.v[0], -30.0f);
    EXPECT_FALSE (panel.compGraph.dragging);

    const juce::ModifierKeys none;
    // Built by hand with a click count of 2 and handed straight to the graph, in the graph's own
    // coordinates.
    const juce::MouseEvent twice (juce::Desktop::getInstance().getMainMouseSource(), { 50.0f, 20.0f }, none, 1.0f, 0.0f,
                                  0.0f, 0.0f, 0.0f, &panel.compGraph, &panel.compGraph, juce::Time::getCurrentTime(),
                                  { 50.0f, 20.0f }, juce::Time::getCurrentTime(), 2, false);
    panel.compGraph.mouseDoubleClick (twice);
    // The reset value, not the one under the pointer: y 20 would give (53 - 20) x 60 / 49 - 60 =
    // -19.6 dB.
    EXPECT_FLOAT_EQ (p.getChannelFx (lane, QuorvelFx::compressor).v[0], -18.0f);

    // A drag begun on one lane sends nothing after the row changed under it.
    window.press ({ 58.0f, 70.0f });
    const auto before = p.getChannelFx (5, QuorvelFx::compressor);
    selectedLane = 5;
    window.dragTo ({ 58.0f, 100.0f });
    window.release ({ 58.0f, 100.0f });
    EXPECT_EQ (p.getChannelFx (5, QuorvelFx::compressor).v[0], before.v[0]);
    EXPECT_EQ (panel.lastLane, -1);

    // Sampling stops while the panel is hidden; the graph keeps its own visibility.
    const int at = panel.compGraph.writeIndex;
    panel.compGraph.timerCallback();
    EXPECT_EQ (panel.compGraph.writeIndex, (at + 1) % QuorvelCompGraph::historySize);
    panel.setVisible (false);
    // isVisible() reports only the component's own flag, so a check on that flag alone would go on
    // sampling under a hidden panel.
    EXPECT_TRUE (panel.compGraph.isVisible());
    panel.compGraph.timerCallback();
    EXPECT_EQ (panel.compGraph.writeIndex, (at + 1) % QuorvelCompGraph::historySize);
    // sends is declared after the panel and is destroyed before it, so the knob must let go of the
    // listener here.
    panel.knobs[0].removeListener (&sends);
}
