#pragma once

// QuorvelLensButton: each channel row's LOAD button, a dark rounded tile with a
// magnifier whose lens holds five dancing level bars. Animated by the editor
// clock and repainted 24 times a second while it shows.
//
// Threads: message thread only.

#include "editor/widgets/Hotspot.h"
#include "editor/widgets/FrameStamp.h"
#include "editor/widgets/StillPicture.h"

class QuorvelLensButton : public QuorvelHotspot, public juce::Timer
{
public:
    explicit QuorvelLensButton (const juce::String& text);
    ~QuorvelLensButton() override;

    static constexpr int tickHz = 24;

    juce::Colour accent { 0xFFFFA028 };
    QuorvelFrameStamp frame; // the lens moves: its last frame

    void paintButton (juce::Graphics& g, bool highlighted, bool pressed) override;
    void timerCallback() override;

private:
    QuorvelStillPicture tile; // the tile and its outline, without the lens
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QuorvelLensButton)
};
