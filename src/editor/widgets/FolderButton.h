#pragma once

// QuorvelFolderButton: the amber top-bar pill that adds sample-pack folders. It
// shows a folder whose sheet lifts and a wandering magnifier beside the caption
// "BROWSER" (whatever its button text), animated by the editor clock and
// repainted 24 times a second while it shows.
//
// Threads: message thread only.

#include "editor/widgets/Hotspot.h"
#include "editor/widgets/FrameStamp.h"
#include "editor/widgets/StillPicture.h"

class QuorvelFolderButton : public QuorvelHotspot, public juce::Timer
{
public:
    explicit QuorvelFolderButton (const juce::String& text);
    ~QuorvelFolderButton() override;

    static constexpr int tickHz = 24;

    QuorvelFrameStamp frame; // the sheet and lens move: their last frame

    void paintButton (juce::Graphics& g, bool highlighted, bool pressed) override;

    /** How many times the still part of the picture was drawn. */
    int stillDraws() const noexcept { return still.draws(); }
    void timerCallback() override;

private:
    QuorvelStillPicture still; // the pill, the folder's back and the caption
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QuorvelFolderButton)
};
