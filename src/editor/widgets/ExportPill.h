#pragma once

// QuorvelExportPill: the raised, coloured export and groove-file buttons with a
// small animated picture and a two-line caption (EXPORT AUDIO, EXPORT MIDI, DRAG
// TO EXPORT, SAVE GROOVE, LOAD GROOVE). The pictures move with the editor clock
// only, so two pills of one kind animate in step; `tick` repaints the pill 24
// times a second while it shows. A confirmation badge comes from the base.
//
// Threads: message thread only.

#include "editor/widgets/CopyHotspot.h"
#include "editor/widgets/FrameStamp.h"
#include "editor/widgets/StillPicture.h"

class QuorvelExportPill : public QuorvelCopyHotspot
{
public:
    /** Pictures: 0 audio notes, 1 MIDI keys, 2 drag arrow (also any other
        value), 3 save disk, 4 load folder. */
    enum Kind { audio = 0, midi = 1, drag = 2, save = 3, load = 4 };

    static constexpr int tickHz = 24;

    /** Repaints its owner while the owner shows on screen. */
    struct Tick : public juce::Timer
    {
        QuorvelExportPill* owner = nullptr; // not owned
        void timerCallback() override;
    };

    QuorvelExportPill (const juce::String& text, int kind, juce::Colour colour, const juce::String& line1,
                       const juce::String& line2);
    ~QuorvelExportPill() override;

    Tick tick;
    QuorvelFrameStamp frame; // the icon moves: its last frame
    int kind = drag;
    juce::Colour colour;
    juce::String line1, line2;

    void paintButton (juce::Graphics& g, bool highlighted, bool pressed) override;

    /** How many times the still part of the picture was drawn. */
    int stillDraws() const noexcept { return still.draws(); }

private:
    void paintPicture (juce::Graphics& g, float px, float py, float u, double t) const;

    QuorvelStillPicture still; // the pill and its captions, without the picture

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QuorvelExportPill)
};
