#pragma once

// The mixer view: ten vertical strips over the rows area, one per screen row
// (in screen order) and MASTER. It owns no mixing state: everything it shows
// and changes goes through its Bridge, which the editor fills with its row
// controls and the processor, so a change made here lands exactly where the
// same change on the row lands. The mixer lays out its strips, hit-tests the
// mouse, animates its meters and paints.
//
// Geometry is recomputed from the current size on every call (nothing is
// cached); strip 0..8 is a screen row, strip 9 MASTER.
//
// Threads: message thread only. The meter timer (40 Hz) runs only while the
// mixer is visible; the bridge's getters read processor atomics without a lock.
// Each tick repaints the meters that moved and the strips whose other values
// changed, not the whole mixer.

#include "editor/widgets/CaptionFit.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>

class QuorvelMixer : public juce::Component, public juce::Timer
{
public:
    static constexpr int stripCount = 10, masterStrip = 9;
    static constexpr int meterHz = 40;

    /** Button codes of `Bridge::action`. */
    enum MixerAction : int { holdAction = 0, generateAction, onOffAction, midiAction, undoAction, redoAction, flipAction };

    /** The callbacks through which the mixer drives the rows; `row` is a strip index. */
    struct Bridge
    {
        std::function<float (int)> level;
        std::function<float (int)> getVolume;
        std::function<void (int, float)> setVolume;
        std::function<bool (int)> isMuted;
        std::function<bool (int)> isSoloed;
        std::function<void (int, bool)> setMuted;
        std::function<void (int, bool)> setSoloed;
        std::function<juce::String (int)> name;
        std::function<juce::Colour (int)> colour;
        std::function<float (int)> peakHold;
        std::function<void (int)> resetPeak;
        std::function<bool (int)> isHeld;
        std::function<bool (int)> isOn;
        std::function<bool (int)> isSelected;
        std::function<float (int)> getPan;
        std::function<void (int, float)> setPan;
        std::function<void (int, int)> action;
        std::function<void (int)> select;
        std::function<void (int)> dragAudio;
        std::function<void (int)> copyAudio;
    };

    explicit QuorvelMixer (Bridge bridge);
    ~QuorvelMixer() override;

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void visibilityChanged() override;
    void paint (juce::Graphics& g) override;
    void timerCallback() override;

    // Geometry, in mixer pixels.
    juce::Rectangle<int> stripBounds (int strip) const noexcept;
    juce::Rectangle<int> rowTop (int strip, int k) const noexcept;
    juce::Rectangle<int> rowBottom (int strip, int k) const noexcept;
    juce::Rectangle<int> faderArea (int strip) const noexcept;
    juce::Rectangle<int> meterArea (int strip) const noexcept;
    juce::Rectangle<int> panTrack (int strip) const noexcept;
    /** Button j of a row rectangle split in `parts` (2 or 3), inset as drawn. */
    static juce::Rectangle<int> button (juce::Rectangle<int> row, int parts, int j) noexcept;
    int headerHeight() const noexcept;

    void movePan (int strip, const juce::MouseEvent& e);
    /** Ends a fader or pan drag (the rows were reordered under it). */
    void endDrags() noexcept;

    Bridge bridge;
    std::array<float, stripCount> levels {};
    std::array<float, stripCount> holds {};
    int faderRow = -1;
    int panRow = -1;
    int dragRow = -1;
    juce::Point<int> dragStart;

    // What the last paint drew: every button, readout, fader and pan slider of
    // every strip under "row<N>." or "master.", and the header.
    QuorvelCaption::Painted painted;

private:
    /** What a strip shows besides its meter, as the timer last read it through
        the bridge; the rows change it without telling the mixer. */
    struct StripFacts
    {
        float volume = 0.0f, pan = 0.0f, peak = 0.0f;
        bool muted = false, soloed = false, held = false, on = false, selected = false;
        juce::String name;
        juce::uint32 colour = 0;

        bool operator== (const StripFacts& o) const noexcept
        {
            return volume == o.volume && pan == o.pan && peak == o.peak && muted == o.muted && soloed == o.soloed
                   && held == o.held && on == o.on && selected == o.selected && name == o.name && colour == o.colour;
        }
    };
    StripFacts factsOf (int strip) const;
    std::array<StripFacts, stripCount> shownFacts {};

    struct Layout;
    Layout layout() const noexcept;
    void moveFader (int strip, float y);
    void paintStrip (juce::Graphics& g, int strip);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QuorvelMixer)
};
