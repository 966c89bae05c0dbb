// The effect panels' background, knob look and power switch.

#include "editor/panels/PanelLooks.h"
#include "support/TestWindow.h"

#include <gtest/gtest.h>

using namespace lumbrant::test;

TEST (PanelLooks, PanelBackgroundHasItsBorderAndGradient)
{
    juce::Image image (juce::Image::ARGB, 100, 60, true);
    {
        // The inner scope destroys the graphics context before any pixel is read, so all drawing
        // has reached the image.
        juce::Graphics g (image);
        QuorvelSkin::paintPanel (g, { 0.0f, 0.0f, 100.0f, 60.0f }, 8.0f, juce::Colour (0xffe82b82));
    }
    EXPECT_TRUE (pixelNear (image, 50, 0, juce::Colour (0xff7846be)));
    EXPECT_TRUE (pixelNear (image, 50, 30, juce::Colour (0xff1e112e)));
    // The accent's red is 0xe8 = 232 and the gradient's is about 0x1e = 30, so the limits 140 and
    // 60 separate the two clearly.
    EXPECT_GT (image.getPixelAt (50, 3).getRed(), 140) << "the inner accent border";
    EXPECT_LT (image.getPixelAt (50, 6).getRed(), 60) << "inside it, the gradient";

    juce::Image tiny (juce::Image::ARGB, 4, 4, true);
    juce::Graphics g (tiny);
    QuorvelSkin::paintPanel (g, {}, 6.0f, juce::Colours::red); // zero size: nothing to see, nothing breaks
}

TEST (PanelLooks, CrispKnobDrawsItsArcAndFadesWhenDisabled)
{
    QuorvelCrispKnobLook look;
    juce::Slider knob (juce::Slider::RotaryVerticalDrag, juce::Slider::NoTextBox);
    knob.setLookAndFeel (&look);
    knob.setRange (0.0, 1.0);
    knob.setColour (juce::Slider::rotarySliderFillColourId, juce::Colour (0xffe82b82));
    knob.setBounds (0, 0, 60, 60);

    knob.setValue (0.5);
    const auto enabled = render (knob);
    EXPECT_EQ (enabled.getPixelAt (30, 40).getAlpha(), 255) << "inside the disc";
    knob.setEnabled (false);
    // 0.32 * 255 is 81.6, so alpha values from 79 to 84 pass.
    EXPECT_NEAR (render (knob).getPixelAt (30, 40).getAlpha(), 0.32 * 255.0, 3.0) << "drawn at 32 % opacity";

    // At its minimum only track, disc and pointer: the track colour where the arc would start.
    knob.setEnabled (true);
    knob.setValue (0.0);
    const auto atMinimum = render (knob);
    knob.setValue (1.0);
    const auto atMaximum = render (knob);
    EXPECT_FALSE (sameImage (atMinimum, atMaximum));
    // JUCE expects a look to be detached from its components before it is destroyed, so each
    // slider lets go of it here by hand.
    knob.setLookAndFeel (nullptr);

    // Knobs smaller than 16 x 16 still draw with a side of 12, overhanging their bounds.
    juce::Slider small (juce::Slider::RotaryVerticalDrag, juce::Slider::NoTextBox);
    small.setLookAndFeel (&look);
    small.setBounds (0, 0, 8, 8);
    EXPECT_NO_THROW (render (small));
    small.setLookAndFeel (nullptr);
}

TEST (PanelLooks, PowerButtonGlowsOnlyWhenOnAndNeverDrawsItsText)
{
    QuorvelPowerButton power ("ON");
    power.setBounds (0, 0, 24, 24);
    const auto off = render (power);
    power.setToggleState (true, juce::dontSendNotification);
    const auto on = render (power);
    // The point is on the middle of the left edge, outside the glyph, so any alpha there comes
    // from the glow.
    EXPECT_EQ (off.getPixelAt (0, 12).getAlpha(), 0) << "no glow when off";
    EXPECT_GT (on.getPixelAt (0, 12).getAlpha(), 0) << "the glow reaches the edge";
    EXPECT_GT (on.getPixelAt (12, 12).getGreen(), on.getPixelAt (12, 12).getRed()) << "a green glyph when on";

    // The button is still on, so the picture must equal the earlier one exactly. A caption drawn
    // from the new text would change it.
    power.setButtonText ("SOMETHING ELSE");
    EXPECT_TRUE (sameImage (render (power), on));
}

namespace
{
/** A black window holding one panel under a canvas-like transform, painted
    through a backdrop or directly. */
struct PanelWindow : public juce::Component
{
    struct Panel : public juce::Component
    {
        // The backdrop is a member so that its picture and its draw count last from one paint to
        // the next.
        QuorvelSkin::PanelBackdrop backdrop;
        // Set to false, the panel paints directly and serves as the reference picture for the
        // other path.
        bool throughBackdrop = true;
        juce::Colour accent { 0xffe82b82 };
        void paint (juce::Graphics& g) override
        {
            if (throughBackdrop)
                backdrop.paint (g, *this, getLocalBounds().toFloat(), 8.0f, accent);
            else
                QuorvelSkin::paintPanel (g, getLocalBounds().toFloat(), 8.0f, accent);
        }
    };

    explicit PanelWindow (juce::AffineTransform canvas)
    {
        setBounds (0, 0, 120, 80);
        // JUCE applies the transform after the position, so the bounds set below are in canvas
        // units and the panel's corner can land between pixels.
        panel.setTransform (canvas);
        panel.setBounds (2, 3, 100, 60);
        addAndMakeVisible (panel);
    }
    // An opaque ground under both panels makes their blended edges comparable pixel by pixel.
    void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::black); }

    Panel panel;
};
} // namespace

TEST (PanelLooks, BackdropIsThePanelAtAnyFractionOfAPixelAndRedrawnOnlyWhenItChanges)
{
    struct Case
    {
        juce::AffineTransform canvas;
    };
    // The first case keeps the corner on whole pixels at (2, 3). The second moves it to 2 * 0.8767
    // + 3.3 = 5.0534 and 3 * 0.8767 + 0.6 = 3.2301, so a picture drawn for whole pixels would show
    // blurred or shifted edges.
    const Case cases[] = { { {} }, { juce::AffineTransform::scale (0.8767f).translated (3.3f, 0.6f) } };
    for (const auto& c : cases)
    {
        // Both windows are new in each case, so the draw count starts at zero and the expected 1,
        // 2 and 3 add up within one case.
        PanelWindow direct (c.canvas), through (c.canvas);
        direct.panel.throughBackdrop = false;
        const auto expected = render (direct);
        const auto once = render (through);
        EXPECT_TRUE (sameImage (render (through), once));
        EXPECT_EQ (through.panel.backdrop.draws(), 1) << "a second paint blits the same picture";
        for (int y = 0; y < 80; ++y)
            for (int x = 0; x < 120; ++x)
                ASSERT_TRUE (pixelNear (once, x, y, expected.getPixelAt (x, y), 2)) << x << "," << y;

        through.panel.accent = juce::Colours::red;
        render (through);
        EXPECT_EQ (through.panel.backdrop.draws(), 2) << "a new accent draws it again";
        // A shift of 0.25 px moves the untransformed corner from x = 2 to 2.25. The size stays the
        // same, so only the changed fraction calls for a new picture.
        through.panel.setTransform (c.canvas.translated (0.25f, 0.0f));
        render (through);
        EXPECT_EQ (through.panel.backdrop.draws(), 3) << "so does a new fraction of a pixel";
    }
}
