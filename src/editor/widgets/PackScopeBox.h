#pragma once

// QuorvelPackScopeBox: a combo box that only displays the current pack scope.
// Every built-in interaction is off (no popup, no wheel, no arrow keys): a click
// calls the owner's `onClick` (the pack picker), a right-button or Ctrl click
// `onContextClick` (its menu), falling back to `onClick` when that is not set.
// Ctrl counts because the box has no other Ctrl gesture. Keys are not consumed,
// so they travel on to the parent.
//
// Threads: message thread only.

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

class QuorvelPackScopeBox : public juce::ComboBox
{
public:
    QuorvelPackScopeBox() = default;
    ~QuorvelPackScopeBox() override;

    std::function<void()> onClick;        // plain click
    std::function<void()> onContextClick; // right-button or Ctrl click

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;
    bool keyPressed (const juce::KeyPress& key) override;
    void showPopup() override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QuorvelPackScopeBox)
};
