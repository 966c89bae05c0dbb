// The mixer on a fake bridge at its design size: what each press calls, the
// meters' ballistics and the pixels of a meter and a peak readout.

#include "editor/VolumeLaw.h"
#include "editor/mixer/Mixer.h"
#include "support/TestWindow.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace lumbrant::test;

namespace
{
/** A bridge that records its calls and answers from plain fields. */
struct FakeRows
{
    // In the order of the calls, so comparing the whole list also catches a call too many or in
    // the wrong order.
    std::vector<juce::String> calls;
    // Ten entries: rows 0 to 8 and MASTER at 9. The volume is a knob position from 0 to 1, not a
    // gain.
    std::array<float, 10> level {}, volume {}, peak {}, pan {};
    // The functions hold a pointer to this object, so it must stay in place and outlive the mixer
    // that is given the bridge.
    QuorvelMixer::Bridge bridge()
    {
        QuorvelMixer::Bridge b;
        const auto note = [this] (juce::String text) { calls.push_back (text); };
        b.level = [this] (int r) { return level[(size_t) r]; };
        b.getVolume = [this] (int r) { return volume[(size_t) r]; };
        // Three decimals keep the expected texts short and hide tiny rounding: 0.5 is recorded as
        // 0.500.
        b.setVolume = [note] (int r, float v) { note ("setVolume " + juce::String (r) + " " + juce::String (v, 3)); };
        b.isMuted = [] (int) { return false; };
        b.isSoloed = [] (int) { return false; };
        b.setMuted = [note] (int r, bool on) { note ("setMuted " + juce::String (r) + " " + juce::String ((int) on)); };
        b.setSoloed = [note] (int r, bool on) { note ("setSoloed " + juce::String (r) + " " + juce::String ((int) on)); };
        b.name = [] (int r) { return r == 9 ? juce::String ("MASTER") : "ROW " + juce::String (r); };
        b.colour = [] (int) { return juce::Colour (0xff3fa0ff); };
        b.peakHold = [this] (int r) { return peak[(size_t) r]; };
        b.resetPeak = [note] (int r) { note ("resetPeak " + juce::String (r)); };
        b.isHeld = [] (int) { return false; };
        b.isOn = [] (int) { return true; };
        // Strip 0 is the selected one throughout, which the test of the outline relies on.
        b.isSelected = [] (int r) { return r == 0; };
        b.getPan = [this] (int r) { return pan[(size_t) r]; };
        b.setPan = [note] (int r, float v) { note ("setPan " + juce::String (r) + " " + juce::String (v, 3)); };
        b.action = [note] (int r, int code) { note ("action " + juce::String (r) + " " + juce::String (code)); };
        b.select = [note] (int r) { note ("select " + juce::String (r)); };
        b.dragAudio = [note] (int r) { note ("dragAudio " + juce::String (r)); };
        b.copyAudio = [note] (int r) { note ("copyAudio " + juce::String (r)); };
        return b;
    }
};

// Members are built from top to bottom and destroyed in reverse: the window goes before the mixer
// it shows, and the mixer before the rows its bridge points to.
struct MixerRig
{
    SharedLookHolder look;
    FakeRows rows;
    QuorvelMixer mixer { rows.bridge() };
    TestWindow window { mixer, 1508, 506 };
};

// The click count of 2 marks the double click. The event is passed to mouseDown directly, so no
// first click adds calls of its own.
juce::MouseEvent doubleClickAt (QuorvelMixer& mixer, juce::Point<float> at)
{
    const auto now = juce::Time::getCurrentTime();
    return { juce::Desktop::getInstance().getMainMouseSource(), at, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier),
             1.0f, 0.0f, 0.0f, 0.0f, 0.0f, &mixer, &mixer, now, at, now, 2, false };
}
} // namespace

TEST (Mixer, GeometryAtTheDesignSize)
{
    MixerRig rig;
    ASSERT_TRUE (rig.window.isReady());
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ (rig.mixer.faderArea (i), juce::Rectangle<int> (46 + 146 * i, 168, 50, 223)) << i;
    // Strip 0 starts at x 30, so a tenth strip at the usual spacing would start at 30 + 9 x 146 =
    // 1344. MASTER lies 24 px further right.
    EXPECT_EQ (rig.mixer.stripBounds (9).getX(), 1368) << "MASTER stands apart";
    EXPECT_EQ (rig.mixer.rowTop (0, 0), juce::Rectangle<int> (30, 46, 134, 27));
}

TEST (Mixer, PressesCallTheBridge)
{
    struct Case
    {
        const char* what;
        juce::Point<float> at;
        juce::ModifierKeys mods;
        const char* expected; // empty: nothing
    };
    const juce::ModifierKeys left (juce::ModifierKeys::leftButtonModifier), right (juce::ModifierKeys::rightButtonModifier);
    // A fader spans y 168 to 391, and a press sets (391 - y) / 223: y 279.5 gives 111.5 / 223 =
    // 0.5. Strip 2's fader starts at x 338, so the press at 325 lands 13 px to its left and must
    // still count. Pan reads 0 at the strip's middle, x 97.
    const Case cases[] = {
        { "fader top", { 71.0f, 168.0f }, left, "setVolume 0 1.000" },
        { "fader of strip 2, widened zone", { 46.0f + 292.0f - 13.0f, 391.0f }, left, "setVolume 2 0.000" },
        { "MASTER fader", { 1368.0f + 16.0f + 25.0f, 168.0f + 111.5f }, left, "setVolume 9 0.500" },
        { "pan left end", { 38.0f, 140.0f }, left, "setPan 0 -1.000" },
        { "pan centre", { 97.0f, 140.0f }, left, "setPan 0 0.000" },
        { "M", { 52.0f, 86.0f }, left, "setMuted 0 1" },
        { "S", { 96.0f, 86.0f }, left, "setSoloed 0 1" },
        { "HOLD", { 140.0f, 86.0f }, left, "action 0 0" },
        { "GENERATE", { 60.0f, 113.0f }, left, "action 0 1" },
        { "ON/OFF", { 130.0f, 113.0f }, left, "action 0 2" },
        { "FLIP of strip 1", { 176.0f + 110.0f, 419.0f }, left, "action 1 6" },
        { "MIDI", { 60.0f, 445.0f }, left, "action 0 3" },
        { "name", { 97.0f, 58.0f }, left, "select 0" },
        { "peak readout", { 140.0f, 472.0f }, left, "resetPeak 0" },
        { "MASTER peak", { 1368.0f + 110.0f, 472.0f }, left, "resetPeak 9" },
        { "header", { 700.0f, 20.0f }, left, "resetPeak -1" },
        { "right-click on a fader", { 71.0f, 200.0f }, right, "" },
        { "right-click on the header", { 700.0f, 20.0f }, right, "" },
        { "between strips", { 167.0f, 300.0f }, left, "" },
    };
    for (const auto& c : cases)
    {
        // A new rig for each case, so that no call, mute or drag is left over from the one before.
        MixerRig rig;
        ASSERT_TRUE (rig.window.isReady());
        rig.window.click (c.at, c.mods);
        const juce::String expected (c.expected);
        if (expected.isEmpty())
            EXPECT_TRUE (rig.rows.calls.empty()) << c.what << ": " << rig.rows.calls.front();
        else
            EXPECT_EQ (rig.rows.calls, std::vector<juce::String> { expected }) << c.what;
        // The click includes the release, after which no fader may still be held.
        EXPECT_EQ (rig.mixer.faderRow, -1) << c.what;
    }

    MixerRig rig;
    ASSERT_TRUE (rig.window.isReady());
    // The double clicks give fixed values whatever the position: a single press at y 300 would
    // have set 91 / 223 = 0.408, and x 60 lies left of the pan's centre.
    rig.mixer.mouseDown (doubleClickAt (rig.mixer, { 71.0f, 300.0f }));
    rig.mixer.mouseDown (doubleClickAt (rig.mixer, { 60.0f, 140.0f }));
    EXPECT_EQ (rig.rows.calls, (std::vector<juce::String> { "setVolume 0 0.750", "setPan 0 0.000" }));
}

TEST (Mixer, DragButtonCopiesOnReleaseOrDragsOutAfterSevenPixels)
{
    // The two sides of the threshold: 6 px still counts as a click and copies on release, 7 px
    // starts the drag.
    for (const float moved : { 6.0f, 7.0f })
    {
        MixerRig rig;
        ASSERT_TRUE (rig.window.isReady());
        const juce::Point<float> drag (130.0f, 445.0f);
        rig.window.press (drag);
        EXPECT_EQ (rig.mixer.dragRow, 0);
        rig.window.dragTo (drag.translated (moved, 0.0f));
        // A second move beyond the threshold with a single call expected: the drag out starts
        // once, and the release after it does not copy as well.
        rig.window.dragTo (drag.translated (moved, 0.0f));
        rig.window.release (drag.translated (moved, 0.0f));
        EXPECT_EQ (rig.rows.calls, std::vector<juce::String> { moved < 7.0f ? "copyAudio 0" : "dragAudio 0" }) << moved;
    }

    // A fader drag follows the mouse.
    MixerRig rig;
    ASSERT_TRUE (rig.window.isReady());
    rig.window.press ({ 71.0f, 391.0f });
    rig.window.dragTo ({ 71.0f, 279.5f });
    rig.window.release ({ 71.0f, 279.5f });
    // The press at the bottom already sets 0 and the move to the middle 0.5. The release adds no
    // third call.
    EXPECT_EQ (rig.rows.calls, (std::vector<juce::String> { "setVolume 0 0.000", "setVolume 0 0.500" }));
}

TEST (Mixer, MetersRiseFromZeroOnEveryShowAndPaintTheirLevelAndPeak)
{
    MixerRig rig;
    ASSERT_TRUE (rig.window.isReady());
    auto& mixer = rig.mixer;
    rig.rows.level[0] = 0.5f;
    rig.rows.level[1] = std::numeric_limits<float>::quiet_NaN();
    rig.rows.peak[0] = 1.12f;
    rig.rows.volume[0] = 0.75f;
    // The mixer is already showing, so it is hidden first: the meters are zeroed on becoming
    // visible.
    mixer.setVisible (false);
    mixer.setVisible (true);
    EXPECT_EQ (mixer.levels[0], 0.0f) << "zeroed on show";
    EXPECT_TRUE (mixer.isTimerRunning());
    // Called by hand so that exactly one step runs and the test does not depend on real time.
    mixer.timerCallback();
    // The meter spans 60 dB: a level of 0.5 is -6.02 dB, which gives 53.98 / 60 = 0.8997. The bar
    // gets there in a single tick, as only its fall is gradual.
    EXPECT_NEAR (mixer.levels[0], (60.0f + 20.0f * std::log10 (0.5f)) / 60.0f, 1.0e-5f);
    EXPECT_EQ (mixer.levels[1], 0.0f) << "not a number reads as silence";

    // Level 0.5: bar top at 391 - 0.8997 x 223 = 190.4; the gradient's colour at 300.
    const auto image = render (mixer);
    // Two pixels above the bar's top the background must show, and two pixels below it the bar.
    // Together they pin the height to a few pixels.
    EXPECT_TRUE (pixelNear (image, 135, 188, juce::Colour (0xff05030a), 2));
    EXPECT_GT (image.getPixelAt (135, 192).getRed(), 200);
    EXPECT_TRUE (pixelNear (image, 135, 300, juce::Colour (159, 217, 90), 4));
    EXPECT_TRUE (pixelNear (image, 135 + 146, 300, juce::Colour (0xff05030a), 2)) << "strip 1's meter stays empty";

    // Peak 1.12 (+1.0 dB): the readout box is red.
    EXPECT_TRUE (pixelNear (image, 102, 463, juce::Colour (0xffe0301f), 3));

    // The hold line falls 0.00625 a tick, the bar 0.0225.
    rig.rows.level[0] = 0.0f;
    mixer.timerCallback();
    EXPECT_NEAR (mixer.levels[0], (60.0f + 20.0f * std::log10 (0.5f)) / 60.0f - 0.0225f, 1.0e-5f);
    EXPECT_NEAR (mixer.holds[0], (60.0f + 20.0f * std::log10 (0.5f)) / 60.0f - 0.00625f, 1.0e-5f);
    mixer.setVisible (false);
    EXPECT_FALSE (mixer.isTimerRunning());
    // Hiding clears the hold line too, so the next show does not begin with an old peak.
    EXPECT_EQ (mixer.holds[0], 0.0f);
}

TEST (Mixer, TheSelectedStripsVolumeReadoutKeepsClearOfItsOutline)
{
    // Strip 0 is selected, strip 1 is not; both read -18.0 dB.
    MixerRig rig;
    ASSERT_TRUE (rig.window.isReady());
    auto& mixer = rig.mixer;
    // The rows hold knob positions, so the gain for -18 dB, about 0.126, is converted first. Equal
    // volumes make both strips print the same text, which allows the comparison pixel by pixel.
    rig.rows.volume[0] = rig.rows.volume[1] = gainToKnobPosition (juce::Decibels::decibelsToGain (-18.0f));
    const auto image = render (mixer);

    // The volume readout is the left part of the bottom row. Subtracting the halved width gives it
    // the odd pixel: a width of 67 would leave 34.
    const auto readout = [&mixer] (int strip)
    {
        const auto r = mixer.rowBottom (strip, 0);
        return r.withWidth (r.getWidth() - r.getWidth() / 2);
    };
    // The distance between the strips is taken from the mixer itself, so the comparison below
    // needs no layout number of its own.
    const int pitch = readout (1).getX() - readout (0).getX();
    // Rows above the strip's rounded bottom corners, through the middle of the text.
    const int top = readout (0).getY() + 4, bottom = readout (0).getY() + 17;
    int textPixels = 0, differing = 0;
    for (int y = top; y < bottom; ++y)
    {
        // The outline covers the strip's first two pixels and a little of the third:
        // the readout of the strip that is not selected leaves them to the body.
        EXPECT_TRUE (pixelNear (image, readout (1).getX() + 2, y, juce::Colour (0xff1c1230), 0)) << y;
        // Inside the outline the selected readout shows exactly the other one, minus sign and all.
        for (int x = readout (0).getX() + 3; x < readout (0).getRight(); ++x)
        {
            // Compares a pixel with the one at the same place in the next strip. A text shifted or
            // cut off at the outline would show up as differing pixels.
            differing += image.getPixelAt (x, y) != image.getPixelAt (x + pitch, y) ? 1 : 0;
            textPixels += image.getPixelAt (x + pitch, y).getBrightness() > 0.5f ? 1 : 0;
        }
    }
    EXPECT_EQ (differing, 0);
    // Two empty readouts would also be equal, so enough bright pixels must be found in the strip
    // that serves as the reference.
    EXPECT_GT (textPixels, 20) << "the readout is drawn";
    EXPECT_TRUE (mixer.painted.all().at ("row0.volume").whole);
}
