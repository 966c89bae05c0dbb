#pragma once

// quorvelShowing: whether a component shows on screen, as Component::isShowing
// answers it, for the timers that repaint animations many times a second. That
// call asks the display server whether the window is minimised, a round trip
// each time; here the answer is asked at most every `minimisedAskMs` per window,
// and visibility (the common reason to stop) is read from the components.
//
// Threads: message thread only.

#include <juce_gui_basics/juce_gui_basics.h>

constexpr juce::uint32 minimisedAskMs = 250;

bool quorvelShowing (const juce::Component& component);
