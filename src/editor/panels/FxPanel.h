#pragma once

// The effect panel: one panel for the six effects of the selected lane
// (saturator, compressor, filter, delay, reverb, stereo). setEffect builds its
// knobs and choice boxes from the effect's parameter table; the compressor page
// adds the history graph and a gain-reduction bar, the stereo page its style
// buttons, BASS MONO and a correlation meter.
//
// The panel keeps no settings of its own. A control change sends the lane's
// record as read at that moment with only the changed row (or the switch)
// replaced, so values set elsewhere (host automation, another view) are never
// rewritten by the rounding of an unrelated knob. The editor's timer calls
// refresh, which re-reads the record unless a knob is held.
//
// Drags note their lane when they start: a row change under a held knob or a
// threshold drag sends nothing to the new lane. On the stereo page a knob drag
// is one host gesture on its parameter, opened at the drag's start and closed on
// its end, on setEffect, when the panel hides or when it is destroyed.
//
// Threads: message thread only. The meters are lock-free reads of the
// processor's atomics; the record calls take the lane lock inside the processor.

#include "editor/panels/CompGraph.h"
#include "editor/panels/PanelLooks.h"
#include "editor/widgets/CaptionFit.h"
#include "effects/ParameterTables.h"
#include "processor/PluginProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>

class QuorvelFxPanel : public juce::Component
{
public:
    static constexpr int slotCount = 8;
    static constexpr int styleGroup = 4711;

    QuorvelFxPanel (QuorvelAudioProcessor& processor, std::function<int()> currentChannel,
                    std::function<juce::String()> currentChannelName);
    ~QuorvelFxPanel() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void visibilityChanged() override;

    /** Shows effect 0..5 (-1 none); other values are ignored. */
    void setEffect (int effect);
    /** Re-reads the shown effect's record of the selected lane into the controls. */
    void refresh();
    /** Sends the lane's current record with `row` (0..7) taken from its control,
        or the switch when `row` is -1. */
    void push (int row);
    void layoutControls();

    /** The accent colour of an effect (below 0 the saturator's, above 5 the stereo's). */
    static juce::Colour accentOf (int effect) noexcept;
    /** The gain-reduction bar's text for a compressor reduction in dB (0 or below). */
    static juce::String reductionText (float reductionDb);
    /** True when row `row` of `effect` has a knob on this panel. */
    static bool hasKnob (int effect, int row) noexcept;

    std::function<void()> onClose;
    QuorvelAudioProcessor& processor;
    std::function<int()> currentChannel;
    std::function<juce::String()> currentChannelName;
    int effect = -1;
    int lastLane = -1;
    bool syncing = false;
    QuorvelFx::Params params {};
    juce::Colour accent { 0xffffd000 };

    QuorvelPowerButton powerButton { "ON" };
    juce::TextButton resetButton { "RESET" }, closeButton { "X" };
    std::array<juce::TextButton, 5> styleButtons { { juce::TextButton ("SMOOTH"), juce::TextButton ("LEAD"),
                                                     juce::TextButton ("DRUMS"), juce::TextButton ("BASS"),
                                                     juce::TextButton ("VOCAL") } };
    juce::TextButton bassMonoButton { "BASS MONO" };
    QuorvelCrispKnobLook knobLook;
    std::array<juce::Slider, slotCount> knobs;
    std::array<juce::ComboBox, slotCount> boxes;
    std::array<juce::Rectangle<int>, slotCount> captionAreas;
    juce::Rectangle<int> titleArea, contentArea, meterArea;
    QuorvelCompGraph compGraph;

    /** Lane of a knob drag under way, -1 none. */
    int knobDragLane = -1;
    /** The stereo host gesture this panel holds open, (-1, -1) none. */
    int gestureLane = -1, gestureSlot = -1;

    // The captions the last paint drew (titles, knob captions as "<NAME>.caption", readouts).
    QuorvelCaption::Painted painted;

private:
    QuorvelSkin::PanelBackdrop backdrop;
    bool anyKnobHeld() const;
    bool isSmall() const noexcept { return getHeight() < 200; }
    bool showsBox (int row) const noexcept;
    void endGesture();
    void paintStereoMeter (juce::Graphics& g, int lane);
    void paintReductionBar (juce::Graphics& g, int lane);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QuorvelFxPanel)
};
