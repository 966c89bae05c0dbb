// Dials: drag sensitivity with Shift, snapping, the printed dial's disc, and the
// fade knob look's breathing on the editor clock.

#include "editor/EditorClock.h"
#include "editor/widgets/Dial.h"
#include "editor/widgets/FadeKnobLook.h"
#include "support/TestWindow.h"

#include <gtest/gtest.h>

using namespace lumbrant::test;

namespace
{
// A dial in a host on a test window, so drags reach it as mouse events and not as calls on the
// dial. The window is declared last and so destroyed first, before the host and dial it shows; the
// look outlives them all.
struct DialRig
{
    SharedLookHolder look;
    juce::Component host;
    QuorvelDial dial;
    std::unique_ptr<TestWindow> window;

    DialRig()
    {
        dial.setSliderStyle (juce::Slider::RotaryVerticalDrag);
        dial.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
        dial.setRange (0.0, 1.0);
        dial.dragSensitivity = 280;
        host.addAndMakeVisible (dial);
        dial.setBounds (100, 200, 40, 40);
        window = std::make_unique<TestWindow> (host, 240, 300);
    }

    /** Sets the value, then drags straight up by `pixels` from the dial's centre. */
    double dragUp (double from, float pixels, bool shift)
    {
        dial.setValue (from, juce::dontSendNotification);
        const juce::Point<float> centre (120.0f, 220.0f);
        auto buttons = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier
                                           | (shift ? juce::ModifierKeys::shiftModifier : 0));
        window->press (centre, buttons);
        window->dragTo (centre - juce::Point<float> (0.0f, pixels));
        window->release (centre - juce::Point<float> (0.0f, pixels));
        return dial.getValue();
    }
};
} // namespace

TEST (Dial, ShiftMakesVerticalDragsFourTimesFiner)
{
    DialRig rig;
    ASSERT_TRUE (rig.window->isReady());
    // The sensitivity is the drag in pixels for the whole range, so 56 px up adds 56 / 280 = 0.2.
    // Shift stretches that travel to 1120 px and the same drag adds 0.05. The flag is read after
    // the release, so it must outlast the drag.
    EXPECT_NEAR (rig.dragUp (0.5, 56.0f, false), 0.7, 1e-6);
    EXPECT_FALSE (rig.dial.fineDrag);
    EXPECT_NEAR (rig.dragUp (0.5, 56.0f, true), 0.55, 1e-6);
    EXPECT_TRUE (rig.dial.fineDrag);

    // Sensitivity 0 keeps the slider's own, and Shift changes nothing.
    rig.dial.dragSensitivity = 0;
    rig.dial.setMouseDragSensitivity (280);
    EXPECT_NEAR (rig.dragUp (0.5, 56.0f, true), 0.7, 1e-6);
}

TEST (Dial, DragsSnapToTheCentreInsideTheStrictBoundButShiftDragsNever)
{
    DialRig rig;
    ASSERT_TRUE (rig.window->isReady());
    rig.dial.snapCentre = 0.5;
    rig.dial.snapWidth = 0.05;
    // 36.4 / 280 = 0.13 would end at 0.53; that is 0.03 from the centre, less than the 0.05 width,
    // so the value becomes exactly 0.5.
    EXPECT_DOUBLE_EQ (rig.dragUp (0.4, 36.4f, false), 0.5);       // to 0.53
    // 42 / 280 = 0.15 ends at 0.55, a full width from the centre, and stays there.
    EXPECT_NEAR (rig.dragUp (0.4, 42.0f, false), 0.55, 1e-6);      // the bound is strict
    EXPECT_NEAR (rig.dragUp (0.4, 4.0f * 36.4f, true), 0.53, 1e-5); // Shift: to 0.53, no snap
}

TEST (Dial, APrintedDialReactsOnlyInsideItsDisc)
{
    QuorvelDial dial;
    dial.printed = true;
    dial.setBounds (0, 0, 100, 100);
    // Measured from the centre (50, 50), the corner is about 64 px away and (50, 7) is 43 px, both
    // outside, while (50, 12) is 38 px away and inside. The disc's edge lies between 38 and 43 px.
    EXPECT_FALSE (dial.hitTest (5, 5));
    EXPECT_TRUE (dial.hitTest (50, 12));
    EXPECT_TRUE (dial.hitTest (50, 50));
    EXPECT_FALSE (dial.hitTest (50, 7));

    dial.printed = false;
    EXPECT_TRUE (dial.hitTest (5, 5));
}

TEST (Dial, DrawsEachStyleAndNoArcAtItsStart)
{
    SharedLookHolder look;
    QuorvelDial dial;
    dial.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag); // as the window's knobs are
    dial.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    dial.setRange (0.0, 1.0);
    dial.setBounds (0, 0, 100, 100);

    // Printed, at its minimum: only the pointer, no arc at 8 o'clock.
    dial.printed = true;
    dial.setValue (0.0);
    // This pixel is 25 px left of and 22 px below the centre, on the arc's path near its start:
    // clear while no arc is drawn, nearly opaque once the full arc runs over it.
    EXPECT_EQ (render (dial).getPixelAt (25, 72).getAlpha(), 0);
    dial.setValue (1.0);
    EXPECT_GT (render (dial).getPixelAt (25, 72).getAlpha(), 200);

    // Full bipolar knob at its centre: no value arc, but the top tick.
    dial.printed = false;
    dial.fullKnob = true;
    dial.bipolar = true;
    dial.setValue (0.5);
    const auto centred = render (dial);
    // Scales 37 units to the 100 px bounds: a tick 18 units above the centre falls at 50 - 48.6 =
    // 1.4, so pixel row 1 is read.
    const float k = 100.0f / 37.0f;
    EXPECT_GT (centred.getPixelAt (50, juce::roundToInt (50.0f - 18.0f * k)).getRed(), 200) << "the top tick";
    // (70, 16) lies 20 px right of and 34 px above the centre, about 30 degrees past the top. At
    // 0.5 the bipolar arc has no length; at 0.75 it spans 0.25 of 270 degrees, which takes it past
    // this pixel.
    EXPECT_LT (centred.getPixelAt (70, 16).getRed(), 90) << "only the faint track at 1 o'clock";
    dial.setValue (0.75);
    EXPECT_GT (render (dial).getPixelAt (70, 16).getRed(), 200) << "the arc from the top to 67.5 degrees";
}

namespace
{
/** A fade knob as the editor makes one, in the fade knob look. */
struct FadeKnob
{
    SharedLookHolder look;
    QuorvelFadeKnobLook fadeLook;
    juce::Slider knob { juce::Slider::RotaryVerticalDrag, juce::Slider::TextBoxRight };

    explicit FadeKnob (const juce::String& name)
    {
        knob.setName (name);
        knob.setLookAndFeel (&fadeLook);
        knob.setRange (0.0, 0.49);
        knob.setBounds (0, 0, 118, 50);
    }
    // The knob lets go of the look before the members are destroyed, so it never refers to a dead
    // look.
    ~FadeKnob() { knob.setLookAndFeel (nullptr); }
};
} // namespace

TEST (FadeKnobLook, BreathesOnTheClockOnlyWhileTheFadeIsUp)
{
    FadeKnob rig ("FADE IN");
    auto& knob = rig.knob;
    auto& fadeLook = rig.fadeLook;
    knob.setColour (juce::Slider::rotarySliderFillColourId, juce::Colour (0xFF3FD9F0));

    const QuorvelEditorClock::ScopedManual clock;
    knob.setValue (0.0);
    const auto atRest = render (knob);
    QuorvelEditorClock::advance (1200.0);
    EXPECT_TRUE (sameImage (render (knob), atRest)) << "a fade of 0 neither breathes nor draws an arc";
    EXPECT_EQ (QuorvelFadeKnobLook::pulse (0.0), 0.0f);

    knob.setValue (0.2);
    const auto up = render (knob);
    EXPECT_NEAR (QuorvelFadeKnobLook::pulse (0.2), 0.5f, 1e-6f); // half way through the 2.4 s cycle
    // 1200 + 1800 = 3000 ms is 600 ms into the second cycle, a quarter of it, where 0.5 + 0.5 *
    // sin (90 degrees) gives 1.
    QuorvelEditorClock::advance (1800.0);
    EXPECT_NEAR (QuorvelFadeKnobLook::pulse (0.2), 1.0f, 1e-6f);
    EXPECT_FALSE (sameImage (render (knob), up));

    const auto layout = fadeLook.getSliderLayout (knob);
    EXPECT_EQ (layout.sliderBounds, juce::Rectangle<int> (3, 14, 34, 34));
    EXPECT_EQ (layout.textBoxBounds, juce::Rectangle<int> (44, 19, 72, 26));
}

TEST (FadeKnobLook, PicturesAreRedrawnForANewValueNotForTheClockAtRest)
{
    FadeKnob rig ("FADE OUT");
    auto& knob = rig.knob;
    auto& fadeLook = rig.fadeLook;
    const QuorvelEditorClock::ScopedManual clock;

    render (knob);
    // The count runs on over the look's life, so the later checks compare with a saved count and
    // not with a fixed number.
    const int atRest = fadeLook.draws();
    EXPECT_GT (atRest, 0);
    QuorvelEditorClock::advance (700.0);
    render (knob);
    EXPECT_EQ (fadeLook.draws(), atRest) << "a fade of 0 is one still picture";

    knob.setValue (0.2);
    const auto up = render (knob);
    const int afterValue = fadeLook.draws();
    EXPECT_GT (afterValue, atRest) << "a new value and its text are drawn again";
    // Only the time changes here, from 700 to 1400 ms. An extra draw would mean that the kept
    // pictures had come to depend on the clock.
    QuorvelEditorClock::advance (700.0);
    EXPECT_FALSE (sameImage (render (knob), up)) << "the halo and arc breathe over the pictures";
    EXPECT_EQ (fadeLook.draws(), afterValue) << "while the rest stays a picture";
}

TEST (Dial, APrintedDialIsAPictureRedrawnForANewValue)
{
    QuorvelDial dial;
    dial.printed = true;
    dial.setRange (0.0, 1.0);
    dial.setBounds (0, 0, 80, 80);
    const auto first = render (dial);
    EXPECT_TRUE (sameImage (render (dial), first));
    EXPECT_EQ (dial.printedDraws(), 1);
    dial.setValue (0.6);
    EXPECT_FALSE (sameImage (render (dial), first));
    EXPECT_EQ (dial.printedDraws(), 2);
    // The value is still 0.6, so the size alone must cause the third draw.
    dial.setBounds (0, 0, 90, 90);
    render (dial);
    EXPECT_EQ (dial.printedDraws(), 3) << "a new size too";
}
