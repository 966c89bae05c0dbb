#pragma once

// QuorvelDial: the editor's rotary knob, a framework slider that paints itself
// in one of three ways: over a knob printed in the artwork only a value arc and
// a pointer (`printed`; it then reacts only inside a disc), a full self-drawn
// knob with backplate, track, value arc and cap (`fullKnob`, with `bipolar`
// starting the arc at the top), or just a white pointer line. Dragging is four
// times finer while Shift is held at the press, and a drag may snap to a centre
// value (never a Shift drag). The owner writes the members after construction.
//
// Threads: message thread only.

#include "editor/widgets/StillPicture.h"

#include <juce_gui_basics/juce_gui_basics.h>

class QuorvelDial : public juce::Slider
{
public:
    QuorvelDial() = default;
    ~QuorvelDial() override;

    int dragSensitivity = 0;    // base drag sensitivity in pixels; 0 keeps the slider's own
    double snapCentre = 0.0;    // value that drags snap to
    double snapWidth = 0.0;     // snap distance in value units; 0 disables snapping
    bool fineDrag = false;      // Shift was held at the last press
    juce::Colour accent { 0xFFFF287B };
    bool bipolar = false;       // full knob: the arc starts at the top
    bool fullKnob = false;      // draw the full self-drawn knob
    bool printed = false;       // overlay a knob printed in the artwork (wins over fullKnob)

    void mouseDown (const juce::MouseEvent& e) override;
    bool hitTest (int x, int y) override;
    void paint (juce::Graphics& g) override;
    double snapValue (double attemptedValue, DragMode dragMode) override;

    void paintPrintedKnob (juce::Graphics& g);
    void paintFullKnob (juce::Graphics& g);

    /** How many times the printed style's picture was drawn. */
    int printedDraws() const noexcept { return printedPicture.draws(); }

private:
    /** The value as a proportion of the slider's length (skewed ranges show skewed). */
    float proportion();

    QuorvelStillPicture printedPicture; // the printed style's arc and pointer

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QuorvelDial)
};
