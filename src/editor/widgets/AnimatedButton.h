#pragma once

// QuorvelAnimatedButton: the editor's ordinary push button. A dark rounded body
// with an accent outline that glows as the pointer comes over it, shrinks a
// little while pressed, sends a white ripple across itself when clicked, and
// fills with the accent when it stands for something switched on (its toggle
// state, a caption ending in " ON", or `alwaysLit`). It may carry a small icon
// left of its caption, and, like a hotspot, turns a press into a drag.
//
// The animation timer (60 Hz) runs only while something moves: it starts on a
// change of hover or press and on a click, and stops itself once the ripple has
// ended and the hover amount has reached its target. The timer base is public so
// a test can tick it frame by frame.
//
// Threads: message thread only.

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

class QuorvelAnimatedButton : public juce::TextButton, public juce::Timer
{
public:
    explicit QuorvelAnimatedButton (const juce::String& text = {});
    ~QuorvelAnimatedButton() override;

    static constexpr int dragThreshold = 8;
    static constexpr juce::uint32 defaultAccent = 0xFFFF287B;

    std::function<void()> onDrag;   // once, when a press turns into a drag; may block
    bool dragged = false;           // the current press has turned into a drag
    juce::Colour accent { defaultAccent }; // outline, glow and lit fill
    bool alwaysLit = false;         // the filled look whatever the state and caption
    int iconKind = 0;               // 0 none, 1 box, 2 note, 3 plus
    juce::String displayText;       // drawn instead of the button text when not empty
    float hover = 0.0f;             // eased pointer-over amount, 0..1
    float ripple = 0.0f;            // click ripple progress; 0 means none
    juce::Point<float> rippleCentre;

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void clicked() override;
    void paintButton (juce::Graphics& g, bool highlighted, bool pressed) override;
    void buttonStateChanged() override;
    void timerCallback() override;

    /** Draws the icon of `iconKind` into the square `area` in `ink`. */
    void drawIcon (juce::Graphics& g, juce::Rectangle<float> area, juce::Colour ink) const;

    /** True when the button draws its lit look: toggled on, or a caption that
        ends in " ON" (any case; the space is needed). */
    bool isLit() const;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QuorvelAnimatedButton)
};
