// The wave menu's items and answers, and the window's keys: which items a
// strip without a selection offers, an answer that arrives after the selection
// changed, keys typed into a text box, keys while the mixer shows, and the
// file manager opened on the sample's folder without a shell.

#include "support/FakeXdgOpen.h"
#include "support/WaveViewRig.h"

#include <map>

using namespace lumbrant::test;

namespace
{
// Flattens the menu into item id against enabled state. The iterator's true makes it walk into
// submenus as well, so nested items count like top-level ones. Entries with id 0, such as
// separators, are left out because they cannot be chosen, and a repeated id would keep the state
// of its last item.
std::map<int, bool> enabledById (const juce::PopupMenu& menu)
{
    std::map<int, bool> out;
    for (juce::PopupMenu::MenuItemIterator it (menu, true); it.next();)
    {
        const auto& item = it.getItem();
        if (item.itemID != 0)
            out[item.itemID] = item.isEnabled;
    }
    return out;
}
} // namespace

TEST (WaveMenu, WithoutASelectionOnlyWholeLoopItemsAreEnabled)
{
    WaveViewRig rig (2);
    auto& e = rig.e();
    const auto items = enabledById (e.buildWaveMenu (e.captureWaveMenu (0.5)));
    // Seven of the disabled ids, 2, 3, 5, 6, 10, 50 and 56, come on once a selection exists, as
    // the second half shows. 90 is off for a different reason: the last test gets it enabled by
    // installing a loop that has the path of an existing file.
    const std::pair<int, bool> expected[] = {
        { 1, true },  { 2, false }, { 3, false }, { 4, true },  { 5, false }, { 6, false }, { 7, true },
        { 8, true },  { 9, true },  { 10, false }, { 11, true }, { 12, true }, { 13, true }, { 50, false },
        { 56, false }, { 20, true }, { 21, true }, { 22, true }, { 40, true }, { 43, true }, { 90, false },
    };
    for (const auto& [id, enabled] : expected)
    {
        // The count stops the test on a missing id before at() would throw for it.
        ASSERT_EQ (items.count (id), 1u) << id;
        EXPECT_EQ (items.at (id), enabled) << id;
    }
    EXPECT_EQ (items.count (23), 0u) << "a two-bar loop offers two bars";

    e.selectionStart = 0.25;
    e.selectionEnd = 0.5;
    const auto withSelection = enabledById (e.buildWaveMenu (e.captureWaveMenu (0.3)));
    for (const int id : { 2, 3, 5, 6, 10, 50, 56 })
        EXPECT_TRUE (withSelection.at (id)) << id;
}

TEST (WaveMenu, AnAnswerForAnotherSelectionDoesNothing)
{
    WaveViewRig rig (2);
    auto& e = rig.e();
    e.selectionStart = 0.25;
    e.selectionEnd = 0.5;
    const auto captured = e.captureWaveMenu (0.3);
    // Moving the end after the capture makes the captured answer stale: it was taken for 0.25..0.5
    // and the strip now holds 0.25..0.75. Item 7, which needs no selection, must be refused just
    // like item 6.
    e.selectionEnd = 0.75;
    const auto before = rig.audio (rig.lane (0));
    e.handleWaveMenuResult (6, captured);
    e.handleWaveMenuResult (7, captured);
    EXPECT_EQ (rig.audio (rig.lane (0)), before);
    e.selectVisualChannel (1);
    e.selectVisualChannel (0);
    // Item 7 again, this time with a capture taken in the same call. That it changes the audio
    // proves the stale answer above was refused, not that the item had nothing to do.
    e.handleWaveMenuResult (7, e.captureWaveMenu (0.3));
    EXPECT_NE (rig.audio (rig.lane (0)), before) << "a fresh answer acts";
}

TEST (WaveMenu, KeysFromATextBoxOrUnderTheMixerPassOn)
{
    WaveViewRig rig (2);
    auto& e = rig.e();
    const auto before = rig.audio (rig.lane (0));
    e.fadeInKnob.showTextBox();
    // Without a focused text box the next check would not test typing at all, so the test stops
    // here.
    ASSERT_NE (dynamic_cast<juce::TextEditor*> (juce::Component::getCurrentlyFocusedComponent()), nullptr);
    EXPECT_FALSE (e.keyPressed (juce::KeyPress ('r'), &e.fadeInKnob));
    EXPECT_EQ (rig.audio (rig.lane (0)), before);
    e.fadeInKnob.hideTextBox (true);
    e.grabKeyboardFocus();

    e.mixer->setVisible (true);
    // A selection is set so that the copy and delete keys below have something to act on; false
    // then means the key was passed on, not that there was nothing to edit.
    e.selectionStart = 0.25;
    e.selectionEnd = 0.5;
    EXPECT_FALSE (e.keyPressed (juce::KeyPress ('c', juce::ModifierKeys::ctrlModifier, 0), &e));
    EXPECT_FALSE (e.keyPressed (juce::KeyPress (juce::KeyPress::rightKey, juce::ModifierKeys::altModifier, 0), &e));
    EXPECT_FALSE (e.keyPressed (juce::KeyPress (juce::KeyPress::deleteKey), &e));
    EXPECT_TRUE (e.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey), &e));
    EXPECT_EQ (rig.audio (rig.lane (0)), before);
    EXPECT_FLOAT_EQ (rig.processor.getChannelSlip (rig.lane (0)), 0.0f);
    e.mixer->setVisible (false);

    EXPECT_FALSE (e.keyPressed (juce::KeyPress ('r', juce::ModifierKeys::ctrlModifier, 0), &e)) << "Ctrl+R is no command";
    EXPECT_TRUE (e.keyPressed (juce::KeyPress ('r'), &e));
    EXPECT_NE (rig.audio (rig.lane (0)), before);
}

TEST (WaveMenu, ShowInFileManagerOpensTheFolderWithoutAShell)
{
    // The name holds a space, a command substitution and both kinds of quotes. A shell would split
    // it or run the touch, leaving a file x behind.
    const auto folder = freshFolder ("wave menu").getChildFile ("loops $(touch x) \"it's\"");
    ASSERT_TRUE (folder.createDirectory());
    const auto file = folder.getChildFile ("loop.wav");
    ASSERT_TRUE (file.replaceWithText ("not audio, only a path"));
    const FakeXdgOpen fake;
    const auto cwd = juce::File::getCurrentWorkingDirectory();
    {
        WaveViewRig rig (0, false);
        installLoop (rig.processor, 0, 2, "loop", 0.5, file.getFullPathName());
        rig.openEditor();
        auto& e = rig.e();
        EXPECT_TRUE (enabledById (e.buildWaveMenu (e.captureWaveMenu (0.5))).at (90));
        e.handleWaveMenuResult (90, e.captureWaveMenu (0.5));
    }
    // The opener runs as a process of its own, so its recorded calls are read only after it has
    // exited.
    ASSERT_TRUE (FakeXdgOpen::waitForExits());
    const auto calls = fake.calls();
    ASSERT_EQ (calls.size(), 1);
    // One argument, equal to the folder's full path, shows that the name was neither split nor
    // expanded and that the folder was passed, not the file.
    EXPECT_EQ (calls[0], juce::StringArray { folder.getFullPathName() });
    EXPECT_FALSE (cwd.getChildFile ("x").exists());
    EXPECT_FALSE (folder.getParentDirectory().getChildFile ("x").exists());
}
