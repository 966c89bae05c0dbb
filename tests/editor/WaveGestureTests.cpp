// The selected strip's mouse gestures sent through the window's peer, as a new
// user would make them: a trim drag, a selection, a slide, a split by Alt-click
// and by double-click, a region move, the fade dots and the repeat bar, the
// right-button menu, the link mark, the wheel zoom, and drags that meet a busy
// lane lock or a row order changed by another thread.
//
// The rig's two-bar loop at zoom 1 has grid lines every 824 / 64 = 12.875 px,
// and every point lies within the magnet's reach of one; the fraction of a
// strip x is (x - 362) / 824.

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

/** One wheel step through the peer at `at` (editor pixels). */
void wheel (WaveViewRig& rig, juce::Point<float> at, float deltaY)
{
    auto& peer = rig.driver->peer();
    const auto global = rig.e().localPointToGlobal (at);
    juce::Desktop::setMousePosition (global.roundToInt());
    juce::MouseWheelDetails details {};
    details.deltaY = deltaY;
    peer.handleMouseWheel (juce::MouseInputSource::InputSourceType::mouse, peer.globalToLocal (global),
                           juce::Time::currentTimeMillis(), details);
}

/** The loop fraction at strip x on a strip at zoom 1. */
double fractionAt (double x)
{
    return (x - 362.0) / 824.0;
}

/** Opens a rig made with no loop on two loops: one on row 0 (lane 0) and a
    quieter one on row 1 (lane 5). */
void openWithTwoLoops (WaveViewRig& rig)
{
    installLoop (rig.processor, 0, 2, "loop a");
    installLoop (rig.processor, 5, 2, "row one", 0.2);
    rig.openEditor();
}

/** The first item's text of the open popup menu; empty when no menu is open. */
juce::String openMenuFirstItem()
{
    auto& modal = *juce::ModalComponentManager::getInstance();
    if (modal.getNumModalComponents() == 0)
        return {};
    for (auto* item : modal.getModalComponent (0)->getChildren())
        if (auto* handler = item->getAccessibilityHandler())
            return handler->getTitle();
    return "?";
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
        const auto view = rig.processor.getSampleViewBlocking (l); // a worker may hold the lock a moment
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

TEST (WaveGestures, ARegionMoveSnapsItsNearerEndAndStaysInsideTheLoop)
{
    WaveViewRig rig (2);
    auto& e = rig.e();
    struct Case
    {
        const char* what;
        double lo, hi;             // the selection, as strip x
        float toX;                 // the grab is at (670, 185)
        double movedLo, movedHi;   // as strip x
        double line;               // magnet line's x during the drag; 0: not checked
    };
    const Case cases[] = {
        // 597 lies 3.25 px from its line, 798 only 1.75: the upper end snaps.
        { "upper end nearer its line", 571, 772, 696, 598.75, 799.75, 799.75 },
        // 583 lies 2.125 px from its line, 790 3.125: the lower end snaps.
        { "lower end nearer its line", 570, 777, 683, 580.875, 787.875, 580.875 },
        { "stops at the loop's start", 568, 774, 150, 362, 568, 0 },
        { "stops at the loop's end", 568, 774, 1300, 980, 1186, 0 },
        // Off the grid: a move that started would snap both ends 2.575 px left.
        { "a grab moved 3 px stays", 609.2, 815.2, 673, 609.2, 815.2, -1 },
    };
    for (const auto& c : cases)
    {
        e.selectionStart = fractionAt (c.lo);
        e.selectionEnd = fractionAt (c.hi);
        const auto before = rig.audio (rig.lane (0));
        rig.driver->press ({ 670, 185 });
        rig.driver->dragTo ({ (670 + c.toX) / 2, 185 });
        rig.driver->dragTo ({ c.toX, 185 });
        if (c.line > 0.0)
            EXPECT_NEAR (e.magnetLine, fractionAt (c.line), 1e-9) << c.what;
        else if (c.line < 0.0)
            EXPECT_EQ (e.magnetLine, -1.0) << c.what;
        rig.driver->release ({ c.toX, 185 });
        EXPECT_NEAR (e.selectionStart, fractionAt (c.movedLo), 1e-9) << c.what;
        EXPECT_NEAR (e.selectionEnd, fractionAt (c.movedHi), 1e-9) << c.what;
        EXPECT_EQ (rig.audio (rig.lane (0)) != before, c.movedLo != c.lo) << c.what << ": the audio moves with it";
    }
}

TEST (WaveGestures, TheRightButtonSelectsTheRowAndOpensTheMenuKeepingANearbySelection)
{
    WaveViewRig rig (0, false);
    openWithTwoLoops (rig);
    auto& e = rig.e();
    const juce::ModifierKeys right (juce::ModifierKeys::rightButtonModifier);
    // x 606 snaps to the line at 0.296875 (606.625).
    rig.driver->click ({ 606, 229 }, right);
    EXPECT_EQ (e.getSelectedRow(), 1);
    EXPECT_EQ (openMenuFirstItem(), "Split here\tAlt+click");
    EXPECT_DOUBLE_EQ (e.waveCursor, 0.296875);
    juce::PopupMenu::dismissAllActiveMenus();

    struct Case
    {
        double lo, hi;
        bool kept; // the click's point lies within 0.002 of an end
    };
    const Case cases[] = {
        { 0.2985, 0.55, true }, { 0.2995, 0.55, false }, { 0.1, 0.295, true }, { 0.1, 0.2945, false },
    };
    for (const auto& c : cases)
    {
        e.selectionStart = c.lo;
        e.selectionEnd = c.hi;
        rig.driver->click ({ 606, 229 }, right);
        EXPECT_EQ (openMenuFirstItem(), "Split here\tAlt+click") << c.lo << ".." << c.hi;
        juce::PopupMenu::dismissAllActiveMenus();
        EXPECT_EQ (e.selectionStart, c.kept ? c.lo : -1.0) << c.lo << ".." << c.hi;
        EXPECT_EQ (e.selectionEnd, c.kept ? c.hi : -1.0) << c.lo << ".." << c.hi;
    }
}

TEST (WaveGestures, ACtrlClickBesideAnotherRowsStripTogglesItsLink)
{
    WaveViewRig rig (2);
    auto& e = rig.e();
    const juce::ModifierKeys ctrl (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::ctrlModifier);
    struct Case
    {
        const char* what;
        juce::Point<float> at; // in a row's band, above its strip
        int row;
        bool linked;
    };
    const Case cases[] = {
        { "row 2", { 700, 258 }, 2, true },
        { "row 2 again", { 700, 258 }, 2, false },
        { "the selected row", { 700, 147 }, 0, false },
    };
    for (const auto& c : cases)
    {
        rig.driver->click (c.at, ctrl);
        std::array<bool, 9> expected {};
        expected[(size_t) c.row] = c.linked;
        EXPECT_EQ (e.linkedRows, expected) << c.what;
        EXPECT_EQ (e.getSelectedRow(), 0) << c.what;
    }
}

TEST (WaveGestures, FadeDotsAndTheRepeatBarDragTheLanesFadesAndLoopRange)
{
    WaveViewRig rig (2);
    auto& e = rig.e();
    const int lane = rig.lane (0);
    e.fadeInKnob.setValue (0.10, juce::sendNotificationSync);
    e.fadeOutKnob.setValue (0.20, juce::sendNotificationSync);
    const auto laneView = [&] { return rig.processor.getSampleViewBlocking (lane); };

    // The dots sit at the fade ends, 6 px below the strip's top: 444.4 and 1021.2.
    drag (rig, { 444, 155 }, { 568, 155 });
    drag (rig, { 1021, 155 }, { 939, 155 });
    // The knobs hand the fades to the lane by an asynchronous message.
    for (int i = 0; i < 100 && laneView().fadeOut < 0.29f; ++i)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (2);
    EXPECT_FLOAT_EQ (laneView().fadeIn, 0.25f);
    EXPECT_FLOAT_EQ (laneView().fadeOut, 0.3f);

    rig.processor.setChannelRepeat (lane, true);
    rig.processor.setChannelTrim (lane, 0.25f, 0.5f);
    rig.tick();
    // The bar spans the repeated range (568..774) in the strip's top 12 px; it
    // keeps its width and stops at the loop's end.
    drag (rig, { 670, 155 }, { 773, 155 });
    EXPECT_FLOAT_EQ (laneView().trimStart, 0.375f);
    EXPECT_FLOAT_EQ (laneView().trimEnd, 0.625f);
    drag (rig, { 774, 155 }, { 1300, 155 });
    EXPECT_FLOAT_EQ (laneView().trimStart, 0.75f);
    EXPECT_FLOAT_EQ (laneView().trimEnd, 1.0f);
    EXPECT_EQ (e.trimUndo[0].size(), 2u) << "one undo step per drag";
}

TEST (WaveGestures, TheWheelZoomsTheRowUnderItAboutThePointerAndEachRowKeepsItsZoom)
{
    WaveViewRig rig (0, false);
    openWithTwoLoops (rig);
    auto& e = rig.e();
    const auto fractionUnder = [&e] (int x) { return e.waveformFractionAt ({ x, 0 }); };

    wheel (rig, { 568, 229 }, 0.25f); // over row 1's strip, a quarter into it
    EXPECT_EQ (e.getSelectedRow(), 1);
    EXPECT_EQ (e.zoomLabel.getText(), "ZOOM 1.35x");
    EXPECT_NEAR (fractionUnder (568), 0.25, 1e-9);
    const double rowOneCentre = e.waveCentre;

    wheel (rig, { 980, 185 }, 0.75f); // over row 0's strip, three quarters into it
    EXPECT_EQ (e.getSelectedRow(), 0);
    EXPECT_EQ (e.zoomLabel.getText(), "ZOOM 2.46x") << "row 0 zooms from its own 1x";
    EXPECT_NEAR (fractionUnder (980), 0.75, 1e-9);

    rig.driver->click ({ 700, 202 }); // row 1's band, above its strip
    EXPECT_EQ (e.getSelectedRow(), 1);
    EXPECT_EQ (e.zoomLabel.getText(), "ZOOM 1.35x");
    EXPECT_DOUBLE_EQ (e.waveCentre, rowOneCentre);
    EXPECT_NEAR (fractionUnder (568), 0.25, 1e-9);
}
