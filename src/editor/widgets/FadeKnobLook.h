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

#include "editor/widgets/StillPicture.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <map>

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

    /** How many times any knob's or label's picture was drawn. */
    int draws() const noexcept;

private:
    /** One knob's pictures: what lies under its halo, and the rest without the breathing arc. */
    struct KnobPictures
    {
        QuorvelStillPicture titleAndHalo, rest;
    };

    static void paintCap (juce::Graphics& g, juce::Rectangle<float> square, float tw, float valueAngle, float d);

    // Keyed by the component; each picture's key holds everything it shows, so an
    // address reused by another knob only redraws.
    std::map<const juce::Slider*, KnobPictures> knobPictures;
    std::map<const juce::Label*, QuorvelStillPicture> labelPictures;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QuorvelFadeKnobLook)
};
