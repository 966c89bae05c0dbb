// The design canvas and the layout: worked sizes, the children left visible,
// and sizes no host should send.

#include "common/ControlList.h"
#include "support/EditorRig.h"
#include "support/TestWindow.h"

#include <cmath>
#include <map>
#include <set>

using namespace lumbrant::test;

TEST (EditorLayout, AddPacksSitsAtTheWorkedExamples)
{
    EditorRig rig;
    auto& e = rig.editor();
    struct Case { int w, h; juce::Rectangle<int> expected; };
    // The scale is the smaller of w / 1752 and h / 898, and the spare room is split evenly. At
    // 2000 wide the scale stays 1 and half of the spare 248 moves x from 1615 to 1739; at 1000
    // high half of 102 moves y from 8 to 59. At 1536x787 the scale is about 0.876, so the width of
    // 125 becomes 110.
    const Case cases[] = { { 1752, 898, { 1615, 8, 125, 44 } },
                           { 2000, 898, { 1739, 8, 125, 44 } },
                           { 1752, 1000, { 1615, 59, 125, 44 } },
                           { 1536, 787, { 1416, 7, 110, 39 } },
                           { 1000, 513, { 922, 5, 71, 25 } } };
    for (const auto& c : cases)
    {
        lumbrant::snapshot::resizeAsHost (e, c.w, c.h);
        EXPECT_EQ (e.addPacksButton.getBounds(), c.expected) << c.w << "x" << c.h;
        EXPECT_EQ (e.getLaidOutSize(), juce::Point<int> (c.w, c.h));
    }
    lumbrant::snapshot::resizeAsHost (e, 1752, 898);
    // Rows are 56 pixels apart, so row 4 puts its knob at y = 146 + 224 + 9 = 379.
    EXPECT_EQ (e.row (4).volumeKnob.getBounds(), juce::Rectangle<int> (212, 146 + 56 * 4 + 9, 36, 36));
    EXPECT_EQ (e.masterDial.getBounds(), juce::Rectangle<int> (1599, 386, 100, 100));
}

TEST (EditorLayout, OnlyTheListedChildrenAreVisible)
{
    EditorRig rig;
    auto& e = rig.editor();
    std::set<juce::Component*> expected { &e.addPacksButton, &e.saveGroovePill, &e.loadGroovePill, &e.dragExportPill,
                                          &e.packScopeBox, &e.generateUndoButton, &e.generateRedoButton,
                                          &e.generateAllButton, &e.mixButton, &e.masterDial, &e.keyModeBox,
                                          &e.targetKeyBox, &e.fadeInKnob, &e.fadeOutKnob, &e.zoomLabel,
                                          &e.zoomSlider, &e.transientPanel, &e.eqPanel, &e.pumpPanel, &e.fxStrip,
                                          e.resizableCorner.get() };
    for (int r = 0; r < 9; ++r)
    {
        auto& c = e.row (r);
        // The flip, undo and redo buttons are held in arrays of the editor, not in the row, but
        // they are checked with the rest.
        for (juce::Component* w : std::initializer_list<juce::Component*> {
                 &c.nameLabel, &c.categoryButton, &c.holdToggle, &c.loadButton, &c.browserButton, &c.volumeKnob,
                 &c.panKnob, &c.muteToggle, &c.soloToggle, &c.generateButton, &c.midiButton, &c.dragButton,
                 &c.onOffButton, &e.rowFlipButtons[(size_t) r], &e.rowUndoButtons[(size_t) r],
                 &e.rowRedoButtons[(size_t) r] })
            expected.insert (w);
    }
    // The comparison works both ways: a listed child that is hidden fails, and so does a visible
    // one that nobody listed. A new visible child must be added to the set above.
    for (auto* child : e.getChildren())
        EXPECT_EQ (child->isVisible(), expected.count (child) == 1)
            << child->getName() << " " << typeid (*child).name() << " at " << child->getBounds().toString();
    EXPECT_FALSE (e.getNotice().isVisible());
    EXPECT_FALSE (e.fxPanel.isVisible());
    EXPECT_EQ (e.editStepsButton.getButtonText(), "OPEN SEQUENCER");

    // The forced waveform tools come back at every layout, quietly.
    e.gridBox.setSelectedId (4, juce::dontSendNotification);
    e.snapButton.setToggleState (false, juce::dontSendNotification);
    e.moveMode = true;
    // Called directly because setting the size it already has would not make JUCE lay the editor
    // out again.
    e.resized();
    EXPECT_EQ (e.gridBox.getSelectedId(), 100);
    EXPECT_TRUE (e.snapButton.getToggleState());
    EXPECT_FALSE (e.moveMode);
}

TEST (EditorLayout, AZeroSizeLaysOutAndPaintsWithoutTrouble)
{
    EditorRig rig;
    auto& e = rig.editor();
    // The canvas scale becomes 0 here, so any division by it in the layout or the painting would
    // show.
    e.setSize (0, 0);
    rig.tick();
    EXPECT_EQ (e.addPacksButton.getWidth(), 0);
    juce::Image image (juce::Image::ARGB, 4, 4, true);
    juce::Graphics g (image);
    // JUCE does not paint a component without area, so the paint methods are called by hand on a
    // small image.
    e.paint (g);
    e.paintOverChildren (g);
    // Going straight from nothing to a very large size shows that the zero layout left nothing
    // behind that stops the next one.
    lumbrant::snapshot::resizeAsHost (e, 5120, 2880);
    rig.tick();
    EXPECT_EQ (e.getWidth(), 5120);
}

namespace
{
using Listing = std::map<juce::String, lumbrant::snapshot::ListedControl>; // by show and name

/** Every control of the window and of every panel and page at the editor's
    current size, each painted first: the window with its fixed panels, each
    effect page, the mixer. */
Listing listEverything (EditorRig& rig)
{
    auto& e = rig.editor();
    Listing all;
    // Files the controls whose names start with the prefix under "show name", such as "fx:3
    // fx.PING-PONG". The show keeps apart controls that have the same name on several effect
    // pages. An empty prefix matches every name.
    const auto take = [&all, &e] (const juce::String& show, const juce::String& prefix)
    {
        for (const auto& c : lumbrant::snapshot::listControls (e))
            if (c.name.startsWith (prefix))
                all[show + " " + c.name] = c;
    };
    lumbrant::snapshot::snapshot (e);
    take ("window", {});
    for (int effect = 0; effect < 6; ++effect)
    {
        lumbrant::snapshot::openShown (e, "fx:" + juce::String (effect));
        render (e.fxPanel);
        take ("fx:" + juce::String (effect), "fx.");
    }
    // The last effect page is closed before the mixer is opened, and the mixer is toggled back at
    // the end, so a later call at another size starts from the same window.
    e.fxPanel.onClose();
    e.toggleMixer();
    // The mixer is only dereferenced after the toggle has opened it.
    render (*e.mixer);
    take ("mixer", "mixer.");
    e.toggleMixer();
    return all;
}

/** The show a listed key belongs to and the panel of a control: "eq", "fx",
    "mixer", ... or "" for the window's own controls. */
juce::String panelOf (const juce::String& key)
{
    // The result keeps the show and the dotted prefix: "fx:3 fx.PING-PONG" gives "fx:3 fx.". Two
    // effect pages therefore count as different panels, and their controls are never tested
    // against each other for overlap.
    const auto name = key.fromFirstOccurrenceOf (" ", false, false);
    for (const char* panel : { "eq.", "transient.", "sidechain.", "fx.", "mixer." })
        if (name.startsWith (panel))
            return key.upToFirstOccurrenceOf (" ", false, false) + " " + panel;
    return {};
}

/** The panel component a listed key's control belongs to, or null for the window's own. */
juce::Component* panelComponent (QuorvelAudioProcessorEditor& e, const juce::String& key)
{
    // Drops the show again, leaving "fx." or "mixer." to look up. A window control gives an empty
    // string, which matches no entry.
    const auto panel = panelOf (key).fromFirstOccurrenceOf (" ", false, false);
    const std::pair<const char*, juce::Component*> panels[] = {
        { "eq.", &e.eqPanel }, { "transient.", &e.transientPanel }, { "sidechain.", &e.pumpPanel },
        { "fx.", &e.fxPanel }, { "mixer.", e.mixer.get() },
    };
    for (const auto& [prefix, component] : panels)
        if (panel == prefix)
            return component;
    return nullptr;
}
} // namespace

TEST (EditorLayout, EveryControlSitsAtItsDesignPlaceTimesTheScaleAndShowsItsCaption)
{
    EditorRig rig;
    auto& e = rig.editor();
    lumbrant::snapshot::resizeAsHost (e, 1752, 898);
    rig.tick();
    // At 1752x898 the scale is 1 and the origin 0, so these bounds are the design coordinates that
    // the other sizes are measured against.
    const auto design = listEverything (rig);
    // A few names that must be present, one or more from each kind of show. Without them an empty
    // listing would pass, since the later checks only compare listings with each other.
    for (const char* panel : { "window eq.SIDE", "window transient.CEIL", "window sidechain.RELEASE", "fx:3 fx.PING-PONG",
                               "fx:5 fx.BASS_MONO", "mixer mixer.row0.volume", "mixer mixer.master.peak" })
        EXPECT_EQ (design.count (panel), 1u) << panel;

    struct Case { int w, h; bool captionsWhole; };
    // At the smallest size captions may be cut; position, panel and overlap are still checked
    // there.
    const Case cases[] = { { 1752, 898, true }, { 1536, 787, true }, { 2560, 1312, true }, { 1000, 513, false } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.w) + "x" + juce::String (c.h));
        lumbrant::snapshot::resizeAsHost (e, c.w, c.h);
        rig.tick();
        const auto listed = c.w == 1752 ? design : listEverything (rig);
        const EditorCanvas canvas (c.w, c.h);
        // Equal sizes here, together with the lookup of each key below, mean both listings hold
        // exactly the same controls.
        ASSERT_EQ (listed.size(), design.size());

        for (const auto& [key, control] : listed)
        {
            ASSERT_EQ (design.count (key), 1u) << key;
            const auto d = design.at (key).bounds.toFloat();
            const juce::Rectangle<float> expected (canvas.originX + d.getX() * canvas.scale,
                                                   canvas.originY + d.getY() * canvas.scale, d.getWidth() * canvas.scale,
                                                   d.getHeight() * canvas.scale);
            // What the window paints itself starts at the canvas's whole-pixel origin,
            // and the effect strip cuts its rows to whole pixels: a pixel more.
            const float within = control.painted && panelOf (key).isEmpty() ? 2.0f : 1.0f;
            // All four edges are compared instead of position and size, so rounding in x and in
            // width cannot add up unnoticed at the right edge.
            const auto b = control.bounds.toFloat();
            EXPECT_TRUE (std::abs (b.getX() - expected.getX()) <= within && std::abs (b.getY() - expected.getY()) <= within
                         && std::abs (b.getRight() - expected.getRight()) <= within
                         && std::abs (b.getBottom() - expected.getBottom()) <= within)
                << key << " at " << control.bounds.toString() << ", the design puts it at " << expected.toString();
            // Null for the window's own controls, which have no panel to stay inside.
            if (auto* panel = panelComponent (e, key))
            {
                EXPECT_FALSE (control.bounds.isEmpty()) << key;
                // Inside its panel (its edges may round a pixel past the panel's).
                const auto area = e.getLocalArea (panel, panel->getLocalBounds());
                EXPECT_TRUE (area.expanded (1).contains (control.bounds))
                    << key << " at " << control.bounds.toString() << " leaves its panel " << area.toString();
            }
            if (c.captionsWhole)
                EXPECT_TRUE (control.fits) << key << " is cut";
        }

        // Within a panel no control lies over another (shared edges may round into
        // each other by a pixel); the mixer's controls are all painted.
        for (auto a = listed.begin(); a != listed.end(); ++a)
            for (auto b = std::next (a); b != listed.end(); ++b)
            {
                const auto panel = panelOf (a->first);
                const bool mixer = panel.endsWith ("mixer.");
                // Pairs are skipped when they belong to the window itself or to different panels
                // or pages. Outside the mixer, painted entries are skipped as well.
                if (panel.isEmpty() || panel != panelOf (b->first)
                    || (! mixer && (a->second.painted || b->second.painted)))
                    continue;
                // Each rectangle gives up a pixel on every side before the test. Spans 0 to 10 and
                // 8 to 18 shrink to 1 to 9 and 9 to 17, which only touch and so pass.
                EXPECT_FALSE (a->second.bounds.reduced (1).intersects (b->second.bounds.reduced (1)))
                    << a->first << " " << a->second.bounds.toString() << " overlaps " << b->first << " "
                    << b->second.bounds.toString();
            }

        // The side set can be chosen: a click on SIDE through the window selects it.
        auto& side = e.eqPanel.setButtons[4];
        lumbrant::snapshot::clickThroughPeer (side, side.getLocalBounds().getCentre());
        EXPECT_EQ (e.eqPanel.currentSet, 4);
        // Going back to set 0 gives the next size the same starting set, so its listing can be
        // compared with the design's.
        auto& stereo = e.eqPanel.setButtons[0];
        lumbrant::snapshot::clickThroughPeer (stereo, stereo.getLocalBounds().getCentre());
        EXPECT_EQ (e.eqPanel.currentSet, 0);
    }
}
