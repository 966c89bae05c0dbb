#pragma once

// The plug-in window. Message thread only. It is bound to its processor, polls
// it with a 30 Hz timer and never receives calls from it: the processor keeps no
// reference to the editor.
//
// The window starts at 1536 x 787; the host and the corner resizer may give it
// any size from 1000 x 513 to 5120 x 2880, with no aspect ratio imposed. The
// timer base is public so the snapshot harness and tests can tick the window
// frame by frame with the editor clock.

#include "editor/Notice.h"
#include "editor/SharedLook.h"
#include "processor/PluginProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>

class QuorvelAudioProcessorEditor : public juce::AudioProcessorEditor, public juce::Timer
{
public:
    static constexpr int startWidth = 1536, startHeight = 787;
    static constexpr int minWidth = 1000, minHeight = 513;
    static constexpr int maxWidth = 5120, maxHeight = 2880;
    static constexpr int editorTimerHz = 30;

    explicit QuorvelAudioProcessorEditor (QuorvelAudioProcessor& processor);
    ~QuorvelAudioProcessorEditor() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void timerCallback() override;

    /** Ticks of the polling timer since the window opened. */
    int pollCount() const noexcept { return polls; }

    /** The editor's one notice card: hidden, always on top, covering the window. */
    LumbrantNotice& getNotice() noexcept { return notice; }

private:
    // Declared first so it is released last: every child draws its text in the
    // shared look's fonts until it is gone.
    juce::SharedResourcePointer<QuorvelSharedLook> sharedLook;

    QuorvelAudioProcessor& processor;
    int polls = 0;
    int shownGeneration = -1;
    LumbrantNotice notice;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QuorvelAudioProcessorEditor)
};
