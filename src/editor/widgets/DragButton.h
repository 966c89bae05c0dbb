#pragma once

// QuorvelDragButton: each row's DRAG button, a glossy pill with a bobbing
// down-arrow over its caption. A press that moves more than 6 px starts a drag
// (`onDrag`); a click runs `onCopy` and, only when that reports it copied
// something, shows "COPIED" for 1.4 s. `tick` repaints it 24 times a second
// while it shows, except under "COPIED", where the arrow stands still.
//
// Threads: message thread only.

#include "editor/widgets/FrameStamp.h"
#include "editor/widgets/StillPicture.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

class QuorvelDragButton : public juce::TextButton, public juce::Timer
{
public:
    explicit QuorvelDragButton (const juce::String& text);
    ~QuorvelDragButton() override;

    static constexpr int dragThreshold = 6;
    static constexpr int copiedMs = 1400;
    static constexpr int tickHz = 24;

    /** Repaints its owner while it shows and "COPIED" does not. */
    struct Tick : public juce::Timer
    {
        QuorvelDragButton* owner = nullptr; // not owned
        void timerCallback() override;
    };

    std::function<void()> onDrag;   // once, when a press turns into a drag; may block
    std::function<bool()> onCopy;   // on every click; true when something was copied
    juce::Colour accent { 0xFF38E4E4 };
    Tick tick;
    QuorvelFrameStamp frame;        // the arrow bobs: its last frame
    bool copied = false;            // "COPIED" shows
    bool dragged = false;           // the current press has turned into a drag
    float phase = 0.0f;             // bob phase in radians, so the rows bob out of step

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void clicked() override;
    void paintButton (juce::Graphics& g, bool highlighted, bool pressed) override;
    void timerCallback() override;

private:
    QuorvelStillPicture body; // the pill and caption, without the arrow
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QuorvelDragButton)
};
