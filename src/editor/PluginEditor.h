#pragma once

// The plug-in window. Message thread only. It is bound to its processor, polls
// it with a 30 Hz timer and never receives calls from it: the processor keeps no
// reference to the editor.

#include "processor/PluginProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>

class QuorvelAudioProcessorEditor : public juce::AudioProcessorEditor, private juce::Timer
{
public:
    explicit QuorvelAudioProcessorEditor (QuorvelAudioProcessor& processor);
    ~QuorvelAudioProcessorEditor() override;

    void paint (juce::Graphics& g) override;

    /** Ticks of the polling timer since the window opened. */
    int pollCount() const noexcept { return polls; }

private:
    void timerCallback() override;

    QuorvelAudioProcessor& processor;
    int polls = 0;
    int shownGeneration = -1;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QuorvelAudioProcessorEditor)
};
