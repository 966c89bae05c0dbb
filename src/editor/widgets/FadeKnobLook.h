#pragma once

// QuorvelFadeKnobLook: the look of the FADE IN and FADE OUT knobs. A small
// labelled knob whose halo breathes on a 2.4 s cycle of the editor clock while
// the fade is above zero, and a dark pill behind the value text. It starts no
// timer: the breathing moves as often as the knob is repainted.
//
// Colours come from the slider's rotary fill colour (the accent) and the value
// label's outline colour.
//
// Threads: message thread only.

#include <juce_gui_basics/juce_gui_basics.h>

class QuorvelFadeKnobLook : public juce::LookAndFeel_V4
{
public:
    QuorvelFadeKnobLook() = default;
    ~QuorvelFadeKnobLook() override;

    void drawLabel (juce::Graphics& g, juce::Label& label) override;
    void drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float position, float startAngle,
                           float endAngle, juce::Slider& slider) override;
    juce::Slider::SliderLayout getSliderLayout (juce::Slider& slider) override;

    /** The halo's breathing, 0..1, at the editor clock's time; 0 for a fade of 0. */
    static float pulse (double value);

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QuorvelFadeKnobLook)
};
