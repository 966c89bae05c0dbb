#pragma once

// The transient-shaper panel of the selected lane. The engine shapes four bands;
// the panel drives them as one: ATTACK and SUSTAIN write all four bands, the
// crossovers are never changed here. A scrolling display shows the gain the
// shaper applies (the mean of its four bands, +-12 dB) and the soft clipper's
// gain reduction. Every knob move sends the whole record and switches the
// shaper on; each refresh advances the display and re-reads the record. A send
// goes only to the lane the record was read from (`QuorvelLaneGuard`).
//
// Threads: message thread only. The meters are plain atomic reads.

#include "editor/panels/LaneGuard.h"
#include "editor/panels/PanelLooks.h"
#include "editor/widgets/CaptionFit.h"
#include "processor/PluginProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <cstdint>
#include <functional>

class QuorvelTransientPanel : public juce::Component
{
public:
    QuorvelTransientPanel (QuorvelAudioProcessor& p, std::function<int()> channel,
                           std::function<juce::String()> channelName);
    ~QuorvelTransientPanel() override;

    /** Advances the display (at most one step per 25 ms) and re-reads the record. */
    void refresh();

    void paint (juce::Graphics& g) override;
    void resized() override;

    enum Knob { attack, sustain, sensitivity, length, mix, output, shape, ceiling, knobCount };

    QuorvelAudioProcessor& processor;
    std::function<int()> currentChannel;
    std::function<juce::String()> currentChannelName;
    QuorvelTransient::Params params;
    int lastLane = -1;
    bool syncing = false;
    juce::Rectangle<float> displayArea;
    std::array<juce::Rectangle<int>, knobCount> captionAreas {};
    QuorvelPowerButton powerButton { "ON" };
    juce::TextButton resetButton { "RESET" };
    QuorvelCrispKnobLook knobLook;
    std::array<juce::Slider, knobCount> knobs;
    std::array<float, 240> gainHistory {};
    std::array<float, 240> clipHistory {};
    uint32_t lastShiftMs = 0;

    /** Milliseconds for the display's steps; the editor clock unless a test sets it.
        Differences are taken unsigned, so the count may wrap. */
    std::function<uint32_t()> clock;

    // The captions the last paint drew (titles, knob captions as "<NAME>.caption", readouts).
    QuorvelCaption::Painted painted;

private:
    QuorvelSkin::PanelBackdrop backdrop;
    /** The scrolling display and its readouts, where the clip reaches them. */
    void paintDisplay (juce::Graphics& g);
    void fromControls();
    void syncControls();
    void setupKnob (juce::Slider& knob, juce::Colour colour);
    int sendLane();

    QuorvelLaneGuard guard;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QuorvelTransientPanel)
};
