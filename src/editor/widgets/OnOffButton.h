#pragma once

// QuorvelOnOffButton: each row's ON/OFF switch, a flat rounded pill in the
// button colour (`TextButton::buttonColourId`) with black text on light colours
// and white text on dark ones. The owner sets its text and colour.
//
// Threads: message thread only.

#include <juce_gui_basics/juce_gui_basics.h>

class QuorvelOnOffButton : public juce::TextButton
{
public:
    QuorvelOnOffButton() = default;
    ~QuorvelOnOffButton() override;

    void paintButton (juce::Graphics& g, bool highlighted, bool pressed) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QuorvelOnOffButton)
};
