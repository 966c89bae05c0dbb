/*
 * Connects the mixer to the editor: one method builds the table of callbacks that the strips call,
 * the other shows and hides the mixer. Getters read the row's own widgets, the editor's selection
 * or the processor at the moment of the call, so the bridge keeps no copy that could go stale.
 * Volume and pan are set through the knob with a notification, while mute and solo set the toggle
 * silently and then tell the processor directly. The lambdas refer to the editor and the
 * processor, so the bridge must not be called after either is gone.
 */
#include "editor/PluginEditor.h"
#include "processor/LaneAccess.h"

// The mixer's bridge to the rows: every callback lands where the same change
// made on the row lands (its knobs, toggles and buttons, the MASTER dial, the
// processor's meters). Strips 0..8 are screen rows mapped to lanes through the
// editor's row order at the moment they fire; 9 is MASTER. No binding indexes a
// row outside 0..8: getters answer neutral values, setters and actions do
// nothing.

namespace
{
bool isRow (int strip) noexcept
{
    // Tested before a strip is cast to size_t, because -1 would become a huge index.
    return strip >= 0 && strip < QuorvelAudioProcessorEditor::rowCount;
}
} // namespace

QuorvelMixer::Bridge QuorvelAudioProcessorEditor::makeMixerBridge()
{
    constexpr int master = QuorvelMixer::masterStrip;
    // Capturing &p binds to the processor itself and not to this local name, so the lambdas stay
    // valid after the function returns.
    auto& p = processorRef;
    QuorvelMixer::Bridge b;

    b.level = [this, &p] (int strip)
    {
        // MASTER shows the louder of its two sides: 0.2 left and 0.5 right give 0.5.
        if (strip == master)
            return std::max (p.masterRmsLeft.load(), p.masterRmsRight.load());
        return isRow (strip) ? p.laneLevels[(size_t) uiToEngineLane (strip)].load() : 0.0f;
    };
    b.getVolume = [this] (int strip)
    {
        if (strip == master)
            return (float) masterDial.getValue();
        return isRow (strip) ? (float) channels[(size_t) strip].volumeKnob.getValue() : 0.0f;
    };
    b.setVolume = [this] (int strip, float position)
    {
        // The synchronous notification runs the control's listeners before this returns, as a turn
        // of the dial or knob would.
        if (strip == master)
            masterDial.setValue (position, juce::sendNotificationSync);
        else if (isRow (strip))
            channels[(size_t) strip].volumeKnob.setValue (position, juce::sendNotificationSync);
    };
    b.isMuted = [this] (int strip) { return isRow (strip) && channels[(size_t) strip].muteToggle.getToggleState(); };
    b.isSoloed = [this] (int strip) { return isRow (strip) && channels[(size_t) strip].soloToggle.getToggleState(); };
    b.setMuted = [this, &p] (int strip, bool on)
    {
        if (! isRow (strip))
            return;
        channels[(size_t) strip].muteToggle.setToggleState (on, juce::dontSendNotification);
        p.setChannelMuted (uiToEngineLane (strip), on);
    };
    b.setSoloed = [this, &p] (int strip, bool on)
    {
        if (! isRow (strip))
            return;
        // A plain click makes the solo exclusive; Ctrl (Cmd) adds it. The mixer
        // ignores right-button presses, so Ctrl-click reaches here on Linux.
        if (on && ! juce::ModifierKeys::currentModifiers.isCommandDown())
            for (int j = 0; j < rowCount; ++j)
                if (j != strip && channels[(size_t) j].soloToggle.getToggleState())
                {
                    // With rows 2 and 5 soloed, a plain click on 3 clears both, toggle and
                    // processor alike, before 3 is set. Switching a solo off skips the loop.
                    channels[(size_t) j].soloToggle.setToggleState (false, juce::dontSendNotification);
                    p.setChannelSolo (uiToEngineLane (j), false);
                }
        channels[(size_t) strip].soloToggle.setToggleState (on, juce::dontSendNotification);
        p.setChannelSolo (uiToEngineLane (strip), on);
    };
    b.name = [this] (int strip)
    {
        if (strip >= master)
            return juce::String ("MASTER");
        // A negative strip reads row 0's label instead of indexing outside the array.
        return channels[(size_t) std::max (strip, 0)].nameLabel.getText();
    };
    b.colour = [] (int strip) { return juce::Colour (mixRgb[(size_t) juce::jlimit (0, 9, strip)]); };
    b.peakHold = [this, &p] (int strip)
    {
        if (strip == master)
            return p.masterPeakHold.load();
        return isRow (strip) ? p.lanePeaks[(size_t) uiToEngineLane (strip)].load() : 0.0f;
    };
    b.resetPeak = [this, &p] (int strip)
    {
        // MASTER has no lane, so 0 stands in and keeps it out of the next branch, where a negative
        // strip or lane clears every peak at once.
        const int lane = isRow (strip) ? uiToEngineLane (strip) : 0;
        if (strip < 0 || lane < 0)
        {
            for (auto& peak : p.lanePeaks)
                peak.store (0.0f);
            p.masterPeakHold.store (0.0f);
        }
        else if (strip == master)
            p.masterPeakHold.store (0.0f);
        else if (isRow (strip) && QuorvelLaneAccess::isLane (lane))
            p.lanePeaks[(size_t) lane].store (0.0f);
    };
    b.isHeld = [this] (int strip) { return isRow (strip) && channels[(size_t) strip].holdToggle.getToggleState(); };
    b.isOn = [this, &p] (int strip) { return isRow (strip) && p.isChannelPlaybackEnabled (uiToEngineLane (strip)); };
    b.isSelected = [this] (int strip) { return strip == selectedRow; };
    b.getPan = [this] (int strip) { return isRow (strip) ? (float) channels[(size_t) strip].panKnob.getValue() : 0.0f; };
    b.setPan = [this] (int strip, float pan)
    {
        if (isRow (strip))
            channels[(size_t) strip].panKnob.setValue (pan, juce::sendNotificationSync);
    };
    b.action = [this] (int strip, int code)
    {
        if (! isRow (strip) || code < 0 || code > 6)
            return;
        auto& c = channels[(size_t) strip];
        // The code is the index, so this order must follow MixerAction: 0 is hold, 5 is redo. The
        // range test above must grow with the list.
        juce::Button* const targets[] = { &c.holdToggle, &c.generateButton, &c.onOffButton, &c.midiButton,
                                          &rowUndoButtons[(size_t) strip], &rowRedoButtons[(size_t) strip],
                                          &rowFlipButtons[(size_t) strip] };
        // triggerClick posts the click as a message, so the button's handler runs after this
        // callback has returned.
        targets[code]->triggerClick();
    };
    b.select = [this] (int strip)
    {
        if (isRow (strip))
            selectVisualChannel (strip);
    };
    b.dragAudio = [this] (int strip)
    {
        if (isRow (strip))
            dragOutAudio (uiToEngineLane (strip));
    };
    b.copyAudio = [this] (int strip)
    {
        if (isRow (strip))
            copyAudioToClipboard (uiToEngineLane (strip));
    };
    return b;
}

void QuorvelAudioProcessorEditor::toggleMixer()
{
    if (mixer == nullptr)
        return;
    // Read first, because the steps below all work from the state before the toggle.
    const bool wasVisible = mixer->isVisible();
    placeOnCanvas (*mixer, mixerDesign());
    mixer->setVisible (! wasVisible);
    mixButton.setToggleState (! wasVisible, juce::dontSendNotification);
    if (! wasVisible)
        mixer->toFront (false);
    // toFront (false) leaves the keyboard focus alone; the editor asks for it here whether the
    // mixer was opened or closed.
    grabKeyboardFocus();
    repaint();
}
