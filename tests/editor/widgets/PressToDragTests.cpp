// The press-to-drag rule of the hotspot, the animated button and the rows' DRAG
// button, driven through the window's peer as the display's events are.

#include "editor/widgets/AnimatedButton.h"
#include "editor/widgets/DragButton.h"
#include "editor/widgets/Hotspot.h"
#include "support/TestWindow.h"

#include <gtest/gtest.h>

using namespace lumbrant::test;

namespace
{
/** A button on a window with counters on its click, drag and copy callbacks. */
template <typename ButtonType>
struct Rig
{
    SharedLookHolder look;
    juce::Component host;
    std::unique_ptr<ButtonType> button;
    std::unique_ptr<TestWindow> window;
    int clicks = 0, drags = 0;

    explicit Rig (std::unique_ptr<ButtonType> made) : button (std::move (made))
    {
        host.addAndMakeVisible (*button);
        button->setBounds (10, 10, 120, 40);
        button->onClick = [this] { ++clicks; };
        button->onDrag = [this] { ++drags; };
        window = std::make_unique<TestWindow> (host, 300, 120);
    }

    /** Presses at the button's centre, moves by `offset`, then 40 px further
        when `thenFar`, and releases. */
    void gesture (juce::Point<float> offset, bool thenFar = false)
    {
        const juce::Point<float> start (70.0f, 30.0f);
        window->press (start);
        window->dragTo (start + offset);
        if (thenFar)
            window->dragTo (start + offset + juce::Point<float> (40.0f, 0.0f));
        window->release (start + offset);
    }
};

// (5.7, 5.7) is 8.06 px from the press; (6.4, 6.0) is 8.77 px, which rounds to 9.
const juce::Point<float> clickMove { 5.7f, 5.7f }, dragMove { 6.4f, 6.0f };

template <typename ButtonType>
void expectEightPixelRule (std::unique_ptr<ButtonType> button)
{
    Rig<ButtonType> rig (std::move (button));
    ASSERT_TRUE (rig.window->isReady());

    rig.gesture (clickMove);
    EXPECT_EQ (rig.clicks, 1);
    EXPECT_EQ (rig.drags, 0);

    rig.gesture (dragMove, true);
    EXPECT_EQ (rig.clicks, 1) << "a drag never also clicks";
    EXPECT_EQ (rig.drags, 1) << "onDrag runs once however far the press moves";
    EXPECT_FALSE (rig.button->dragged) << "the release ends the drag";
    EXPECT_FALSE (rig.button->isDown());

    // After an external drag X11 may never deliver the release, leaving the
    // flag set: the next press starts afresh.
    rig.button->dragged = true;
    rig.gesture (clickMove);
    EXPECT_EQ (rig.clicks, 2);
    EXPECT_EQ (rig.drags, 1);

    // Without onDrag the button is a plain button, long moves included.
    rig.button->onDrag = nullptr;
    rig.gesture ({ 20.0f, 0.0f });
    EXPECT_EQ (rig.clicks, 3);
}

template <typename ButtonType>
void expectDragMayDeleteTheButton (std::unique_ptr<ButtonType> button)
{
    Rig<ButtonType> rig (std::move (button));
    ASSERT_TRUE (rig.window->isReady());
    rig.button->onDrag = [&rig] { rig.button.reset(); };
    rig.gesture ({ 30.0f, 0.0f }, true);
    EXPECT_EQ (rig.button, nullptr);
    EXPECT_EQ (rig.clicks, 0);
}
} // namespace

TEST (PressToDrag, HotspotClicksUpToEightPixelsAndDragsFromNine)
{
    expectEightPixelRule (std::make_unique<QuorvelHotspot> ("GENERATE ALL"));
}

TEST (PressToDrag, AnimatedButtonClicksUpToEightPixelsAndDragsFromNine)
{
    expectEightPixelRule (std::make_unique<QuorvelAnimatedButton> ("MIDI"));
}

TEST (PressToDrag, AnOnDragThatDeletesItsButtonTouchesNothingAfterwards)
{
    expectDragMayDeleteTheButton (std::make_unique<QuorvelHotspot> ("DRAG TO EXPORT"));
    expectDragMayDeleteTheButton (std::make_unique<QuorvelAnimatedButton> ("MIDI"));
    expectDragMayDeleteTheButton (std::make_unique<QuorvelDragButton> ("DRAG"));
}

TEST (PressToDrag, DragButtonClicksAtSixPixelsAndDragsAtSeven)
{
    Rig<QuorvelDragButton> rig (std::make_unique<QuorvelDragButton> ("DRAG"));
    ASSERT_TRUE (rig.window->isReady());
    int copies = 0;
    rig.button->onCopy = [&copies] { ++copies; return true; };

    rig.gesture ({ 6.0f, 0.0f });
    EXPECT_EQ (copies, 1);
    EXPECT_TRUE (rig.button->copied);
    EXPECT_TRUE (rig.button->isTimerRunning());

    rig.gesture ({ 0.0f, 7.0f }, true);
    EXPECT_EQ (copies, 1);
    EXPECT_EQ (rig.drags, 1);
}

TEST (PressToDrag, DragButtonShowsCopiedOnlyWhenSomethingWasCopied)
{
    Rig<QuorvelDragButton> rig (std::make_unique<QuorvelDragButton> ("DRAG"));
    ASSERT_TRUE (rig.window->isReady());
    rig.button->onCopy = [] { return false; };
    rig.gesture ({});
    EXPECT_EQ (rig.clicks, 1);
    EXPECT_FALSE (rig.button->copied);
    EXPECT_FALSE (rig.button->isTimerRunning());

    rig.button->onCopy = nullptr;
    rig.gesture ({});
    EXPECT_FALSE (rig.button->copied);

    // The overlay is one-shot: its timer clears it.
    rig.button->onCopy = [] { return true; };
    rig.gesture ({});
    ASSERT_TRUE (rig.button->copied);
    rig.button->timerCallback();
    EXPECT_FALSE (rig.button->copied);
    EXPECT_FALSE (rig.button->isTimerRunning());
}
