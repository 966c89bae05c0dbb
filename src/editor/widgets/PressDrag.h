#pragma once

// The press-to-drag rule of the editor's buttons that can start an external
// drag (hotspots, animated buttons, the rows' DRAG button): once a press has
// moved further than a threshold, `onDrag` runs once and the button returns to
// its normal state, so the release does not also click. `dragged` marks such a
// press; the next press clears it, because after an external drag X11 may never
// deliver the release.
//
// `onDrag` runs on the message thread with the mouse button still held and may
// block (it starts the external drag); its button may be gone when it returns.
//
// Threads: message thread only.

#include <juce_gui_basics/juce_gui_basics.h>

/** The drag half of the rule, for a button with `onDrag` and `dragged` members.
    Returns true when the event belongs to a drag (it turned the press into one
    now, or it did before); false when the button's own handling should run. */
template <typename ButtonType>
bool quorvelPressBecomesDrag (ButtonType& button, const juce::MouseEvent& e, int thresholdPixels)
{
    if (button.dragged)
        return true;
    if (! button.onDrag || e.getDistanceFromDragStart() <= thresholdPixels)
        return false;

    button.dragged = true;
    juce::Component::SafePointer<juce::Component> alive (&button);
    const auto callback = button.onDrag; // a copy: the call may delete the button with its members
    callback();
    if (alive != nullptr)
        button.setState (juce::Button::buttonNormal);
    return true;
}

/** The release half: true (and `dragged` cleared) when the press had become a
    drag, so the release must be swallowed. */
template <typename ButtonType>
bool quorvelReleaseEndsDrag (ButtonType& button)
{
    if (! button.dragged)
        return false;
    button.dragged = false;
    return true;
}
