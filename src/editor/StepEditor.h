#pragma once

// The step editor: the step patterns of all nine lanes as a 9 x 32 matrix of
// cells (rows are engine lanes, columns steps) with the running playhead, in a
// window of its own. A click switches a step on or off in the processor. The
// matrix polls the processor at 30 Hz, so changes made elsewhere show within a
// tick. The editor that opens the window closes it when it goes, so the
// window never outlives the processor it reads.
//
// Threads: message thread. It reads `stepCount`, `hostPlaying` and
// `currentStep` without a lock (the audio thread writes them; a stale value
// only shows the playhead a step late).

#include "processor/PluginProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

class StepMatrix : public juce::Component, public juce::Timer
{
public:
    static constexpr int columns = 32, rows = 9;

    explicit StepMatrix (QuorvelAudioProcessor& processor);
    ~StepMatrix() override;

    void updateCell (int row, int column);
    void timerCallback() override;
    void paint (juce::Graphics& g) override;
    void resized() override;

    juce::TextButton& cell (int row, int column) { return cells[(size_t) row][(size_t) column]; }
    juce::Label title;

private:
    QuorvelAudioProcessor& processor;
    std::array<std::array<juce::TextButton, columns>, rows> cells;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StepMatrix)
};

/** The window around the matrix: "QUORVEL - STEP EDITOR", native title bar,
    fixed size, Escape or the close button closes it (and deletes it). */
class StepEditorWindow : public juce::DocumentWindow
{
public:
    StepEditorWindow (QuorvelAudioProcessor& processor, juce::Component* centreAround);

    void closeButtonPressed() override;
    bool keyPressed (const juce::KeyPress& key) override;
    StepMatrix& matrix() { return *static_cast<StepMatrix*> (getContentComponent()); }
};
