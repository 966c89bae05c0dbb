#pragma once

// The six-row switch column of the selected lane's effects (saturator,
// compressor, filter, delay, reverb, stereo). The switches are painted in the
// editor's background; this transparent strip lies over them, covers the rows
// of effects that are off with the dimmed copy of the background, outlines the
// effect whose panel is open, and turns a click on a row's left part into
// switching that effect and a click on the rest into opening its panel.
// Geometry is a 200 x 230 design grid scaled to the strip's size.
//
// Threads: message thread only; the processor's record calls lock inside.

#include "processor/PluginProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <cstdint>
#include <functional>

class QuorvelFxStrip : public juce::Component
{
public:
    static constexpr std::array<int, 6> rowTop { { 2, 39, 75, 112, 149, 187 } };
    static constexpr std::array<int, 6> rowBottom { { 34, 71, 107, 144, 182, 220 } };

    explicit QuorvelFxStrip (QuorvelAudioProcessor& processor);
    ~QuorvelFxStrip() override;

    /** Re-reads the lane's on flags; repaints when they changed. */
    void refresh();
    /** Row 0..5 under a point in strip coordinates, or -1. */
    int rowAt (int x, int y) const noexcept;
    /** A row's rectangle in strip coordinates. */
    juce::Rectangle<int> rowBounds (int row) const noexcept;

    bool hitTest (int x, int y) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;

    std::function<void (int)> onToggle;
    std::function<void (int)> onOpen;
    /** The dimmed background and where it goes: `placement` takes its pixels into
        the strip's coordinates (a whole-pixel move in the device's pixels). */
    struct Backdrop
    {
        juce::Image image;
        juce::AffineTransform placement;
    };
    /** The backdrop for a paint in the given context. */
    std::function<Backdrop (juce::Graphics&)> backdrop;
    QuorvelAudioProcessor& processor;
    std::function<int()> channel;
    int selectedEffect = -1;
    std::uint32_t onBits = 0xffffffffu;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QuorvelFxStrip)
};
