// The row controls: linked volume moves, exclusive and additive solo, buttons
// that follow a row move, and the category menu.

#include "support/EditorRig.h"
#include "support/FakeSeam.h"

using namespace lumbrant::test;

namespace
{
// The tests call the click handlers directly, with no key event behind them, so the held keys are
// placed in JUCE's global modifier state. The destructor clears that state instead of restoring
// what was there, so an inner scope would also end an outer one.
struct ScopedModifiers
{
    explicit ScopedModifiers (juce::ModifierKeys mods) { juce::ModifierKeys::currentModifiers = mods; }
    ~ScopedModifiers() { juce::ModifierKeys::currentModifiers = {}; }
};

// Follows the order of a real drag: the start callback first, then the change. The synchronous
// notification means every listener has run by the time this returns, so callers can read the
// knobs at once.
void turnVolume (QuorvelAudioProcessorEditor& e, int r, double by)
{
    auto& knob = e.row (r).volumeKnob;
    knob.onDragStart();
    knob.setValue (knob.getValue() + by, juce::sendNotificationSync);
}

// Knob positions by row, not gains and not engine lanes.
std::array<double, 9> volumes (QuorvelAudioProcessorEditor& e)
{
    std::array<double, 9> v {};
    for (int r = 0; r < 9; ++r)
        v[(size_t) r] = e.row (r).volumeKnob.getValue();
    return v;
}
} // namespace

TEST (ChannelRows, MarkedRowsAndTheSelectedRowMoveTogether)
{
    EditorRig rig;
    auto& e = rig.editor();
    {
        // A category click with Ctrl held marks the row. The inner braces release Ctrl before the
        // knobs are turned.
        const ScopedModifiers ctrl (juce::ModifierKeys::ctrlModifier);
        for (int r : { 3, 5, 7 })
            e.row (r).categoryButton.onClick();
    }
    for (int r = 0; r < 9; ++r)
        EXPECT_EQ (e.isRowLinked (r), r == 3 || r == 5 || r == 7) << r;

    // Starting at 0.5 leaves room for the 0.1 move without meeting the end of the range. The
    // change is silent, so the processor does not hear of it.
    for (int r = 0; r < 9; ++r)
        e.row (r).volumeKnob.setValue (0.5, juce::dontSendNotification);
    auto before = volumes (e);
    turnVolume (e, 3, 0.1);
    auto after = volumes (e);
    for (int r = 0; r < 9; ++r)
    {
        // Row 0 was never marked; it moves because it is the selected row.
        const bool moves = r == 0 || r == 3 || r == 5 || r == 7;
        EXPECT_NEAR (after[(size_t) r] - before[(size_t) r], moves ? 0.1 : 0.0, 1e-9) << r;
        // The engine keeps gains by lane, so the row is mapped to its lane and the position
        // converted to a gain. Rows that stayed put are left out, as their 0.5 was set without
        // telling the processor.
        if (moves)
            EXPECT_NEAR (rig.processor.getSampleVolume (e.uiToEngineLane (r)),
                         knobPositionToGain ((float) after[(size_t) r]), 1e-6)
                << r;
    }

    before = after;
    // The marks are still in place here, yet turning an unmarked row moves that row alone: row 1
    // goes from 0.5 to 0.6 and the marked rows stay at 0.6.
    turnVolume (e, 1, 0.1);
    after = volumes (e);
    for (int r = 0; r < 9; ++r)
        EXPECT_NEAR (after[(size_t) r] - before[(size_t) r], r == 1 ? 0.1 : 0.0, 1e-9) << "an unmarked row: " << r;

    // A moved row order drops every mark.
    rig.processor.setRowOrder ({ { 5, 0, 2, 1, 3, 4, 6, 7, 8 } });
    // The order was changed in the processor, and the editor needs a tick to take it over.
    rig.tick();
    for (int r = 0; r < 9; ++r)
        EXPECT_FALSE (e.isRowLinked (r));
}

TEST (ChannelRows, SoloIsExclusiveUnlessCtrlIsHeld)
{
    EditorRig rig;
    auto& e = rig.editor();
    // The toggle is set silently and the handler then called by hand, so it runs exactly once and
    // finds the state a real click would leave.
    const auto solo = [&e] (int r)
    {
        e.row (r).soloToggle.setToggleState (true, juce::dontSendNotification);
        e.row (r).soloToggle.onClick();
    };
    // Each plain solo replaces the one before, so only the last, row 2, remains.
    solo (0);
    solo (5);
    solo (2);
    for (int r = 0; r < 9; ++r)
        EXPECT_EQ (rig.processor.isChannelSolo (e.uiToEngineLane (r)), r == 2) << r;
    {
        // With Ctrl held the clicks add to the solo already on row 2, giving rows 0, 2 and 5.
        const ScopedModifiers ctrl (juce::ModifierKeys::ctrlModifier);
        solo (0);
        solo (5);
    }
    for (int r = 0; r < 9; ++r)
        EXPECT_EQ (rig.processor.isChannelSolo (e.uiToEngineLane (r)), r == 0 || r == 2 || r == 5) << r;
}

TEST (ChannelRows, AfterARowMoveTheButtonsActOnTheNewLane)
{
    EditorRig rig;
    auto& e = rig.editor();
    // Entry r is the lane shown in row r: row 0 now shows lane 7, and lane 0 has gone to row 7. A
    // button still using the old mapping would therefore act on lane 0, which the checks below
    // look at too.
    rig.processor.setRowOrder ({ { 7, 5, 2, 1, 3, 4, 6, 0, 8 } });
    rig.tick();
    ASSERT_EQ (e.uiToEngineLane (0), 7);

    auto& mute = e.row (0).muteToggle;
    mute.setToggleState (true, juce::dontSendNotification);
    mute.onClick();
    EXPECT_TRUE (rig.processor.isChannelMuted (7));
    EXPECT_FALSE (rig.processor.isChannelMuted (0));

    // This button and the next are clicked without setting a toggle, so their handlers flip the
    // lane's state: playback goes from on to off, the sequencer from off to on.
    e.row (0).onOffButton.onClick();
    EXPECT_FALSE (rig.processor.isChannelPlaybackEnabled (7));
    EXPECT_EQ (e.row (0).onOffButton.getButtonText(), "OFF");
    e.row (0).seqButton.onClick();
    EXPECT_TRUE (rig.processor.isChannelSequencerEnabled (7));

    auto& hold = e.row (0).holdToggle;
    hold.setToggleState (true, juce::dontSendNotification);
    hold.onClick();
    EXPECT_TRUE (rig.processor.isChannelLocked (7));
    EXPECT_FALSE (rig.processor.isChannelLocked (0));

    // The category of a held lane does not change: a notice says why.
    e.handleCategoryResult (0, 2);
    EXPECT_TRUE (e.getNotice().isVisible());
    EXPECT_EQ (e.getNotice().title(), "CHANNEL ON HOLD");
}

TEST (ChannelRows, TheCategoryMenuListsItsCodesAndTicksTheLanes)
{
    EditorRig rig;
    auto& e = rig.editor();
    // Lists the menu in display order as item ID and tick. Separators are included and show up
    // with ID 0.
    const auto items = [&e] (int r)
    {
        std::vector<std::pair<int, bool>> list;
        const auto menu = e.buildCategoryMenu (r);
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
            list.emplace_back (it.getItem().itemID, it.getItem().isTicked);
        return list;
    };
    // An ID is the category code plus one, which leaves 0 free for a dismissed menu. The order is
    // the menu's own, so it must not be sorted; IDs 9, 12, 14, 15 and 16 are not offered.
    const std::vector<int> listedIds { 1, 2, 11, 3, 4, 5, 13, 7, 6, 8, 10 };

    const int lane = e.uiToEngineLane (1);
    // Code 5 is listed as ID 6, so that item alone must be ticked.
    rig.processor.setChannelCategory (lane, 5);
    auto menu = items (1);
    ASSERT_EQ (menu.size(), listedIds.size());
    for (size_t i = 0; i < menu.size(); ++i)
    {
        EXPECT_EQ (menu[i].first, listedIds[i]);
        EXPECT_EQ (menu[i].second, menu[i].first == 6) << menu[i].first;
    }

    // These codes have no place in the fixed list. Each puts its own ticked item and a separator
    // on top: code 8 gives ID 9 at index 0, and the usual items start at index 2, none of them
    // ticked.
    for (int code : { 8, 11, 13, 14, 15 })
    {
        rig.processor.setChannelCategory (lane, code);
        menu = items (1);
        ASSERT_EQ (menu.size(), listedIds.size() + 2) << code; // the extra item and its separator
        EXPECT_EQ (menu[0].first, code + 1);
        EXPECT_TRUE (menu[0].second);
        EXPECT_EQ (menu[1].first, 0) << "separator";
        for (size_t i = 2; i < menu.size(); ++i)
            EXPECT_FALSE (menu[i].second);
    }

    // A category chosen on a lane without samples in scope keeps the sample and says so.
    e.handleCategoryResult (1, 7);
    // Result 7 from the menu is stored as code 6.
    EXPECT_EQ (rig.processor.getChannelMenuCode (lane), 6);
    EXPECT_EQ (e.row (1).nameLabel.getText(), "SYNTH");
    EXPECT_EQ (e.getNotice().title(), "NO SAMPLES FOUND");
    // The notice has to be gone first, or the next check could not tell a leftover from a new one.
    e.getNotice().dismiss();
    e.handleCategoryResult (1, 0);
    EXPECT_FALSE (e.getNotice().isVisible()) << "a dismissed menu does nothing";
}

TEST (ChannelRows, AFileThatCannotLoadNamesTheSupportAddressAndKeepsTheSample)
{
    EditorRig rig;
    auto& e = rig.editor();
    // The name ends in .wav but the content is plain text, so it is the loading that fails.
    const auto bad = freshFolder ("bad").getChildFile ("broken.wav");
    bad.replaceWithText ("not audio");
    e.loadFileIntoRow (3, bad);
    EXPECT_TRUE (e.getNotice().isVisible());
    EXPECT_EQ (e.getNotice().title(), "COULD NOT LOAD THIS FILE");
    EXPECT_TRUE (e.getNotice().openLogButton().isVisible());

    // The row's LOAD button asks through the window's own chooser; a cancel changes nothing.
    auto fake = std::make_unique<FakeSeam>();
    // Taken before the move empties the pointer. Moving a unique_ptr leaves the object where it
    // is, so the reference stays good while the editor keeps the seam.
    auto& seam = *fake;
    e.useSeam (std::move (fake));
    const auto good = freshFolder ("good").getChildFile ("tone.wav");
    writeWav (good, { steadySine (220.0, 1.0, 44100.0) }, 44100.0);
    e.row (3).loadButton.onClick();
    // Must hold before the first chooser is indexed below.
    ASSERT_EQ (seam.choosers.size(), 1u);
    EXPECT_EQ (seam.choosers[0].chooser.title, "Select a sample");
    EXPECT_FALSE (seam.choosers[0].chooser.save || seam.choosers[0].chooser.folders);
    // An empty answer stands for a cancel.
    seam.answerChooser ({});
    EXPECT_NE (rig.processor.getLoadedSampleName (e.uiToEngineLane (3)), "tone.wav");
    e.row (3).loadButton.onClick();
    seam.answerChooser ({ good });
    EXPECT_EQ (rig.processor.getLoadedSampleName (e.uiToEngineLane (3)), "tone.wav");
    EXPECT_EQ (e.row (3).sampleLabel.getText(), "tone.wav");
}

TEST (ChannelRows, FlipReChopsTheRowsLaneAndLeavesAnEmptyRowAlone)
{
    EditorRig rig;
    auto& e = rig.editor();
    // -1 means not found. The rows are looked up by lane so that the test does not depend on the
    // default row order, and the assertions below keep -1 from being used as an index.
    int loopRow = -1, emptyRow = -1;
    for (int r = 0; r < 9; ++r)
    {
        if (e.uiToEngineLane (r) == 8)
            loopRow = r;
        if (e.uiToEngineLane (r) == 7)
            emptyRow = r;
    }
    ASSERT_GE (loopRow, 0);
    ASSERT_GE (emptyRow, 0);
    ASSERT_TRUE (loadTone (rig.processor, 8, "loop"));
    rig.tick();

    const auto before = rig.processor.getEditSeq (8, false);
    // Lane 8 has just been given a tone, so this click has something to chop; lane 7 was left
    // empty for the second click.
    e.rowFlipButtons[(size_t) loopRow].onClick();
    EXPECT_EQ (rig.processor.flipCounter.load(), 1);
    EXPECT_NE (rig.processor.getEditSeq (8, false), before) << "the FLIP is an undoable edit of the lane";

    e.rowFlipButtons[(size_t) emptyRow].onClick();
    EXPECT_EQ (rig.processor.flipCounter.load(), 1) << "an empty lane has nothing to re-chop";
}
