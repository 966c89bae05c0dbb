// Toggles, the on/off button, the pack scope box and the zoom look.

#include "editor/widgets/OnOffButton.h"
#include "editor/widgets/PackScopeBox.h"
#include "editor/widgets/Toggle.h"
#include "editor/widgets/ZoomLook.h"
#include "support/TestWindow.h"

#include <gtest/gtest.h>

using namespace lumbrant::test;

namespace
{
// Size, letter and state are all set before the render, so the image depends on these five
// arguments alone. The state goes in with dontSendNotification, so no click or state callback runs
// on the way.
juce::Image renderToggle (const juce::String& text, int letter, bool on, int w, int h)
{
    QuorvelToggle toggle (text);
    toggle.letter = letter;
    toggle.setToggleState (on, juce::dontSendNotification);
    toggle.setBounds (0, 0, w, h);
    return render (toggle);
}

bool isBlank (const juce::Image& image)
{
    // The reference image is created cleared, which in ARGB means fully transparent. A toggle that
    // painted even an opaque black background would therefore not count as blank.
    return sameImage (image, juce::Image (juce::Image::ARGB, image.getWidth(), image.getHeight(), true));
}
} // namespace

TEST (Toggle, HoldIsAGreenLampAndOtherTextsChooseTheirStyle)
{
    // Declared before any widget is built, so it is destroyed after all of them.
    SharedLookHolder look;

    // HOLD: the lamp of a 26 x 32 toggle is centred at (13, 20).
    const auto lit = renderToggle ("HOLD", 0, true, 26, 32).getPixelAt (13, 20);
    // The lit lamp is judged by its hue, with green at least 41 levels above red and blue, so its
    // exact shade may change. The unlit lamp below must match its colour with tolerance 0.
    EXPECT_GT (lit.getGreen(), 150);
    EXPECT_GT (lit.getGreen(), lit.getRed() + 40);
    EXPECT_GT (lit.getGreen(), lit.getBlue() + 40);
    EXPECT_TRUE (pixelNear (renderToggle ("HOLD", 0, false, 26, 32), 13, 20, juce::Colour (0xFF2A0D10), 0));
    EXPECT_TRUE (sameImage (renderToggle ("HOLD", 'M', false, 26, 32), renderToggle ("HOLD", 0, false, 26, 32)))
        << "the text test comes before the letter";

    // Any other text is the plain style: yellow when on, nothing when off and idle.
    EXPECT_TRUE (pixelNear (renderToggle ("hold", 0, true, 26, 32), 13, 20, juce::Colours::yellow.withAlpha (0.7f)));
    EXPECT_TRUE (isBlank (renderToggle ("hold", 0, false, 26, 32)));

    // TUNE LOCK: an amber square in the printed box when on, nothing when off and idle.
    EXPECT_TRUE (pixelNear (renderToggle ("TUNE LOCK", 0, true, 100, 26), 6, 10, juce::Colour (0xFFFFB21F)));
    EXPECT_TRUE (isBlank (renderToggle ("TUNE LOCK", 0, false, 100, 26)));

    // Key caps: 'M' sits 3 s further right than 'S' (s = width / 28).
    const auto mute = renderToggle ("MUTE", 'M', false, 28, 28);
    const auto solo = renderToggle ("SOLO", 'S', false, 28, 28);
    // At width 28, s is 1, so the caps lie 3 pixels apart. Column 2 is then covered on SOLO but
    // empty on MUTE, and column 25 is the reverse. The four probes together catch a swapped or
    // missing shift.
    EXPECT_GT (solo.getPixelAt (2, 12).getAlpha(), 200);
    EXPECT_EQ (mute.getPixelAt (2, 12).getAlpha(), 0);
    EXPECT_GT (mute.getPixelAt (25, 12).getAlpha(), 200);
    EXPECT_EQ (solo.getPixelAt (25, 12).getAlpha(), 0);
}

TEST (OnOffButton, TextIsWhiteOnDarkColoursAndBlackOnLightOnes)
{
    SharedLookHolder look;
    struct Case { juce::Colour colour; bool whiteText; };
    const Case cases[] = {
        { juce::Colours::yellow.darker (0.78f), true },
        { juce::Colour (0xFFFFF06A), false },
        { juce::Colour (0xFF8A1010), true },
    };
    for (const auto& c : cases)
    {
        QuorvelOnOffButton button;
        button.setButtonText ("ON");
        button.setColour (juce::TextButton::buttonColourId, c.colour);
        button.setBounds (0, 0, 37, 28);
        const auto image = render (button);
        // The text colour is found by counting near-white and near-black pixels. None of the three
        // button colours would count by itself: FFF06A has a blue of 106, 8A1010 a red of 138, and
        // the darkened yellow a red near 143.
        int white = 0, black = 0;
        // Leaves out a 4-pixel margin of the 37 x 28 button, so that a dark or bright border is
        // not mistaken for text.
        for (int y = 4; y < 24; ++y)
            for (int x = 4; x < 33; ++x)
            {
                const auto p = image.getPixelAt (x, y);
                // Each comparison chain yields a bool, which adds 1 for a matching pixel and 0
                // otherwise.
                white += p.getRed() > 235 && p.getGreen() > 235 && p.getBlue() > 235;
                black += p.getRed() < 20 && p.getGreen() < 20 && p.getBlue() < 20;
            }
        EXPECT_EQ (white > 0, c.whiteText) << c.colour.toDisplayString (true);
        EXPECT_EQ (black > 0, ! c.whiteText) << c.colour.toDisplayString (true);
    }
}

TEST (PackScopeBox, ClicksGoToTheOwnerAndNothingChangesTheSelection)
{
    SharedLookHolder look;
    juce::Component host;
    QuorvelPackScopeBox box;
    box.addItemList ({ "ALL PACKS", "PACK A", "PACK B" }, 1);
    // The items take the ids 1, 2 and 3. Starting on the first leaves room for a step down, so a
    // key or wheel that did move the selection would show up as id 2.
    box.setSelectedId (1, juce::dontSendNotification);
    host.addAndMakeVisible (box);
    box.setBounds (10, 10, 319, 35);
    TestWindow window (host, 400, 80);
    ASSERT_TRUE (window.isReady());

    int clicks = 0, contextClicks = 0;
    box.onClick = [&] { ++clicks; };
    // The point (100, 25) is inside the box, which spans x 10 to 328 and y 10 to 44 in the host.
    window.click ({ 100.0f, 25.0f });
    window.click ({ 100.0f, 25.0f }, juce::ModifierKeys::rightButtonModifier);
    EXPECT_EQ (clicks, 2) << "without a context callback a right click is a plain click";

    box.onContextClick = [&] { ++contextClicks; };
    window.click ({ 100.0f, 25.0f }, juce::ModifierKeys::rightButtonModifier);
    // Ctrl with the left button must count as a context click too. Both clicks go to the new
    // callback, so the plain count stays at the 2 reached earlier.
    window.click ({ 100.0f, 25.0f }, juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::ctrlModifier);
    EXPECT_EQ (contextClicks, 2);
    EXPECT_EQ (clicks, 2);
    EXPECT_FALSE (box.isPopupActive());

    box.grabKeyboardFocus();
    // A false result means the key was not consumed. A stock juce::ComboBox would take the down
    // key and move to the next item.
    EXPECT_FALSE (window.key (juce::KeyPress (juce::KeyPress::downKey)));
    window.peer().handleMouseWheel (juce::MouseInputSource::InputSourceType::mouse, { 100.0f, 25.0f },
                                    juce::Time::currentTimeMillis(), { 0.0f, -1.0f, false, false, false });
    EXPECT_EQ (box.getSelectedId(), 1);
}

TEST (ZoomLook, ThumbRadiusIsHalfTheHeightAndSixWhenSmall)
{
    QuorvelZoomLook look;
    juce::Slider slider;
    struct Case { int height, radius; };
    // Heights 10 and 13 both give 6: half of 10 is 5, raised to the minimum, and half of 13 is
    // 6.5, cut to 6. From 14 on, half the height decides.
    for (const auto c : { Case { 10, 6 }, Case { 13, 6 }, Case { 14, 7 }, Case { 20, 10 } })
    {
        slider.setSize (200, c.height);
        EXPECT_EQ (look.getSliderThumbRadius (slider), c.radius) << c.height;
    }
}
