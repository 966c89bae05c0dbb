// Animated buttons: the eased hover and the click ripple counted tick by tick,
// and the lit and plain looks.

#include "editor/widgets/AnimatedButton.h"
#include "support/TestWindow.h"

#include <gtest/gtest.h>

using namespace lumbrant::test;

TEST (AnimatedButton, HoverSettlesInFifteenTicksTheRippleLastsFourteenThenTheTimerStops)
{
    SharedLookHolder look;
    juce::Component host;
    QuorvelAnimatedButton button ("SYNC");
    host.addAndMakeVisible (button);
    button.setBounds (20, 20, 130, 28);
    TestWindow window (host, 300, 100);
    ASSERT_TRUE (window.isReady());

    // The point is the button's centre: 20 + 130 / 2 = 85 and 20 + 28 / 2 = 34.
    window.hover ({ 85.0f, 34.0f });
    ASSERT_TRUE (button.isTimerRunning()) << "a hover change starts the animation";
    for (int tick = 1; tick <= 14; ++tick)
    {
        // Calling the callback by hand counts exact ticks and keeps the test independent of real
        // time.
        button.timerCallback();
        EXPECT_LT (button.hover, 1.0f) << "tick " << tick;
    }
    button.timerCallback();
    EXPECT_EQ (button.hover, 1.0f);
    EXPECT_FALSE (button.isTimerRunning());

    window.click ({ 85.0f, 34.0f });
    // A ripple of 0 means none is running, so a click starts it at a small value above 0. Hover is
    // already at 1, so the ripple alone keeps the timer going.
    EXPECT_FLOAT_EQ (button.ripple, 0.001f);
    // The centre is in the button's own coordinates: 85 - 20 = 65 and 34 - 20 = 14.
    EXPECT_EQ (button.rippleCentre, juce::Point<float> (65.0f, 14.0f));
    for (int tick = 1; tick <= 13; ++tick)
    {
        button.timerCallback();
        EXPECT_GT (button.ripple, 0.0f) << "tick " << tick;
    }
    button.timerCallback();
    EXPECT_EQ (button.ripple, 0.0f);
    EXPECT_FALSE (button.isTimerRunning()) << "nothing moves any more";

    // Leaving eases back to exactly 0, never stopping between the targets.
    window.hover ({ 250.0f, 80.0f });
    // The loop ends only if the easing lands on its target and stops the timer; a hover that
    // merely came close would run forever.
    while (button.isTimerRunning())
        button.timerCallback();
    EXPECT_EQ (button.hover, 0.0f);
}

TEST (AnimatedButton, LitNeedsTheSpaceBeforeOn)
{
    SharedLookHolder look;
    const juce::Colour accent (QuorvelAnimatedButton::defaultAccent);
    const juce::Colour plainFill = juce::Colour (0xFF0D111A).interpolatedWith (accent, 0.1f);
    struct Case { const char* text; bool alwaysLit; bool lit; bool filled; };
    // MOON ends in "ON" without the space, so it stays plain. MIX is filled through alwaysLit
    // while isLit() remains false, which keeps the two conditions apart.
    const Case cases[] = {
        { "REPEAT ON", false, true, true },
        { "repeat on", false, true, true },
        { "REPEAT OFF", false, false, false },
        { "MOON", false, false, false },
        { "MIX", true, false, true },
    };
    for (const auto& c : cases)
    {
        QuorvelAnimatedButton button (c.text);
        button.alwaysLit = c.alwaysLit;
        button.setBounds (0, 0, 108, 26);
        EXPECT_EQ (button.isLit(), c.lit) << c.text;
        const auto image = render (button);
        // A body pixel left of the caption: the accent's gradient when filled,
        // the dark fill tinted 10 % toward the accent when plain.
        const auto body = image.getPixelAt (6, 13);
        if (c.filled)
            EXPECT_GT (body.getRed(), 220) << c.text;
        else
            EXPECT_TRUE (pixelNear (image, 6, 13, plainFill)) << c.text;
    }

    // The lit glow is 0.03 stronger than alwaysLit's, which has none.
    QuorvelAnimatedButton lit ("REPEAT ON"), always ("MIX");
    always.alwaysLit = true;
    for (auto* b : { &lit, &always })
        b->setBounds (0, 0, 108, 26);
    // The point is the middle of the top edge, where the glow shows but the filled body does not
    // reach.
    EXPECT_GT (render (lit).getPixelAt (54, 0).getAlpha(), 0);
    EXPECT_EQ (render (always).getPixelAt (54, 0).getAlpha(), 0);
}

TEST (AnimatedButton, DisplayTextTakesThePlaceOfTheButtonText)
{
    SharedLookHolder look;
    QuorvelAnimatedButton shown ("UNDO"), replaced ("UNDO");
    replaced.displayText = "UNDO";
    // The button text now differs from displayText. Equal pictures therefore prove that the
    // caption comes from displayText and looks just like an ordinary one.
    replaced.setButtonText ("SOMETHING ELSE");
    for (auto* b : { &shown, &replaced })
        b->setBounds (0, 0, 90, 34);
    EXPECT_TRUE (sameImage (render (shown), render (replaced)));
}
