#pragma once

// QuorvelZoomLook: the look of the waveform zoom slider, a dark rounded track
// with a glowing cyan ball.
//
// Threads: message thread only.

#include <juce_gui_basics/juce_gui_basics.h>

class QuorvelZoomLook : public juce::LookAndFeel_V4
{
public:
    QuorvelZoomLook() = default;
    ~QuorvelZoomLook() override;

    void drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos, float minSliderPos,
                           float maxSliderPos, juce::Slider::SliderStyle style, juce::Slider& slider) override;
    /** Half the slider's height in whole pixels, or 6 when that is below 7. */
    int getSliderThumbRadius (juce::Slider& slider) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QuorvelZoomLook)
};
