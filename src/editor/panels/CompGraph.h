#pragma once

// The compressor's scrolling history inside the effect panel: 150 readings
// (2.5 s at 60 Hz) of the selected lane's compressor input level and gain
// reduction, drawn as input, output and the reduction between them, with the
// threshold as a line the user drags and a side bar with a returning hold line.
//
// Threads: message thread only. It reads the processor's compLevel and
// compGainReduction atomics without a lock; a stale value shows for one frame.
// The timer runs while the graph is visible and samples only while it is
// actually on screen (a hidden effect panel pauses it; the rings keep their
// contents). It repaints when the picture can have changed: not while the whole
// history holds one reading (a quiet lane) and nothing else moved.

#include "effects/EffectRecords.h"
#include "processor/PluginProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>

class QuorvelCompGraph : public juce::Component, public juce::Timer
{
public:
    static constexpr int historySize = 150;
    static constexpr int sampleHz = 60;

    QuorvelCompGraph (QuorvelAudioProcessor& processor, std::function<int()> currentChannel);
    ~QuorvelCompGraph() override;

    void mouseMove (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseDoubleClick (const juce::MouseEvent& e) override;
    void visibilityChanged() override;
    void paint (juce::Graphics& g) override;
    void timerCallback() override;

    /** The threshold in dB for a mouse y: 0 at the plot's top, -60 at its
        bottom, in steps of 0.5 dB (halves away from zero). */
    float thresholdAt (float y) const noexcept;
    /** The side bar's figure: the newest reduction as a negative dB text ("-8.0"). */
    juce::String sideText() const;

    /** Moves the owner's THRESH control; set by the effect panel. */
    std::function<void (float)> onThreshold;

    QuorvelAudioProcessor& processor;
    std::function<int()> currentChannel;
    QuorvelFx::Params params {}; // the lane's compressor record, kept current by the panel
    float grHold = 0.0f;         // held reduction, dB (0 or below)
    bool dragging = false;
    int dragLane = -1;           // lane the threshold drag started on
    std::array<float, historySize> levels;
    std::array<float, historySize> reductions {};
    int writeIndex = 0;

private:
    /** Readings in a row equal to the one before; once the whole history is one
        reading, scrolling it draws the same picture. */
    int sameRun = 0;
    /** The threshold and make-up the last paint drew (the panel writes `params`
        without repainting). */
    float paintedThreshold = 0.0f, paintedMakeup = 0.0f;
    bool paintedDragging = false;
    void sendThreshold (float y);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QuorvelCompGraph)
};
