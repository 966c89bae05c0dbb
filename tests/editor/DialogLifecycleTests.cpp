// Closing the window with every dialog of its own open: the pack picker and its
// DELETE menu, a file chooser, the replace question and the step editor. They
// go with the window, and answers that come after it do nothing.

#include "editor/PackPicker.h"

#include "support/EditorRig.h"

#include <gtest/gtest.h>

using namespace lumbrant::test;

TEST (DialogLifecycle, ClosingTheWindowClosesItsDialogsAndLateAnswersDoNothing)
{
    ScopedTempHome home;
    EditorRig rig;
    const auto pack = freshFolder ("packs").getChildFile ("Only Pack");
    pack.createDirectory();
    rig.processor.addLibraryFolder (pack);
    rig.editor().packsAdded();

    auto& editor = rig.editor();
    editor.packScopeBox.onClick();
    juce::Component::SafePointer<juce::Component> callOut (editor.packCallOut.get());
    ASSERT_NE (callOut.getComponent(), nullptr);
    auto* picker = editor.packPicker.get();
    ASSERT_NE (picker, nullptr);
    // The DELETE menu of the picker's first row, opened as a right-click does.
    const auto rowArea = picker->list.getRowPosition (0, true);
    const juce::MouseEvent rightClick (juce::Desktop::getInstance().getMainMouseSource(), rowArea.getCentre().toFloat(),
                                       juce::ModifierKeys::rightButtonModifier, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, picker,
                                       picker, juce::Time::getCurrentTime(), rowArea.getCentre().toFloat(),
                                       juce::Time::getCurrentTime(), 1, false);
    picker->clickRow (0, rightClick);

    editor.editStepsButton.onClick();
    juce::Component::SafePointer<juce::Component> steps (editor.stepDialog.getComponent());
    ASSERT_NE (steps.getComponent(), nullptr);

    // The replace question of the desktop seam, and a file chooser.
    auto* desktop = dynamic_cast<DesktopSeam*> (editor.seam.get());
    ASSERT_NE (desktop, nullptr);
    desktop->ask ("Replace file?", "x already exists. Replace it?", "Replace", [] (bool) { FAIL() << "answered late"; });
    juce::Component::SafePointer<juce::Component> question (desktop->openQuestion());
    ASSERT_NE (question.getComponent(), nullptr);
    editor.saveGroovePill.onClick();
    ASSERT_NE (editor.fileChooser, nullptr);

    rig.close();
    EXPECT_EQ (callOut.getComponent(), nullptr);
    EXPECT_EQ (steps.getComponent(), nullptr);
    EXPECT_EQ (question.getComponent(), nullptr);

    // Whatever the message loop still delivers now finds nothing to act on.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    juce::PopupMenu::dismissAllActiveMenus();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    EXPECT_EQ (rig.processor.getLibraryPackNames()[0], "Only Pack");
}
