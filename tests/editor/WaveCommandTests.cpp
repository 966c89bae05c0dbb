// The selected strip's commands as the menu and the keys run them: crop, nudge,
// split, the selection's gain toast, cut and delete that need a selection, and
// one UNDO/REDO over trims and waveform edits ordered by their numbers.

#include "support/WaveViewRig.h"

using namespace lumbrant::test;

namespace
{
// Calls the editor's key handler directly, without the peer; the result tells whether the editor
// took the key.
bool press (WaveViewRig& rig, int key, juce::ModifierKeys mods = {})
{
    return rig.e().keyPressed (juce::KeyPress (key, mods, 0), &rig.e());
}
} // namespace

TEST (WaveCommands, CropNudgeAndSplit)
{
    {
        WaveViewRig rig (2);
        auto& e = rig.e();
        e.handleWaveMenuResult (23, e.captureWaveMenu (0.0)); // "Bar 3" of a two-bar loop: the second bar
        EXPECT_FLOAT_EQ (e.getActiveView().trimStart, 0.5f);
        EXPECT_FLOAT_EQ (e.getActiveView().trimEnd, 1.0f);
        // Result 20 takes the trim back to the loop's start. It counts as a trim of its own, hence
        // two undo entries with the crop before it.
        e.handleWaveMenuResult (20, e.captureWaveMenu (0.0));
        EXPECT_FLOAT_EQ (e.getActiveView().trimStart, 0.0f);
        EXPECT_EQ (e.trimUndo[0].size(), 2u);

        EXPECT_TRUE (press (rig, 's', juce::ModifierKeys::altModifier));
        EXPECT_EQ (rig.processor.getWaveformCuts (rig.lane (0)), std::vector<float> { 0.5f });
    }
    {
        WaveViewRig rig (4);
        EXPECT_TRUE (press (rig, juce::KeyPress::rightKey, juce::ModifierKeys::altModifier));
        // One sixteenth of a four-bar loop is 4 / 16 = a quarter of a bar.
        EXPECT_FLOAT_EQ (rig.processor.getChannelSlip (rig.lane (0)), 0.0625f);
    }
}

TEST (WaveCommands, CropAndNudgeWaitForAKnownBarCount)
{
    WaveViewRig rig (2);
    auto& e = rig.e();
    // -1 marks a bar count as unknown. The lock held below keeps the editor from reading it
    // afresh, which the assertion confirms before the crop is tried.
    e.laneBars.fill (-1);
    const LaneLockHolder holder (rig.processor, 3000);
    ASSERT_EQ (e.knownBarsOfRow (0), -1);
    e.handleWaveMenuResult (22, e.captureWaveMenu (0.0));
    EXPECT_TRUE (e.trimUndo[0].empty()) << "no crop to a guessed bar";
}

TEST (WaveCommands, SelectionGainStepsAddUpInTheToast)
{
    WaveViewRig rig (2);
    auto& e = rig.e();
    e.selectionStart = 0.25;
    e.selectionEnd = 0.5;
    e.handleWaveMenuResult (51, e.captureWaveMenu (0.3));
    // Each run of result 51 adds 3 dB, and the second follows with the clock unmoved, so the toast
    // shows the sum, 3 + 3 = 6.
    e.handleWaveMenuResult (51, e.captureWaveMenu (0.3));
    EXPECT_EQ (e.toastText, "+6.0 dB  (selecao)");
    // After a pause of 1500 ms the next step starts a new sum, so the toast reads +3.0 and not
    // +9.0.
    QuorvelEditorClock::advance (1500.0);
    e.handleWaveMenuResult (51, e.captureWaveMenu (0.3));
    EXPECT_EQ (e.toastText, "+3.0 dB  (selecao)");
    e.handleWaveMenuResult (56, e.captureWaveMenu (0.3));
    EXPECT_EQ (e.toastText, "MUDO  (selecao)");
    // The clock has not moved since the mute, so this key's step continues the running total
    // instead of starting from zero.
    EXPECT_TRUE (press (rig, juce::KeyPress::downKey));
    EXPECT_EQ (e.toastText, "-58.0 dB  (selecao)");
}

TEST (WaveCommands, CutAndDeleteNeverTouchTheWholeLoop)
{
    WaveViewRig rig (2);
    auto& e = rig.e();
    const auto before = rig.audio (rig.lane (0));
    // Without a selection Ctrl+X is still taken by the editor, while Delete is declined, though
    // neither changes the audio.
    EXPECT_TRUE (press (rig, 'x', juce::ModifierKeys::ctrlModifier));
    EXPECT_FALSE (press (rig, juce::KeyPress::deleteKey));
    e.handleWaveMenuResult (3, e.captureWaveMenu (0.5));
    e.handleWaveMenuResult (6, e.captureWaveMenu (0.5));
    EXPECT_EQ (rig.audio (rig.lane (0)), before) << "the very same buffer: nothing was edited";
    // No edit was numbered either, so UNDO gains no empty step.
    EXPECT_EQ (rig.processor.getEditSeq (rig.lane (0), false), 0);

    e.selectionStart = 0.5;
    e.selectionEnd = 1.0;
    // With a selection the same key is taken, puts a different buffer in the lane and clears the
    // selection.
    EXPECT_TRUE (press (rig, juce::KeyPress::deleteKey));
    EXPECT_NE (rig.audio (rig.lane (0)), before);
    EXPECT_FALSE (e.selectionValid());
}

TEST (WaveCommands, UndoAndRedoStepTheNewerOfTrimAndEdit)
{
    // Made without a loop so that both samples and the copy are in place before the editor opens.
    WaveViewRig rig (0, false);
    installLoop (rig.processor, 0, 2, "earlier");
    installLoop (rig.processor, 5, 2, "present", 0.3);
    ASSERT_TRUE (rig.processor.copyChannelSample (5, 0)); // lane 0 now has an earlier sample to go back to
    rig.openEditor();
    auto& e = rig.e();
    const auto undo = [&e] { e.waveEditButtons[2].onClick(); };
    const auto redo = [&e] { e.waveEditButtons[3].onClick(); };
    // The drawn peaks identify the audio here: reversing changes them, while a trim leaves them as
    // they are.
    const auto plain = e.getActiveView().waveMax;

    // The order matters: the trim is the older step and the reverse the newer, so UNDO must take
    // the reverse first, although the two are different kinds of change.
    e.handleWaveMenuResult (22, e.captureWaveMenu (0.0)); // trim to bar 2
    e.handleWaveMenuResult (7, e.captureWaveMenu (0.0));  // reverse
    const auto reversed = e.getActiveView().waveMax;
    ASSERT_NE (reversed, plain);

    undo(); // the reverse
    EXPECT_EQ (e.getActiveView().waveMax, plain);
    EXPECT_FLOAT_EQ (e.getActiveView().trimStart, 0.5f);
    undo(); // the trim, not the earlier sample
    EXPECT_FLOAT_EQ (e.getActiveView().trimStart, 0.0f);
    EXPECT_EQ (e.getActiveView().name, "present");
    // REDO runs the other way, starting with the step undone last, so the trim returns while the
    // audio is still unreversed.
    redo(); // the trim
    EXPECT_FLOAT_EQ (e.getActiveView().trimStart, 0.5f);
    EXPECT_EQ (e.getActiveView().waveMax, plain);
    redo(); // the reverse
    EXPECT_EQ (e.getActiveView().waveMax, reversed);
}

TEST (WaveCommands, ALoneTrimOfAFreshInstanceUndoesAsATrim)
{
    // The lane again has an earlier sample behind it, but no waveform edit follows the copy. UNDO
    // must choose the trim over that older sample.
    WaveViewRig rig (0, false);
    installLoop (rig.processor, 0, 2, "earlier");
    installLoop (rig.processor, 5, 2, "present");
    ASSERT_TRUE (rig.processor.copyChannelSample (5, 0));
    rig.openEditor();
    auto& e = rig.e();
    // Result 21 crops to the first of the two bars, so the trim ends at 1 / 2 = 0.5.
    e.handleWaveMenuResult (21, e.captureWaveMenu (0.0));
    ASSERT_FLOAT_EQ (e.getActiveView().trimEnd, 0.5f);
    e.waveEditButtons[2].onClick();
    EXPECT_FLOAT_EQ (e.getActiveView().trimEnd, 1.0f);
    EXPECT_EQ (e.getActiveView().name, "present") << "the sample stays";
}
