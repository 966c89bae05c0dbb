// The design canvas and the layout: worked sizes, the children left visible,
// and sizes no host should send.

#include "support/EditorRig.h"

#include <set>

using namespace lumbrant::test;

TEST (EditorLayout, AddPacksSitsAtTheWorkedExamples)
{
    EditorRig rig;
    auto& e = rig.editor();
    struct Case { int w, h; juce::Rectangle<int> expected; };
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
        for (juce::Component* w : std::initializer_list<juce::Component*> {
                 &c.nameLabel, &c.categoryButton, &c.holdToggle, &c.loadButton, &c.browserButton, &c.volumeKnob,
                 &c.panKnob, &c.muteToggle, &c.soloToggle, &c.generateButton, &c.midiButton, &c.dragButton,
                 &c.onOffButton, &e.rowFlipButtons[(size_t) r], &e.rowUndoButtons[(size_t) r],
                 &e.rowRedoButtons[(size_t) r] })
            expected.insert (w);
    }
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
    e.resized();
    EXPECT_EQ (e.gridBox.getSelectedId(), 100);
    EXPECT_TRUE (e.snapButton.getToggleState());
    EXPECT_FALSE (e.moveMode);
}

TEST (EditorLayout, AZeroSizeLaysOutAndPaintsWithoutTrouble)
{
    EditorRig rig;
    auto& e = rig.editor();
    e.setSize (0, 0);
    rig.tick();
    EXPECT_EQ (e.addPacksButton.getWidth(), 0);
    juce::Image image (juce::Image::ARGB, 4, 4, true);
    juce::Graphics g (image);
    e.paint (g);
    e.paintOverChildren (g);
    lumbrant::snapshot::resizeAsHost (e, 5120, 2880);
    rig.tick();
    EXPECT_EQ (e.getWidth(), 5120);
}
