/*
 * Shows a component in a real desktop window, drives it with made-up mouse and key input, and
 * compares the pictures it paints. The mouse calls all end in `send`, which passes one event to
 * the window's peer, so input takes the framework's own route to the component. `held` carries the
 * buttons and modifier keys from a press through its drags to the release, and `eventTime` moves
 * forward with each event.
 */
#include "support/TestWindow.h"

#include "common/EditorSnapshot.h"

#include <cstdlib>

namespace lumbrant::test
{
// Keeps a reference to the content, which must outlive this object because the destructor still
// uses it.
TestWindow::TestWindow (juce::Component& contentIn, int width, int height)
    : content (contentIn), eventTime (juce::Time::currentTimeMillis())
{
    content.setBounds (40, 40, width, height);
    ready = lumbrant::snapshot::showOnDesktop (content);
}

TestWindow::~TestWindow()
{
    // The modifier state is global to the process, so a button still held here would leak into the
    // next test.
    juce::ModifierKeys::currentModifiers = {};
    if (content.isOnDesktop())
        content.removeFromDesktop();
}

juce::ComponentPeer& TestWindow::peer() const
{
    // A peer exists only while the content is on the desktop, so input may be sent only then.
    return *content.getPeer();
}

void TestWindow::send (juce::Point<float> at, juce::ModifierKeys modifiers)
{
    // Far apart in time, so two presses never read as a double click.
    eventTime += 500;
    // Buttons ask whether the live pointer is over them, and events take their
    // modifier keys from the framework's current state, as with real input.
    juce::Desktop::setMousePosition (content.localPointToGlobal (at).roundToInt());
    juce::ModifierKeys::currentModifiers = modifiers;
    const auto inPeer = peer().globalToLocal (content.localPointToGlobal (at));
    peer().handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, inPeer, modifiers,
                             juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                             eventTime);
}

void TestWindow::press (juce::Point<float> at, juce::ModifierKeys buttons)
{
    // The first event has no button and moves the pointer into place; the second, at the same
    // point, adds the button and so reads as a press.
    held = buttons;
    send (at, held.withoutMouseButtons());
    send (at, held);
}

void TestWindow::dragTo (juce::Point<float> at)
{
    send (at, held);
}

void TestWindow::release (juce::Point<float> at)
{
    // Only the buttons are cleared: a Shift given to `press` stays in `held` until the next press.
    held = held.withoutMouseButtons();
    send (at, held);
}

void TestWindow::click (juce::Point<float> at, juce::ModifierKeys buttons)
{
    press (at, buttons);
    release (at);
}

void TestWindow::hover (juce::Point<float> at)
{
    send (at, held.withoutMouseButtons());
}

bool TestWindow::key (const juce::KeyPress& keyPress)
{
    return peer().handleKeyPress (keyPress);
}

::testing::AssertionResult pixelNear (const juce::Image& image, int x, int y, juce::Colour expected, int tolerance)
{
    // Checked first because a read outside the image yields transparent black, which could match
    // an expected transparent pixel.
    if (! image.isValid() || x < 0 || y < 0 || x >= image.getWidth() || y >= image.getHeight())
        return ::testing::AssertionFailure() << "(" << x << ", " << y << ") is outside the image";
    const auto actual = image.getPixelAt (x, y);
    // The tolerance is inclusive and applies to each channel, alpha too: with 4, 0x80 matches 0x84
    // but not 0x85.
    const auto off = [tolerance] (juce::uint8 a, juce::uint8 b) { return std::abs ((int) a - (int) b) > tolerance; };
    if (off (actual.getAlpha(), expected.getAlpha()) || off (actual.getRed(), expected.getRed())
        || off (actual.getGreen(), expected.getGreen()) || off (actual.getBlue(), expected.getBlue()))
        return ::testing::AssertionFailure() << "(" << x << ", " << y << ") is 0x" << actual.toDisplayString (true)
                                             << ", expected 0x" << expected.toDisplayString (true) << " within "
                                             << tolerance;
    return ::testing::AssertionSuccess();
}

bool sameImage (const juce::Image& a, const juce::Image& b)
{
    if (a.getBounds() != b.getBounds())
        return false;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt (x, y).getARGB() != b.getPixelAt (x, y).getARGB())
                return false;
    return true;
}

juce::Image render (juce::Component& component)
{
    // Starts cleared, so whatever the component leaves unpainted stays transparent.
    juce::Image image (juce::Image::ARGB, component.getWidth(), component.getHeight(), true);
    juce::Graphics g (image);
    component.paintEntireComponent (g, true);

    // For looking at the pictures a test probes: with LUMBRANT_SNAPSHOT_DIR set,
    // each one is also written there as <Suite>.<Test>-<n>.png.
    if (const char* folder = std::getenv ("LUMBRANT_SNAPSHOT_DIR"); folder != nullptr && *folder != 0)
    {
        static juce::String lastTest;
        static int count = 0;
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        const auto test = info != nullptr ? juce::String (info->test_suite_name()) + "." + info->name() : juce::String ("render");
        // Numbering restarts at 1 when the test name changes, so a test's second render ends in
        // -2.
        count = test == lastTest ? count + 1 : 1;
        lastTest = test;
        const juce::File dir (juce::String::fromUTF8 (folder));
        dir.createDirectory();
        lumbrant::snapshot::writePng (image, dir.getChildFile (test + "-" + juce::String (count) + ".png"));
    }
    return image;
}
} // namespace lumbrant::test
