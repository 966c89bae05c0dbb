/*
 * Presents the processor's step patterns as a grid of buttons, in a window that the main editor
 * opens. A click writes the flipped step to the processor and then redraws the cell from what the
 * processor reports; the timer runs the same updateCell() over the whole grid. The matrix
 * therefore keeps no copy of the pattern that could drift from the real one. The window owns the
 * matrix, and closing the window ends both.
 */
#include "editor/StepEditor.h"

#include "editor/PluginEditor.h"
#include "editor/widgets/CaptionFit.h"

namespace
{
const std::array<const char*, 9> rowLabels { { "KICK", "CLAP", "HI-HAT", "PERC 1", "PERC 2", "BASS", "SYNTH", "VOCAL",
                                               "FX" } };
constexpr juce::uint32 background = 0xff0b101a;
} // namespace

StepMatrix::StepMatrix (QuorvelAudioProcessor& p) : processor (p)
{
    title.setText ("QUORVEL  |  32-STEP EDITOR  |  2 BARS", juce::dontSendNotification);
    title.setColour (juce::Label::textColourId, juce::Colours::yellow);
    addAndMakeVisible (title);

    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c)
        {
            auto& button = cell (r, c);
            // The button must not toggle itself: the processor holds the step, and updateCell()
            // sets only the colours of the untoggled state.
            button.setClickingTogglesState (false);
            button.onClick = [this, r, c]
            {
                processor.setStep (r, c, ! processor.getStep (r, c));
                updateCell (r, c);
            };
            addAndMakeVisible (button);
        }

    // This leaves room for the whole grid: the last column ends at 92 + 31 * 31 + 27 = 1080, the
    // last row at 54 + 37 * 8 + 28 = 378.
    setSize (1120, 425);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c)
            updateCell (r, c);
    startTimerHz (30);
}

StepMatrix::~StepMatrix()
{
    // A tick touches every cell, so the timer stops while the cells still exist.
    stopTimer();
}

void StepMatrix::updateCell (int r, int c)
{
    const bool on = processor.getStep (r, c);
    const int n = processor.stepCount.load (std::memory_order_relaxed);
    // The test against n keeps a position past the pattern's end from lighting a disabled cell.
    const bool playhead = processor.hostPlaying.load (std::memory_order_relaxed) && c < n
                       && c == processor.currentStep.load (std::memory_order_relaxed);

    auto& button = cell (r, c);
    // With 16 steps, columns 16 to 31 cannot be clicked, but a step set there still shows its dot.
    button.setEnabled (c < n);
    button.setButtonText (on ? juce::String (juce::CharPointer_UTF8 ("\xe2\x97\x8f")) : juce::String());
    button.setColour (juce::TextButton::textColourOffId, playhead ? juce::Colours::black : juce::Colours::white);
    // The first match wins: playhead, then beyond the pattern, then step on, then step off.
    const juce::uint32 colour = playhead ? 0xffffff00 : c >= n ? 0xff121923 : on ? 0xffed4187 : 0xff24303e;
    button.setColour (juce::TextButton::buttonColourId, juce::Colour (colour));
}

void StepMatrix::timerCallback()
{
    const int n = processor.stepCount.load (std::memory_order_relaxed);
    // Whole-number division: 16 steps give 1 bar, 32 give 2.
    title.setText ("QUORVEL  |  " + juce::String (n) + "-STEP EDITOR  |  " + juce::String (n / 16) + " BAR(S)",
                   juce::dontSendNotification);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c)
            updateCell (r, c);
}

void StepMatrix::resized()
{
    title.setBounds (12, 4, getWidth() - 24, 28);
    // paint() repeats the row origin 54 and the pitch 37 for its labels, so change them together.
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c)
            cell (r, c).setBounds (92 + 31 * c, 54 + 37 * r, 27, 28);
}

void StepMatrix::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (background));
    g.setColour (juce::Colours::white);
    const juce::Font font (13.0f, juce::Font::bold);
    for (int r = 0; r < rows; ++r)
        QuorvelCaption::draw (g, rowLabels[(size_t) r], juce::Rectangle<int> (8, 54 + 37 * r, 78, 30), font,
                              juce::Justification::centredLeft);
    g.setColour (juce::Colours::yellow);
    QuorvelCaption::draw (g, "BAR 1", juce::Rectangle<int> (92, 35, 480, 16), font, juce::Justification::centred);
    // Column 16, the first of the second bar, starts at 92 + 31 * 16 = 588.
    QuorvelCaption::draw (g, "BAR 2", juce::Rectangle<int> (588, 35, 480, 16), font, juce::Justification::centred);
}

//==============================================================================
StepEditorWindow::StepEditorWindow (QuorvelAudioProcessor& processor, juce::Component* centreAround)
    : juce::DocumentWindow ("QUORVEL - STEP EDITOR", juce::Colour (background), juce::DocumentWindow::closeButton)
{
    setUsingNativeTitleBar (true);
    // The window takes ownership of the matrix and, through the true, sizes itself to it, so the
    // width and height used for centring below are already right.
    setContentOwned (new StepMatrix (processor), true);
    setResizable (false, false);
    centreAroundComponent (centreAround, getWidth(), getHeight());
}

void StepEditorWindow::closeButtonPressed()
{
    // Deleted once the click that closed it has finished.
    juce::Component::SafePointer<juce::Component> safe (this);
    // The safe pointer becomes null if the window is deleted before this runs, for example by
    // openStepEditor() or an earlier close; deleting null does nothing.
    juce::MessageManager::callAsync ([safe] { delete safe.getComponent(); });
    setVisible (false);
}

bool StepEditorWindow::keyPressed (const juce::KeyPress& key)
{
    if (key == juce::KeyPress::escapeKey)
    {
        closeButtonPressed();
        return true;
    }
    return juce::DocumentWindow::keyPressed (key);
}

//==============================================================================
void QuorvelAudioProcessorEditor::openStepEditor()
{
    // A window that is still open, or hidden and waiting for its deletion, goes first, so two
    // never stand side by side.
    delete stepDialog.getComponent();
    auto* window = new StepEditorWindow (processorRef, this);
    stepDialog = window;
    window->setVisible (true);
}
