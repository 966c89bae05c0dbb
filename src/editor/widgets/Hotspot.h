#pragma once

// QuorvelHotspot: a transparent button laid over a painted part of the editor's
// artwork. It draws nothing until the pointer is over it, and a press that moves
// more than 8 px turns into a drag (`onDrag`) instead of a click. The base of
// the copy hotspot, the export pills and the folder and lens buttons.
//
// Threads: message thread only.

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

class QuorvelHotspot : public juce::TextButton
{
public:
    /** The caption is the button's text and name; this class never draws it. */
    explicit QuorvelHotspot (const juce::String& caption);
    ~QuorvelHotspot() override;

    /** A press that moves further than this (rounded, in pixels) becomes a drag. */
    static constexpr int dragThreshold = 8;

    std::function<void()> onDrag; // once, when a press turns into a drag; may block
    bool dragged = false;         // the current press has turned into a drag

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void paintButton (juce::Graphics& g, bool highlighted, bool pressed) override;

    /** The hover and press outline of a hotspot of this size; nothing when idle. */
    static void paintOutline (juce::Graphics& g, juce::Rectangle<float> bounds, bool highlighted, bool pressed);

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QuorvelHotspot)
};
