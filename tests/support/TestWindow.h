#pragma once

// Drives real components on the (virtual) X display as a user would: the
// component under test is put on the desktop, mapped and focused before any
// event, and mouse and key events go through its window's peer, the path the
// display's own events take. Every mouse event also warps the X pointer there,
// because isMouseOver() (hover, and whether a release clicks) reads the live
// pointer, and sets the framework's current modifier keys, which events take
// their Shift and Ctrl from.
//
// Window tests share one display: their CTest entries hold the RESOURCE_LOCK
// "display" (cmake/Tests.cmake), so no other window takes the focus or the
// pointer while they run. No message loop runs between the events a test
// sends, so animation ticks can be counted one by one.
//
// Threads: the test's main thread, which is the message thread.

#include "editor/SharedLook.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

namespace lumbrant::test
{
/** Holds the editor's shared look, so text draws in the bundled fonts as it
    does inside an editor. */
using SharedLookHolder = juce::SharedResourcePointer<QuorvelSharedLook>;

class TestWindow
{
public:
    /** Puts `content` on the desktop at (40, 40) with the given size, mapped and
        focused; check isReady(). `content` must outlive the window. */
    TestWindow (juce::Component& content, int width, int height);
    ~TestWindow();

    bool isReady() const noexcept { return ready; }
    juce::ComponentPeer& peer() const;

    // Mouse events in `content`'s coordinates. `buttons` holds the pressed
    // button and any modifier keys; the release keeps the modifier keys.
    void press (juce::Point<float> at, juce::ModifierKeys buttons = juce::ModifierKeys::leftButtonModifier);
    void dragTo (juce::Point<float> at);
    void release (juce::Point<float> at);
    void click (juce::Point<float> at, juce::ModifierKeys buttons = juce::ModifierKeys::leftButtonModifier);

    /** Moves the pointer over `at`, with no button down. */
    void hover (juce::Point<float> at);

    /** Sends a key press to the focused component; true when it was used. */
    bool key (const juce::KeyPress& key);

private:
    void send (juce::Point<float> at, juce::ModifierKeys modifiers);

    juce::Component& content;
    juce::ModifierKeys held;
    juce::int64 eventTime;
    bool ready = false;
};

/** Compares the pixel at (x, y) with `expected`, each of the four channels
    (unpremultiplied) within `tolerance`. */
::testing::AssertionResult pixelNear (const juce::Image& image, int x, int y, juce::Colour expected, int tolerance = 3);

/** True when the two images have the same size and identical pixels. */
bool sameImage (const juce::Image& a, const juce::Image& b);

/** The component drawn alone into an ARGB image (transparent background); also
    written as a PNG into $LUMBRANT_SNAPSHOT_DIR when that is set. */
juce::Image render (juce::Component& component);
} // namespace lumbrant::test
