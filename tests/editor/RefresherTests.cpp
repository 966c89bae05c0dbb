// The refreshers: the first open, a row-order swap, and a lane lock held by
// another thread while the window selects or reorders rows.

#include "support/EditorRig.h"

using namespace lumbrant::test;

TEST (Refreshers, FirstOpenShowsTheTargetKeyOfTheMelodicLanesAndFadesInPercent)
{
    EditorRig rig;
    EXPECT_EQ (rig.editor().targetKeyBox.getText(), "A");
    EXPECT_EQ (rig.editor().keyModeBox.getText(), "MINOR");
    for (auto* knob : { &rig.editor().fadeInKnob, &rig.editor().fadeOutKnob })
    {
        const juce::Label* textBox = nullptr;
        for (auto* child : knob->getChildren())
            if (auto* label = dynamic_cast<const juce::Label*> (child))
                textBox = label;
        ASSERT_NE (textBox, nullptr) << knob->getName();
        EXPECT_EQ (textBox->getText(), "0%") << knob->getName();
    }
}

TEST (Refreshers, ARowOrderSwapRenamesTheRowWithinATick)
{
    EditorRig rig;
    auto& e = rig.editor();
    rig.processor.setChannelCategory (5, 5);
    rig.processor.setChannelCategory (0, 0);
    rig.tick();
    ASSERT_EQ (e.row (0).nameLabel.getText(), "KICK");
    e.linkedRows[3] = true;
    rig.processor.setRowOrder ({ { 5, 0, 2, 1, 3, 4, 6, 7, 8 } });
    rig.tick();
    EXPECT_EQ (e.row (0).nameLabel.getText(), "BASS");
    EXPECT_EQ (e.row (1).nameLabel.getText(), "KICK");
    EXPECT_FALSE (e.isRowLinked (3));
}

TEST (Refreshers, ABusyLaneLockKeepsEachLanesLastViewAndFades)
{
    EditorRig rig;
    auto& e = rig.editor();
    ASSERT_TRUE (loadTone (rig.processor, 0, "kick tone"));
    ASSERT_TRUE (loadTone (rig.processor, 5, "bass tone"));
    rig.processor.setChannelFades (5, 0.2f, 0.3f);
    rig.processor.setChannelFades (0, 0.1f, 0.05f);
    e.refreshSampleNames();
    e.selectVisualChannel (1); // lane 5
    ASSERT_NEAR (e.fadeInKnob.getValue(), 0.2, 1e-6);
    e.selectVisualChannel (0);
    ASSERT_EQ (e.getActiveView().name, "kick tone.wav");

    // The lane changes, then a commit on another thread holds the lock while the
    // window selects the row: it shows the row's last view and its fades, never
    // an empty view with fades of 0. The other getters wait for the lock, so the
    // holder lets go after a moment.
    rig.processor.setChannelFades (5, 0.4f, 0.4f);
    {
        const LaneLockHolder busy (rig.processor, 250);
        e.selectVisualChannel (1);
    }
    EXPECT_EQ (e.getActiveView().name, "bass tone.wav");
    EXPECT_NEAR (e.fadeInKnob.getValue(), 0.2, 1e-6) << "the last good view, read before the change";
    EXPECT_NEAR (e.fadeOutKnob.getValue(), 0.3, 1e-6);
    rig.tick();
    EXPECT_NEAR (e.getActiveView().fadeIn, 0.4f, 1e-6f) << "the next tick reads the lane again";

    // A swap moves each view with its lane.
    rig.processor.setRowOrder ({ { 5, 0, 2, 1, 3, 4, 6, 7, 8 } });
    rig.tick();
    EXPECT_EQ (e.getRowView (0).name, "bass tone.wav");
    EXPECT_EQ (e.getRowView (1).name, "kick tone.wav");
    EXPECT_EQ (e.getSelectedRow(), 1);
    EXPECT_EQ (e.getActiveView().name, "kick tone.wav") << "row 1 is still selected and now shows lane 0";
}
