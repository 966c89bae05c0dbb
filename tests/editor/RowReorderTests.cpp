// Row moves by a category button's drag and channel drags from the selected
// strip, sent through the window's peer.

#include "support/WaveViewRig.h"

using namespace lumbrant::test;

TEST (RowReorder, DraggingACategoryButtonMovesTheRow)
{
    WaveViewRig rig (2);
    auto& e = rig.e();
    rig.driver->press ({ 123, 229 });
    rig.driver->dragTo ({ 123, 300 });
    rig.driver->dragTo ({ 123, 397 });
    rig.driver->release ({ 123, 397 });
    const std::array<int, 9> expected { { 0, 2, 1, 3, 5, 4, 6, 7, 8 } };
    EXPECT_EQ (rig.processor.getRowOrder(), expected);
    EXPECT_EQ (e.getRowOrderCopy(), expected);
    EXPECT_EQ (e.getSelectedRow(), 4);
    EXPECT_FALSE (juce::PopupMenu::dismissAllActiveMenus()) << "a move opens no category menu";
}

TEST (RowReorder, AMoveReleasedOnItsOwnButtonDoesNothing)
{
    WaveViewRig rig (2);
    auto& e = rig.e();
    const auto order = rig.processor.getRowOrder();
    rig.driver->press ({ 123, 229 });
    rig.driver->dragTo ({ 123, 300 });
    rig.driver->dragTo ({ 123, 229 });
    rig.driver->release ({ 123, 229 });
    EXPECT_EQ (rig.processor.getRowOrder(), order);
    EXPECT_EQ (e.rowDragSource, -1);
    EXPECT_FALSE (juce::PopupMenu::dismissAllActiveMenus()) << "the release is no click";
}

TEST (RowReorder, ACtrlDragCopiesTheSampleOntoAnotherRowUndoably)
{
    WaveViewRig rig (0, false);
    installLoop (rig.processor, 0, 2, "source loop");
    rig.processor.setRowOrder ({ { 0, 5, 2, 1, 3, 4, 6, 7, 8 } });
    installLoop (rig.processor, 1, 1, "old sample", 0.2); // row 3's lane
    rig.openEditor();
    auto& e = rig.e();
    const int target = e.getRowOrderCopy()[3];
    ASSERT_EQ (target, 1);
    const auto sourceFrames = e.getActiveView().frames;

    rig.driver->press ({ 700, 170 }, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier
                                                         | juce::ModifierKeys::ctrlModifier));
    rig.driver->dragTo ({ 700, 250 });
    rig.driver->dragTo ({ 700, 338 });
    rig.driver->release ({ 700, 338 });

    QuorvelAudioProcessor::SampleView view;
    ASSERT_TRUE (rig.processor.tryGetSampleView (target, view));
    EXPECT_EQ (view.name, "source loop");
    EXPECT_EQ (view.frames, sourceFrames);
    EXPECT_EQ (e.getSelectedRow(), 3);
    EXPECT_EQ (e.channelDragRow, -1);

    e.rowUndoButtons[3].onClick();
    ASSERT_TRUE (rig.processor.tryGetSampleView (target, view));
    EXPECT_EQ (view.name, "old sample");
}
