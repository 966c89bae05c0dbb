#pragma once

// The sidechain panel of the selected lane: on switch, trigger source, depth,
// release and the duck's shape, chosen from eight tiles that preview each shape
// with the engine's own curve. Each control writes only its own field of the
// panel's copy and sends the whole record at once; each refresh re-reads it. A
// send goes only to the lane the record was read from (`QuorvelLaneGuard`).
//
// Threads: message thread only.

#include "editor/panels/LaneGuard.h"
#include "editor/panels/PanelLooks.h"
#include "editor/widgets/CaptionFit.h"
#include "processor/PluginProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>

class QuorvelPumpPanel : public juce::Component
{
public:
    QuorvelPumpPanel (QuorvelAudioProcessor& p, std::function<int()> channel, std::function<juce::String()> channelName);
    ~QuorvelPumpPanel() override;

    /** Re-reads the lane's record, except while DEPTH or RELEASE is held. */
    void refresh();

    void resized() override;
    void paint (juce::Graphics& g) override;
    void mouseDown (const juce::MouseEvent& e) override;

    /** The colour of shape tile i (modulo 8). */
    static juce::Colour paletteColour (int i);
    /** The lane of source-box row i (0..8, in the rows' default screen order). */
    static int engineOfVisual (int i);
    /** The source-box id showing `source`. */
    static int idOfSource (int source);

    enum Control { sidechainControl, sourceControl, depthControl, releaseControl, shapeControl };

    QuorvelAudioProcessor* processor;
    std::function<int()> currentChannel;
    std::function<juce::String()> currentChannelName;
    QuorvelPump::Params record;
    int lastLane = -1;
    juce::ToggleButton sidechainButton { "SIDECHAIN" };
    juce::ComboBox sourceBox;
    juce::Slider depthSlider, releaseSlider;
    std::array<juce::Rectangle<int>, 8> shapeTiles {};
    juce::Rectangle<int> depthCaption, releaseCaption;

    // The captions the last paint drew (titles, knob captions as "<NAME>.caption", readouts).
    QuorvelCaption::Painted painted;

private:
    QuorvelSkin::PanelBackdrop backdrop;
    /** Copies the moved control (or the clicked tile's `shape`) into `record`
        and sends the record. */
    void push (Control moved, int shape = 0);
    void setupSlider (juce::Slider& slider, double low, double high, juce::Colour track, const juce::String& tooltip,
                      Control control);

    QuorvelLaneGuard guard;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QuorvelPumpPanel)
};
