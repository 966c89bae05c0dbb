#pragma once

// QuorvelToggle: the editor's on/off switch. It has no look of its own but takes
// one of four by its text and letter, in this order: text exactly "HOLD" draws a
// green lamp under the word (each row's hold switch), text exactly "TUNE LOCK"
// an amber check box, a `letter` a key cap (the rows' MUTE 'M' and SOLO 'S'),
// and anything else a plain highlight. Most sit over switches printed in the
// artwork. Its timer only repaints; the toggle never starts it itself.
//
// Threads: message thread only.

#include <juce_gui_basics/juce_gui_basics.h>

class QuorvelToggle : public juce::ToggleButton, public juce::Timer
{
public:
    explicit QuorvelToggle (const juce::String& text);
    ~QuorvelToggle() override;

    int letter = 0;                     // key-cap letter; 0 means none
    juce::Colour accent { 0xFFFF287B }; // key-cap colour

    void paintButton (juce::Graphics& g, bool highlighted, bool pressed) override;
    void timerCallback() override;

private:
    void paintLamp (juce::Graphics& g, bool active);
    void paintCheckBox (juce::Graphics& g, bool highlighted, bool pressed);
    void paintKeyCap (juce::Graphics& g, bool highlighted, bool pressed);
    void paintPlain (juce::Graphics& g, bool highlighted);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QuorvelToggle)
};
