// The equaliser panel alone on the test display: layout, the switch-on rule, the
// band menu and steepness, node gestures, the curve against the engine, the
// spectrum and the lane guard.

#include "common/EditorSnapshot.h"
#include "editor/panels/EqPanel.h"
#include "support/TempHome.h"
#include "support/TestWindow.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

using namespace lumbrant::test;

namespace
{
// Members are built in the order they are declared: the panel needs the processor and reads lane
// through its callback, and the window needs the panel. Assigning to lane is how a test moves the
// panel to another lane; the controls follow at the next refresh. The callback captures this, so a
// rig has to stay where it was built.
struct EqRig
{
    SharedLookHolder look;
    QuorvelAudioProcessor processor;
    int lane = 0;
    QuorvelEqPanel panel { processor, [this] { return lane; }, [] { return juce::String ("KICK"); } };
    TestWindow window { panel, 474, 228 };

    EqRig() { panel.refresh(); }

    // Reads the processor's stored record, not the panel's controls, so checks made with it show
    // what an edit really wrote.
    QuorvelEq::Band band (int i, int set = 0) const { return processor.getChannelEq (lane, set)[(size_t) i]; }
    juce::Point<float> centre (juce::Component& c) const { return c.getBounds().getCentre().toFloat(); }
    juce::Point<float> node (int i) const { return panel.nodeCentre (i, panel.graphArea); }

    /** Two clicks 20 ms apart: the second press arrives as a press, then as a double-click. */
    void doubleClick (juce::Point<float> at)
    {
        // Stamped 100 s ahead of the clock, so that a click made just before at the present time
        // is too old to be counted with this pair.
        const auto time = juce::Time::currentTimeMillis() + 100000;
        const auto inPeer = window.peer().globalToLocal (panel.localPointToGlobal (at));
        const juce::ModifierKeys down = juce::ModifierKeys::leftButtonModifier;
        int step = 0;
        // A move without buttons, then down, up, down, up at 10 ms steps. The presses fall at 10
        // and 30 ms, well within a double-click.
        for (auto mods : { juce::ModifierKeys(), down, juce::ModifierKeys(), down, juce::ModifierKeys() })
            window.peer().handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, inPeer, mods,
                                            juce::MouseInputSource::defaultPressure,
                                            juce::MouseInputSource::defaultOrientation, time + 10 * step++);
        // This is a static shared by the whole process; a button left in it would look held to
        // whatever runs next.
        juce::ModifierKeys::currentModifiers = {};
    }

    void wheel (juce::Point<float> at, float deltaY)
    {
        juce::MouseWheelDetails details {};
        details.deltaY = deltaY;
        window.peer().handleMouseWheel (juce::MouseInputSource::InputSourceType::mouse,
                                        window.peer().globalToLocal (panel.localPointToGlobal (at)),
                                        juce::Time::currentTimeMillis(), details);
    }
};

/** Gain in dB of a sine at `hz` through the engine's bands of `sets` (mono in, left out). */
double engineGainDb (const QuorvelEq::BandSets& sets, bool adaptiveQ, double hz, double rate)
{
    QuorvelEq::LaneState state;
    state.update (sets, adaptiveQ, 0.0f, 1, rate);
    // The last 8192 samples are measured; the 16384 before them, about a third of a second at 48
    // kHz, let the filters settle. The total is 48 blocks of 512.
    const int n = 24576, tail = 8192;
    std::vector<float> left ((size_t) n), right ((size_t) n);
    for (int i = 0; i < n; ++i)
        left[(size_t) i] = right[(size_t) i] = (float) std::sin (2.0 * juce::MathConstants<double>::pi * hz * i / rate);
    for (int at = 0; at < n; at += 512)
        state.processBands (left.data() + at, right.data() + at, std::min (512, n - at));
    // Correlating with both cosine and sine gives the amplitude whatever phase shift the filters
    // add, and largely ignores other frequencies.
    double re = 0.0, im = 0.0;
    for (int i = n - tail; i < n; ++i)
    {
        const double w = 2.0 * juce::MathConstants<double>::pi * hz * i / rate;
        re += left[(size_t) i] * std::cos (w);
        im += left[(size_t) i] * std::sin (w);
    }
    // For an unchanged unit sine, im comes to about tail / 2 and re to about 0, so the amplitude
    // is 1 and the result 0 dB.
    return 20.0 * std::log10 (2.0 * std::sqrt (re * re + im * im) / tail);
}

/** Compares the summed curve's stroke with the engine, column by column. */
void expectCurveMatchesEngine (EqRig& rig, int set, bool adaptiveQ)
{
    auto& panel = rig.panel;
    const auto image = render (panel);
    QuorvelEq::BandSets sets;
    // All sets go in, not just the one under test, because the engine applies them together and
    // the stroke shows their sum.
    for (int s = 0; s < QuorvelEq::setCount; ++s)
        sets[(size_t) s] = rig.processor.getChannelEq (rig.lane, s);
    const auto a = panel.graphArea;
    int compared = 0;
    // Every third column, 2 px clear of both sides, gives 115 candidates at the laid-out width of
    // 348. Each one compared costs a full engine run, so a finer step slows the test.
    for (int x = (int) a.getX() + 2; x < (int) a.getRight() - 2; x += 3)
    {
        bool nearNode = false;
        // Node discs lie over the curve and would hide or tint its stroke, so columns within 9 px
        // of a node are left out.
        for (int i = 0; i < QuorvelEq::bandCount; ++i)
            nearNode = nearNode || std::abs (rig.node (i).x - (float) x) < 9.0f;
        if (nearNode)
            continue;
        double sum = 0.0;
        int count = 0;
        // The stroke covers several rows, some of them blended. The mean of the matching rows is
        // taken as its centre.
        for (int y = (int) a.getY(); y < (int) a.getBottom(); ++y)
            if (pixelNear (image, x, y, juce::Colour (0xffff6fb5), 40))
            {
                sum += y;
                ++count;
            }
        // The axis is logarithmic from 20 Hz to 20 kHz, a ratio of 1000, so the middle of the
        // graph is 20 x sqrt (1000) = 632 Hz. The 0.5 takes the pixel's centre.
        const double hz = 20.0 * std::pow (1000.0, (x + 0.5 - a.getX()) / a.getWidth());
        const double expected = engineGainDb (sets, adaptiveQ, hz, 48000.0);
        // Within 1 dB of the top or bottom the stroke may be cut off, and its mean row would no
        // longer be its centre.
        if (std::abs (expected) > panel.scale - 1.0)
            continue; // off the graph
        ASSERT_GT (count, 0) << "no curve at x " << x;
        // The top edge is +scale and the bottom -scale. At scale 15, a stroke 68 px down the 136
        // px graph reads 15 - 68 / 136 x 30 = 0 dB.
        const double shownDb = panel.scale - (sum / count + 0.5 - a.getY()) / a.getHeight() * 2.0 * panel.scale;
        // 0.22 dB is one pixel at scale 15 (30 dB / 136 px), so the curve may be two pixels off.
        EXPECT_NEAR (shownDb, expected, 2.0 * 0.22) << "x " << x << ", " << hz << " Hz, set " << set;
        ++compared;
    }
    // Guards against an empty pass, should the two skips above drop nearly every column.
    EXPECT_GT (compared, 45);
}
} // namespace

TEST (EqPanel, LaysOutItsControlsAndGraph)
{
    EqRig rig;
    ASSERT_TRUE (rig.window.isReady());
    EXPECT_EQ (rig.panel.resetButton.getBounds(), juce::Rectangle<int> (402, 5, 64, 24));
    for (int i = 0; i < QuorvelEq::bandCount; ++i)
        EXPECT_EQ (rig.panel.tiles[(size_t) i]->getBounds(), juce::Rectangle<int> (8 + 57 * i, 169, 57, 34));
    EXPECT_EQ (rig.panel.graphArea, juce::Rectangle<float> (10.0f, 31.0f, 348.0f, 136.0f));
    // Node 3 rests at 800 Hz, 40 times the 20 Hz left edge, which puts it at x 195.8. Its 0 dB is
    // the middle row, 31 + 136 / 2 = 99.
    EXPECT_EQ (rig.node (3), juce::Point<float> (10.0f + 348.0f * (float) (std::log (40.0) / std::log (1000.0)), 99.0f));
}

TEST (EqPanel, EditsSwitchTheEqOnButResetPowerAStillPressAndANodeDoubleClickDoNot)
{
    struct Case
    {
        const char* action;
        bool startsOn, endsOn;
        std::function<void (EqRig&)> act;
    };
    // Only the power case starts switched on. The others start off, so an action that switches the
    // EQ on shows up in endsOn.
    const Case cases[] = {
        { "knob", false, true, [] (EqRig& r) { r.panel.gainKnob.setValue (3.0, juce::sendNotificationSync); } },
        { "tile toggle", false, true, [] (EqRig& r) { r.window.click ({ 8.0f + 57.0f * 2 + 15.0f, 169.0f + 25.0f }); } },
        { "type pick", false, true, [] (EqRig& r) { r.panel.tiles[5]->menuAnswer() (5); } },
        { "OUTPUT", false, true, [] (EqRig& r) { r.panel.outputKnob.setValue (2.0, juce::sendNotificationSync); } },
        { "A-Q", false, true, [] (EqRig& r) { r.window.click (r.centre (r.panel.adaptiveButton)); } },
        { "wheel", false, true, [] (EqRig& r) { r.wheel (r.node (5), 0.5f); } },
        { "first drag step", false, true, [] (EqRig& r)
          {
              r.window.press (r.node (3));
              r.window.dragTo (r.node (3).translated (3.0f, -3.0f));
              r.window.release (r.node (3).translated (3.0f, -3.0f));
          } },
        { "RESET", false, false, [] (EqRig& r) { r.window.click (r.centre (r.panel.resetButton)); } },
        { "power", true, false, [] (EqRig& r) { r.window.click (r.centre (r.panel.powerButton)); } },
        { "still press", false, false, [] (EqRig& r) { r.window.click (r.node (3)); } },
        { "node double-click", false, false, [] (EqRig& r) { r.doubleClick (r.node (3)); } },
        { "wheel without a delta", false, false, [] (EqRig& r) { r.wheel (r.node (5), 0.0f); } },
    };
    for (const auto& c : cases)
    {
        // A new rig for each case, so no edit or selection carries over to the next.
        EqRig rig;
        ASSERT_TRUE (rig.window.isReady());
        rig.processor.setChannelEqEnabled (rig.lane, c.startsOn);
        // The EQ was switched behind the panel's back; the power button has to show that state
        // before the action runs.
        rig.panel.refresh();
        c.act (rig);
        EXPECT_EQ (rig.processor.isChannelEqEnabled (rig.lane), c.endsOn) << c.action;
        // Checked without another refresh: the panel must update its own button as part of the
        // action.
        EXPECT_EQ (rig.panel.powerButton.getToggleState(), c.endsOn) << c.action;
    }

    // The double-click still puts the band back to its default record.
    EqRig rig;
    auto moved = rig.band (3);
    moved.gain = 6.0f;
    rig.processor.setChannelEqBandFull (rig.lane, 3, moved, 0);
    rig.panel.refresh();
    rig.doubleClick (rig.node (3));
    EXPECT_EQ (rig.band (3).gain, 0.0f);
    EXPECT_FALSE (rig.processor.isChannelEqEnabled (rig.lane));
}

TEST (EqPanel, BandMenuSteepnessAndSetsInUse)
{
    // The menu: eight entries with ids entry + 1, the band's own ticked.
    const auto menu = QuorvelEqBandColumn::typeMenu (7);
    juce::PopupMenu::MenuItemIterator items (menu);
    int n = 0;
    while (items.next())
    {
        const auto& item = items.getItem();
        // Ids start at 1 because a popup menu reports 0 when it is dismissed.
        EXPECT_EQ (item.itemID, n + 1);
        EXPECT_EQ (item.text, EqBandChoice::text (n));
        EXPECT_EQ (item.isTicked, n == 7);
        EXPECT_NE (item.image, nullptr);
        ++n;
    }
    EXPECT_EQ (n, 8);
    EXPECT_EQ (EqBandChoice::text (0), "Low cut 48 dB/oct");

    EqRig rig;
    auto high = rig.band (5);
    high.freq = 5000.0f;
    rig.processor.setChannelEqBandFull (rig.lane, 5, high, 0);
    rig.panel.refresh();
    // menuAnswer() returns the function that takes the menu's result, so the panel can be tested
    // without opening a menu. The result is an id: 1 stands for entry 0.
    rig.panel.tiles[5]->menuAnswer() (1); // "Low cut 48 dB/oct"
    auto cut = rig.band (5);
    EXPECT_EQ (cut.type, QuorvelEq::lowCut);
    EXPECT_EQ (cut.freq, 80.0f);
    EXPECT_FLOAT_EQ (cut.q, 0.707f);
    // Slope 2 is 48 dB/oct and slope 1 is 24. The steepness box uses slope + 1 as its id, hence
    // the 3 expected below.
    EXPECT_EQ (cut.slope, 2);
    EXPECT_EQ (rig.panel.selectedBand, 5);
    EXPECT_TRUE (rig.panel.steepnessBox.isVisible());
    EXPECT_EQ (rig.panel.steepnessBox.getSelectedId(), 3);

    // The steepness box offers 24 dB/oct; the tile then shows the 12 dB entry and the slope stays 1.
    ASSERT_EQ (rig.panel.steepnessBox.getNumItems(), 3);
    EXPECT_EQ (rig.panel.steepnessBox.getItemText (1), "24 dB/oct");
    rig.panel.steepnessBox.setSelectedId (2, juce::sendNotificationSync);
    EXPECT_EQ (rig.band (5).slope, 1);
    rig.panel.refresh();
    EXPECT_EQ (rig.panel.tiles[5]->menuIndex, 1);
    // The menu has no 24 dB/oct entry, so the tile shows the nearest it has. That choice is for
    // display only: a refresh that wrote it back would change the slope from 1.
    EXPECT_EQ (rig.band (5).slope, 1);
    rig.panel.tiles[5]->menuAnswer() (4); // "Bell" keeps the slope
    EXPECT_EQ (rig.band (5).slope, 1);
    EXPECT_FALSE (rig.panel.steepnessBox.isVisible());

    // High cut 12 dB/oct on a band at 500 Hz moves it to 12 kHz.
    auto low = rig.band (1);
    low.freq = 500.0f;
    rig.processor.setChannelEqBandFull (rig.lane, 1, low, 0);
    rig.panel.refresh();
    rig.panel.tiles[1]->menuAnswer() (7);
    EXPECT_EQ (rig.band (1).freq, 12000.0f);

    // The first band's low cut is in use only away from its resting 30 Hz.
    EqRig sets;
        auto first = sets.band (0, 2);
    first.on = true;
    sets.processor.setChannelEqBandFull (sets.lane, 0, first, 2);
    sets.panel.refresh();
    // The band is on, but at its resting 30 Hz that alone does not mark the set as used. One hertz
    // more, below, is enough.
    EXPECT_FALSE (sets.panel.inUse[2]);
    first.freq = 31.0f;
    sets.processor.setChannelEqBandFull (sets.lane, 0, first, 2);
    sets.panel.refresh();
    EXPECT_TRUE (sets.panel.inUse[2]);
    EXPECT_EQ (sets.panel.setButtons[2].findColour (juce::TextButton::buttonColourId), juce::Colour (0xffd9a05b));

    // Only the moved knob is written: the high shelf's Q 0.707 survives a GAIN move.
    EqRig shelf;
    shelf.window.click ({ 8.0f + 57.0f * 7 + 45.0f, 169.0f + 28.0f }); // tile 8, beside its box and square
    ASSERT_EQ (shelf.panel.selectedBand, 7);
    shelf.panel.gainKnob.setValue (-3.0, juce::sendNotificationSync);
    EXPECT_EQ (shelf.band (7).gain, -3.0f);
    // Compared exactly, so a Q passed through its knob and altered on the way would fail here.
    EXPECT_EQ (shelf.band (7).q, 0.707f);
    EXPECT_EQ (shelf.band (7).freq, 12000.0f);
}

TEST (EqPanel, DraggingNodeFourSetsTheBellAndNodesPickTheLowerBand)
{
    EqRig rig;
    ASSERT_TRUE (rig.window.isReady());
    rig.window.press ({ 195.8f, 99.0f });
    // x 207.1 is 197.1 / 348 = 0.566 of the width, and 20 x 1000^0.566 is about 1000 Hz. y 44.6 is
    // 54.4 px above the middle, and 54.4 / 68 x 15 = 12 dB.
    rig.window.dragTo ({ 207.1f, 44.6f });
    EXPECT_TRUE (rig.panel.dragging);
    rig.window.release ({ 207.1f, 44.6f });
    const auto bell = rig.band (3);
    EXPECT_EQ (bell.type, QuorvelEq::bell);
    EXPECT_NEAR (bell.freq, 1000.0f, 2.0f);
    EXPECT_NEAR (bell.gain, 12.0f, 0.05f);
    EXPECT_TRUE (rig.processor.isChannelEqEnabled (rig.lane));
    EXPECT_FALSE (rig.panel.dragging);

    // Two nodes on one spot: the lower band wins; 14 px away is a miss.
    EqRig flat;
    auto twin = flat.band (4);
    twin.freq = flat.band (3).freq;
    flat.processor.setChannelEqBandFull (flat.lane, 4, twin, 0);
    flat.panel.refresh();
    const auto at = flat.node (3);
    ASSERT_EQ (at.y, 99.0f);
    EXPECT_EQ (flat.panel.hitNode (at), 3);
    EXPECT_EQ (flat.panel.hitNode (at.translated (0.0f, -13.5f)), 3);
    // The hit radius excludes its limit: 13.5 px still hits, exactly 14 does not.
    EXPECT_EQ (flat.panel.hitNode (at.translated (0.0f, -14.0f)), -1);
}

TEST (EqPanel, TheCurveIsTheResponseTheLaneApplies)
{
    EqRig rig;
    ASSERT_TRUE (rig.window.isReady());
    // No host prepares this processor, so the rate is stored directly. It must equal the 48000
    // passed to engineGainDb, because filter shapes near the top of the band depend on the rate.
    rig.processor.sharedSampleRate.store (48000.0);
    // Turns the spectrum off so that only the curve is drawn where the stroke's colour is searched
    // for.
    rig.window.click (rig.centre (rig.panel.fftButton));
    ASSERT_FALSE (rig.panel.showSpectrum);

    auto setUp = [&rig] (int set)
    {
        auto b = QuorvelEq::defaultBandSet();
        b[3].freq = 1000.0f;
        b[3].gain = 12.0f;
        b[7].gain = -6.0f;
        b[0].freq = 80.0f;
        // The low cut is switched on explicitly; with the band off, its part of the curve would go
        // untested.
        b[0].on = true;
        for (int i = 0; i < QuorvelEq::bandCount; ++i)
            rig.processor.setChannelEqBandFull (rig.lane, i, b[(size_t) i], set);
        rig.processor.setChannelEqEnabled (rig.lane, true);
    };
    setUp (0);
    rig.panel.refresh();
    expectCurveMatchesEngine (rig, 0, false);

    // Empties set 0 first. Otherwise its bands would add to set 3's and the curve would show both.
    rig.processor.resetChannelEq (rig.lane);
    setUp (3);
    rig.processor.setChannelEqOptions (rig.lane, 0.0f, true);
    // There is no refresh after this click. The asserts below check that the click alone selected
    // the set and that the panel has the adaptive option.
    rig.window.click (rig.centre (rig.panel.setButtons[3]));
    ASSERT_EQ (rig.panel.currentSet, 3);
    ASSERT_TRUE (rig.panel.adaptiveQ);
    expectCurveMatchesEngine (rig, 3, true);
}

TEST (EqPanel, TheSpectrumShowsTheLaneAndDecays)
{
    EqRig rig;
    ASSERT_TRUE (rig.window.isReady());
    rig.processor.sharedSampleRate.store (48000.0);
    auto fill = [&rig] (float amplitude)
    {
        auto& ring = rig.processor.analyserRing[(size_t) rig.lane];
        for (size_t i = 0; i < ring.size(); ++i)
            ring[i].store (amplitude * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 1000.0 * (double) i / 48000.0));
        // Back to slot 0, so a reader that starts at the write position meets the sine in order,
        // without a jump in the middle.
        rig.processor.analyserWrite[(size_t) rig.lane].store (0);
    };
    fill (0.5f); // -6 dBFS
    rig.panel.refresh();
    // Searches bins 38 to 47, since 1 kHz need not fall on the centre of a bin. The 1.5 dB allows
    // for the level lost between two bins.
    const float peak = *std::max_element (rig.panel.spectrum.begin() + 38, rig.panel.spectrum.begin() + 48);
    EXPECT_NEAR (peak, -6.0f, 1.5f);

    fill (0.0f);
    const int bin = 43;
    const float start = rig.panel.spectrum[bin];
    for (int n = 1; n <= 5; ++n)
    {
        rig.panel.refresh();
        // Each refresh keeps 86 % of the distance to the -120 dB floor. From -6 dB, the first
        // gives -120 + 114 x 0.86 = -22.0 and the fifth about -66.4.
        EXPECT_NEAR (rig.panel.spectrum[bin], -120.0 + (start + 120.0) * std::pow (0.86, n), 0.01) << n;
    }

    // FFT off, or the panel not showing: the spectrum stays as it was.
    fill (0.5f);
    // The ring is loud again while the spectrum has decayed, so a single update that slipped
    // through would visibly change it.
    const auto kept = rig.panel.spectrum;
    rig.window.click (rig.centre (rig.panel.fftButton));
    rig.panel.refresh();
    EXPECT_EQ (rig.panel.spectrum, kept);
    // Turned back on, so that being hidden is the only reason left for the spectrum to stand
    // still.
    rig.window.click (rig.centre (rig.panel.fftButton));
    rig.panel.setVisible (false);
    rig.panel.refresh();
    EXPECT_EQ (rig.panel.spectrum, kept);
}

TEST (EqPanel, ALaneChangedDuringADragGetsNothing)
{
    EqRig rig;
    ASSERT_TRUE (rig.window.isReady());
    // A copy taken before the gesture, to compare lane 1 with afterwards.
    const auto laneB = rig.processor.getChannelEq (1, 0);

    // A node drag: the lane changes under it (a row-order change), the next steps send nothing.
    rig.window.press (rig.node (3));
    rig.window.dragTo ({ 150.0f, 60.0f });
    rig.lane = 1;
    rig.panel.refresh(); // refresh waits while the node is held
    rig.window.dragTo ({ 250.0f, 50.0f });
    rig.window.release ({ 250.0f, 50.0f });
    for (int i = 0; i < QuorvelEq::bandCount; ++i)
        EXPECT_EQ (rig.processor.getChannelEq (1, 0)[(size_t) i].freq, laneB[(size_t) i].freq) << i;
    // An edit also switches a lane's EQ on, so the switch would reveal a stray write that left the
    // frequencies alone.
    EXPECT_FALSE (rig.processor.isChannelEqEnabled (1));

    // A knob drag that starts on lane A keeps its sends off lane B after a refresh reads B.
    rig.lane = 0;
    rig.panel.refresh();
    const auto knob = rig.centre (rig.panel.gainKnob);
    rig.window.press (knob);
    rig.window.dragTo (knob.translated (0.0f, -20.0f));
    // The first 20 px go to lane 0, where the drag began. This value marks how far it got before
    // the lane changed.
    const float gainA = rig.processor.getChannelEq (0, 0)[3].gain;
    EXPECT_NE (gainA, 0.0f);
    rig.lane = 1;
    rig.panel.refresh();
    rig.window.dragTo (knob.translated (0.0f, -40.0f));
    rig.window.release (knob.translated (0.0f, -40.0f));
    EXPECT_EQ (rig.processor.getChannelEq (1, 0)[3].gain, 0.0f);
    // The rest of the drag reaches neither lane: lane 1 stays at 0 and lane 0 keeps the value it
    // had at the change.
    EXPECT_EQ (rig.processor.getChannelEq (0, 0)[3].gain, gainA);
    EXPECT_FALSE (rig.processor.isChannelEqEnabled (1));

    // After the gesture, edits go to the lane shown.
    rig.panel.refresh();
    // The guard lasts only as long as the gesture. With the knob released and the panel refreshed,
    // lane 1 is an ordinary target.
    rig.panel.gainKnob.setValue (5.0, juce::sendNotificationSync);
    EXPECT_EQ (rig.processor.getChannelEq (1, 0)[3].gain, 5.0f);
}

TEST (EqPanel, ABandMenuAnsweredAfterItsTileIsGoneDoesNothing)
{
    int picked = -1;
    // Held by pointer so that the test can destroy the tile while its menu answer is still around,
    // as happens when a panel closes under an open menu.
    auto tile = std::make_unique<QuorvelEqBandColumn> (3);
    tile->onPick = [&picked] (int entry) { picked = entry; };
    auto answer = tile->menuAnswer();
    answer (0);
    EXPECT_EQ (picked, -1) << "a dismissed menu picks nothing";
    answer (4);
    EXPECT_EQ (picked, 3);
    // Cleared so that a late answer would show: id 2 would set it to 1.
    picked = -1;
    tile.reset();
    answer (2);
    EXPECT_EQ (picked, -1);
}

TEST (EqPanel, TheRenderToolNamesThePanelRectangles)
{
    QuorvelAudioProcessor processor;
    const auto png = freshFolder ("eq-png").getChildFile ("eq.png");
    lumbrant::snapshot::Request request;
    request.width = 1752;
    request.height = 898;
    request.ticks = 2;
    request.selectRow = 0;
    struct Case { const char* show; const char* line; };
    const Case cases[] = { { "eq", "panel eq: 628 655 474 228\n" },
                           { "transient", "panel transient: 220 655 400 228\n" },
                           { "sidechain", "panel sidechain: 1110 663 212 212\n" } };
    for (const auto& c : cases)
    {
        request.show = c.show;
        // New streams for each case, so a line printed for an earlier panel cannot satisfy the
        // search below.
        std::ostringstream out, err;
        ASSERT_EQ (lumbrant::snapshot::writeEditorPng (processor, request, 124.0, 44100.0, 512, png, "eq.png", out, err), 0)
            << err.str();
        EXPECT_NE (out.str().find (c.line), std::string::npos) << out.str();
    }
    // Every case writes the same path, so this is the last case's picture, and the EQ panel must
    // still be in it. Node 4's centre is the panel's origin plus its place inside: 628 + 196 and
    // 655 + 99.
    const auto image = juce::ImageFileFormat::loadFrom (png);
    ASSERT_TRUE (image.isValid());
    // Beside each node's number: node 4's disc (centre (824, 754)) selected, node 1's (658, 754) off.
    EXPECT_TRUE (pixelNear (image, 818, 754, juce::Colour (0xffffb21f), 8)) << "node 4, selected";
    EXPECT_TRUE (pixelNear (image, 653, 754, juce::Colour (0xff7a7088), 8)) << "node 1, off";
}
