#pragma once

// QuorvelCopyHotspot: a hotspot that can flash a short green confirmation badge
// over itself ("COPIED!" after files went to the clipboard). The owner shows
// the badge only after something was actually copied or written; a one-shot
// timer hides it again. The base of the export pills; no instances of its own.
//
// Threads: message thread only.

#include "editor/widgets/Hotspot.h"

class QuorvelCopyHotspot : public QuorvelHotspot, public juce::Timer
{
public:
    using QuorvelHotspot::QuorvelHotspot;
    ~QuorvelCopyHotspot() override;

    /** How long the "COPIED!" badge shows, in milliseconds. */
    static constexpr int copiedMs = 1400;

    juce::String flashText; // text of the badge
    bool flashing = false;  // the badge is shown

    /** Shows the badge with `text` for `ms` milliseconds, restarting the time
        when it already shows. */
    void showFlash (const juce::String& text, int ms = copiedMs);

    void paintButton (juce::Graphics& g, bool highlighted, bool pressed) override;
    void timerCallback() override;

protected:
    /** The hover outline, then the badge when flashing. */
    void paintOutlineAndBadge (juce::Graphics& g, bool highlighted, bool pressed);

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QuorvelCopyHotspot)
};
