// The selected strip's mouse gestures sent through the window's peer, as a new
// user would make them: a trim drag, a selection, a slide, a split by Alt-click
// and by double-click, and drags that meet a busy lane lock or a row order
// changed by another thread.

#include "support/WaveViewRig.h"

using namespace lumbrant::test;

namespace
{
void drag (WaveViewRig& rig, juce::Point<float> from, juce::Point<float> to, juce::ModifierKeys mods = {})
{
    rig.driver->press (from, mods.withFlags (juce::ModifierKeys::leftButtonModifier));
    const auto mid = from + (to - from) * 0.5f;
    rig.driver->dragTo (mid);
    rig.driver->dragTo (to);
    rig.driver->release (to);
}

/** Two clicks 20 ms apart through the peer: a double click. */
void doubleClick (WaveViewRig& rig, juce::Point<float> at)
{
    auto& peer = rig.driver->peer();
    const auto global = rig.e().localPointToGlobal (at);
    juce::Desktop::setMousePosition (global.roundToInt());
    const auto inPeer = peer.globalToLocal (global);
    auto time = juce::Time::currentTimeMillis() + 100000; // after every event the driver has sent
    const juce::ModifierKeys up, down (juce::ModifierKeys::leftButtonModifier);
    for (const auto mods : { up, down, up, down, up })
    {
        juce::ModifierKeys::currentModifiers = mods;
        peer.handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, inPeer, mods,
                               juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                               time += 20);
    }
}
} // namespace

TEST (WaveGestures, TrimSelectionAndSlide)
{
    WaveViewRig rig (2);
    auto& e = rig.e();
    drag (rig, { 568, 185 }, { 774, 185 }); // the lower band draws a selection
    EXPECT_DOUBLE_EQ (std::min (e.selectionStart, e.selectionEnd), 0.25);
    EXPECT_DOUBLE_EQ (std::max (e.selectionStart, e.selectionEnd), 0.5);

    drag (rig, { 774, 155 }, { 877, 155 }); // the upper band slides the audio
    EXPECT_FLOAT_EQ (rig.processor.getChannelSlip (rig.lane (0)), 0.125f);
    EXPECT_FALSE (e.selectionValid());

    drag (rig, { 362, 185 }, { 568, 185 }); // the trim start's edge
    EXPECT_FLOAT_EQ (e.getActiveView().trimStart, 0.25f);
    EXPECT_FLOAT_EQ (e.getActiveView().trimEnd, 1.0f);
    EXPECT_EQ (e.trimUndo[0].size(), 1u) << "one undo entry for the whole drag";
    EXPECT_EQ (e.dragZone, 0);
}

TEST (WaveGestures, AltClickAndDoubleClickSplitOnTheGrid)
{
    {
        WaveViewRig rig (2);
        rig.driver->click ({ 609, 185 }, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier
                                                             | juce::ModifierKeys::altModifier));
        EXPECT_EQ (rig.processor.getWaveformCuts (rig.lane (0)), std::vector<float> { 0.296875f });
    }
    {
        WaveViewRig rig (2);
        doubleClick (rig, { 609, 185 });
        EXPECT_EQ (rig.processor.getWaveformCuts (rig.lane (0)), std::vector<float> { 0.296875f });
    }
}

TEST (WaveGestures, ATrimEndDragMeetingABusyLockNeverMovesTheStart)
{
    WaveViewRig rig (2);
    auto& e = rig.e();
    rig.processor.setChannelTrim (rig.lane (0), 0.25f, 1.0f);
    rig.tick();
    rig.driver->press ({ 1186, 185 });
    rig.driver->dragTo ({ 1100, 185 });
    {
        const LaneLockHolder holder (rig.processor, 200);
        rig.tick(); // the timer's read misses: the view stays as it was
        rig.driver->dragTo ({ 1000, 185 });
    }
    rig.driver->release ({ 1000, 185 });
    rig.tick();
    EXPECT_FLOAT_EQ (e.getActiveView().trimStart, 0.25f);
    EXPECT_NEAR (e.getActiveView().trimEnd, (1000.0 - 362.0) / 824.0, 0.01);
}

TEST (WaveGestures, ARowOrderChangedDuringADragStopsTheDrag)
{
    WaveViewRig rig (2);
    auto& e = rig.e();
    const int lane = rig.lane (0);
    rig.driver->press ({ 1186, 185 });
    rig.driver->dragTo ({ 1100, 185 });
    const float endBefore = e.getActiveView().trimEnd;

    auto order = rig.processor.getRowOrder();
    std::swap (order[0], order[2]);
    std::thread other ([&rig, order] { rig.processor.setRowOrder (order); });
    other.join();
    rig.tick(); // a gesture runs: the order waits
    EXPECT_EQ (e.getRowOrderCopy()[0], lane);

    rig.driver->dragTo ({ 900, 185 });
    rig.driver->release ({ 900, 185 });
    for (int l : { lane, order[0] })
    {
        QuorvelAudioProcessor::SampleView view;
        ASSERT_TRUE (rig.processor.tryGetSampleView (l, view));
        if (l == lane)
            EXPECT_FLOAT_EQ (view.trimEnd, endBefore) << "no send after the order moved";
        else
            EXPECT_FLOAT_EQ (view.trimEnd, 1.0f);
    }
    rig.tick();
    EXPECT_EQ (e.getRowOrderCopy(), order) << "the new order shows after the release";
}

TEST (WaveGestures, PeakPillsClearTheirLanesPeak)
{
    WaveViewRig rig (2);
    for (auto& p : rig.processor.lanePeaks)
        p.store (0.7f);
    rig.processor.masterPeakHold.store (0.9f);
    rig.driver->click ({ 300, 246 }); // row 1's pill, below its SEQ button
    for (int lane = 0; lane < 9; ++lane)
        EXPECT_FLOAT_EQ (rig.processor.lanePeaks[(size_t) lane].load(), lane == rig.lane (1) ? 0.0f : 0.7f) << lane;
    EXPECT_FLOAT_EQ (rig.processor.masterPeakHold.load(), 0.9f);
    rig.driver->click ({ 1720, 470 });
    EXPECT_FLOAT_EQ (rig.processor.masterPeakHold.load(), 0.0f);
}
