#pragma once

// QuorvelFolderButton: the amber top-bar pill that adds sample-pack folders. It
// shows a folder whose sheet lifts and a wandering magnifier beside the caption
// "BROWSER" (whatever its button text), animated by the editor clock and
// repainted 24 times a second while it shows.
//
// Threads: message thread only.

#include "editor/widgets/Hotspot.h"

class QuorvelFolderButton : public QuorvelHotspot, public juce::Timer
{
public:
    explicit QuorvelFolderButton (const juce::String& text);
    ~QuorvelFolderButton() override;

    static constexpr int tickHz = 24;

    void paintButton (juce::Graphics& g, bool highlighted, bool pressed) override;
    void timerCallback() override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QuorvelFolderButton)
};
