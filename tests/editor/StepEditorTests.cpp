// The step editor: a click through the window's peer toggles the lane's step,
// the step count disables the columns beyond it, the title follows it, and
// the playhead shows only while the host plays. The never-shown 16/32 STEPS
// toggle switches the global step count.

#include "editor/StepEditor.h"

#include "support/EditorRig.h"
#include "support/TestWindow.h"

#include <gtest/gtest.h>

using namespace lumbrant::test;

TEST (StepEditor, AClickTogglesTheStepAndSixteenStepsDisableTheSecondBar)
{
    SharedLookHolder look;
    QuorvelAudioProcessor processor;
    StepMatrix matrix (processor);
    TestWindow window (matrix, 1120, 425);
    ASSERT_TRUE (window.isReady());

    const bool before = processor.getStep (0, 0);
    window.click ({ 105.0f, 68.0f }); // inside cell (0, 0) at (92, 54, 27, 28)
    EXPECT_NE (processor.getStep (0, 0), before);
    EXPECT_EQ (matrix.cell (0, 0).getButtonText().isNotEmpty(), processor.getStep (0, 0));

    processor.setStepCount (16);
    matrix.timerCallback();
    EXPECT_EQ (matrix.title.getText(), "QUORVEL  |  16-STEP EDITOR  |  1 BAR(S)");
    for (int c = 0; c < StepMatrix::columns; ++c)
        EXPECT_EQ (matrix.cell (8, c).isEnabled(), c < 16) << c;
    EXPECT_EQ (matrix.cell (3, 20).findColour (juce::TextButton::buttonColourId), juce::Colour (0xff121923));
    const bool far = processor.getStep (8, 20);
    window.click ({ 92.0f + 31.0f * 20.0f + 10.0f, 54.0f + 37.0f * 8.0f + 10.0f });
    EXPECT_EQ (processor.getStep (8, 20), far) << "a disabled cell cannot be clicked";

    // No playhead while the host is stopped; the yellow cell while it plays.
    processor.currentStep.store (5);
    matrix.timerCallback();
    EXPECT_NE (matrix.cell (2, 5).findColour (juce::TextButton::buttonColourId), juce::Colour (0xffffff00));
    processor.hostPlaying.store (true);
    matrix.timerCallback();
    EXPECT_EQ (matrix.cell (2, 5).findColour (juce::TextButton::buttonColourId), juce::Colour (0xffffff00));
    processor.hostPlaying.store (false);
}

TEST (StepEditor, TheWindowOpensOnceAndClosesWithTheEditor)
{
    EditorRig rig;
    rig.editor().editStepsButton.onClick();
    auto* dialog = rig.editor().stepDialog.getComponent();
    ASSERT_NE (dialog, nullptr);
    EXPECT_EQ (dialog->getName(), "QUORVEL - STEP EDITOR");
    ASSERT_NE (dialog->getContentComponent(), nullptr);
    EXPECT_EQ (dialog->getContentComponent()->getWidth(), 1120);
    EXPECT_EQ (dialog->getContentComponent()->getHeight(), 425);

    juce::Component::SafePointer<juce::Component> watch (dialog);
    rig.close();
    EXPECT_EQ (watch.getComponent(), nullptr);
}

TEST (StepEditor, TheStepsToggleSwitchesBetweenSixteenAndThirtyTwoSteps)
{
    EditorRig rig;
    auto& button = rig.editor().stepsButton;
    ASSERT_TRUE (button.onClick) << "the toggle has its action although it is never shown";
    ASSERT_EQ (rig.processor.stepCount.load(), 32);

    struct Case { int steps; const char* caption; };
    const Case cases[] = { { 16, "16 STEPS" }, { 32, "32 STEPS" }, { 16, "16 STEPS" } };
    for (const auto& c : cases)
    {
        button.onClick();
        EXPECT_EQ (rig.processor.stepCount.load(), c.steps);
        EXPECT_EQ (button.getButtonText(), c.caption);
    }
}
