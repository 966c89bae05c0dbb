#pragma once

// A top-level host whose window peer only records what is asked to be
// repainted, so a test reads the exact region a timer tick asks for. It paints
// nothing and never reaches the display; the components in it count as showing.
//
// Threads: the test's main thread, which is the message thread.

#include <juce_gui_basics/juce_gui_basics.h>

namespace lumbrant::test
{
class RecordingPeer : public juce::ComponentPeer
{
public:
    RecordingPeer (juce::Component& c, int flags) : juce::ComponentPeer (c, flags), bounds (c.getBounds()) {}

    /** The region asked for since the last call, then nothing. */
    juce::RectangleList<int> take()
    {
        auto taken = region;
        region.clear();
        return taken;
    }

    void* getNativeHandle() const override { return nullptr; }
    void setVisible (bool) override {}
    void setTitle (const juce::String&) override {}
    void setBounds (const juce::Rectangle<int>& b, bool) override
    {
        bounds = b;
        handleMovedOrResized();
    }
    juce::Rectangle<int> getBounds() const override { return bounds; }
    juce::Point<float> localToGlobal (juce::Point<float> p) override { return p + bounds.getPosition().toFloat(); }
    juce::Point<float> globalToLocal (juce::Point<float> p) override { return p - bounds.getPosition().toFloat(); }
    void setMinimised (bool) override {}
    bool isMinimised() const override { return false; }
    void setFullScreen (bool) override {}
    bool isFullScreen() const override { return false; }
    void setIcon (const juce::Image&) override {}
    bool contains (juce::Point<int> p, bool) const override { return bounds.withZeroOrigin().contains (p); }
    OptionalBorderSize getFrameSizeIfPresent() const override { return {}; }
    juce::BorderSize<int> getFrameSize() const override { return {}; }
    bool setAlwaysOnTop (bool) override { return true; }
    void toFront (bool) override {}
    void toBehind (ComponentPeer*) override {}
    bool isFocused() const override { return false; }
    void grabFocus() override {}
    void repaint (const juce::Rectangle<int>& area) override { region.add (area.getIntersection (bounds.withZeroOrigin())); }
    void performAnyPendingRepaintsNow() override {}
    void setAlpha (float) override {}
    juce::StringArray getAvailableRenderingEngines() override { return { "Software Renderer" }; }
    void textInputRequired (juce::Point<int>, juce::TextInputTarget&) override {}

private:
    juce::Rectangle<int> bounds;
    juce::RectangleList<int> region;
};

/** Holds one child (an editor, say) filling it, on a recording peer. */
class RecordingHost : public juce::Component
{
public:
    RecordingHost (juce::Component& child, int width, int height)
    {
        setBounds (0, 0, width, height);
        addAndMakeVisible (child);
        child.setBounds (getLocalBounds());
        addToDesktop (0);
        setVisible (true);
    }

    ~RecordingHost() override
    {
        removeAllChildren();
        removeFromDesktop();
    }

    RecordingPeer& peer() { return *static_cast<RecordingPeer*> (getPeer()); }

protected:
    juce::ComponentPeer* createNewPeer (int flags, void*) override { return new RecordingPeer (*this, flags); }
};
} // namespace lumbrant::test
