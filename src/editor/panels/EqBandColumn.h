#pragma once

// One band tile of the equaliser panel: a type box that opens the band-type
// menu, an on square and the band number. The band-type entries (`EqBandChoice`)
// stand for a band type and, for the cuts, a steepness; their icons are drawn by
// `quorvelEqIconPath`, here and in the menu.
//
// Threads: message thread only.

#include "effects/EffectRecords.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace EqBandChoice
{
constexpr int count = 8;

/** The menu text of an entry: "Low cut 48 dB/oct" ... "High cut 48 dB/oct". */
juce::String text (int entry);

/** The band type an entry stands for. */
int type (int entry) noexcept;

/** The slope an entry sets (cuts only), or -1 when it keeps the band's own. */
int slope (int entry) noexcept;

/** A band's entry from its type and slope: a cut's slope 1 shows as its 12 dB entry. */
int of (const QuorvelEq::Band& band) noexcept;
} // namespace EqBandChoice

/** The open icon path of an entry in `r`. */
juce::Path quorvelEqIconPath (int entry, juce::Rectangle<float> r);

class QuorvelEqBandColumn : public juce::Component, public juce::SettableTooltipClient
{
public:
    explicit QuorvelEqBandColumn (int number);
    ~QuorvelEqBandColumn() override;

    /** The band-type menu: the eight entries with ids entry + 1, `ticked` ticked,
        each with its icon. */
    static juce::PopupMenu typeMenu (int ticked);

    /** What the asynchronous menu calls with its answer: `onPick` (id - 1) for an
        id above 0, nothing once this tile is gone. */
    std::function<void (int)> menuAnswer();

    /** The type box in local coordinates. */
    juce::Rectangle<float> typeBox() const;

    void paint (juce::Graphics& g) override;
    void mouseDown (const juce::MouseEvent& e) override;

    int bandNumber;
    int menuIndex = 3;
    bool on = true;
    bool selected = false;
    std::function<void()> onClick;
    std::function<void (int)> onPick;
    std::function<void (bool)> onToggle;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QuorvelEqBandColumn)
};
