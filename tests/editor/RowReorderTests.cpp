// Row moves by a category button's drag and channel drags from the selected
// strip, sent through the window's peer: a Ctrl-drag or a selection drawn off
// the strip copies the whole sample, a selected piece dragged down mixes into
// another row.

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

    // A worker may hold the lane lock a moment after the copy: wait for it.
    auto view = rig.processor.getSampleViewBlocking (target);
    EXPECT_EQ (view.name, "source loop");
    EXPECT_EQ (view.frames, sourceFrames);
    EXPECT_EQ (e.getSelectedRow(), 3);
    EXPECT_EQ (e.channelDragRow, -1);

    e.rowUndoButtons[3].onClick();
    view = rig.processor.getSampleViewBlocking (target);
    EXPECT_EQ (view.name, "old sample");
}

TEST (RowReorder, ASelectionDrawnOffTheStripCopiesTheSampleOntoAnotherRow)
{
    WaveViewRig rig (2);
    auto& e = rig.e();
    const int target = e.getRowOrderCopy()[3];
    ASSERT_EQ (rig.audio (target), nullptr);

    rig.driver->press ({ 700, 185 });
    rig.driver->dragTo ({ 700, 205 }); // 8 units below the strip: still drawing a selection
    EXPECT_EQ (e.channelDragRow, -1);
    rig.driver->dragTo ({ 700, 240 }); // more than 15 units below it
    EXPECT_EQ (e.channelDragRow, 0);
    rig.driver->dragTo ({ 700, 338 });
    rig.driver->release ({ 700, 338 });

    EXPECT_EQ (rig.audio (target), rig.audio (rig.lane (0))) << "row 3's lane holds the same sample";
    EXPECT_EQ (e.getSelectedRow(), 3);
    EXPECT_EQ (e.channelDragRow, -1);
}

TEST (RowReorder, ASelectedPieceDraggedDownMixesIntoARowWithAudioOnly)
{
    WaveViewRig rig (0, false);
    installLoop (rig.processor, 0, 2, "source loop");
    installLoop (rig.processor, 5, 2, "row one", 0.2); // row 1's lane; row 2's lane has no audio
    rig.openEditor();
    auto& e = rig.e();
    const auto source = rig.audio (rig.lane (0));
    struct Case
    {
        const char* what;
        float dropY;
        int row;
        bool mixed;
    };
    const Case cases[] = {
        { "onto row 2, which has no audio", 285, 2, false },
        { "onto row 1", 229, 1, true },
    };
    for (const auto& c : cases)
    {
        const int lane = rig.lane (c.row);
        const auto before = rig.audio (lane);
        e.selectionStart = 0.25;
        e.selectionEnd = 0.5;
        rig.driver->press ({ 670, 185 });
        rig.driver->dragTo ({ 672, 195 }); // past 4 px, mostly down
        rig.driver->dragTo ({ 670, c.dropY });
        rig.driver->release ({ 670, c.dropY });

        EXPECT_EQ (rig.audio (rig.lane (0)), source) << c.what << ": the source stays";
        EXPECT_EQ (e.getSelectedRow(), c.mixed ? c.row : 0) << c.what;
        const auto after = rig.audio (lane);
        if (! c.mixed)
        {
            EXPECT_EQ (after, before) << c.what;
            continue;
        }
        ASSERT_NE (after, before) << c.what;
        // The piece lands on the same fractions: a quarter in changes, a tenth in does not.
        const int frames = after->getNumSamples();
        const auto at = [frames] (const QuorvelAudioProcessor::BufferPtr& b, double f)
        { return b->getSample (0, (int) (f * frames)); };
        EXPECT_EQ (at (after, 0.1), at (before, 0.1)) << c.what;
        EXPECT_NE (at (after, 0.3), at (before, 0.3)) << c.what;
        EXPECT_NEAR (at (after, 0.3), at (before, 0.3) + at (source, 0.3), 1e-4) << c.what;
    }
}
