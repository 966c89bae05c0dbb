/*
 * Fills the row labels, tune boxes, title and waveform views from the state of the lane each row
 * shows. Rows are screen positions and lanes are engine slots, so calls to the processor go
 * through uiToEngineLane() or rowOrder. rowViews holds the last good view per row and activeView
 * the one for the selected row; the title and fade knobs are built from activeView, so it has to
 * be set before them. applyRowOrder() ties the parts together: it moves the cached views,
 * refreshes names and tuning, and then reselects the current row.
 */
#include "editor/PluginEditor.h"

// Copy processor state into the rows, the tune section and the panels. None of
// them changes the processor; all run on the message thread. Views are fetched
// with the try-read: when the lane lock is busy the view shown last stays, so a
// commit on another thread never blanks a strip or zeroes the fade knobs.

namespace
{
// Indexed by row, not lane: after a reorder the colour stays with the screen position.
const std::array<juce::uint32, 9> rowColours { { 0xFFFF69B4, 0xFF00FFFF, 0xFFFFFF00, 0xFFFF4500, 0xFF9370DB,
                                                  0xFF00FF00, 0xFF00BFFF, 0xFFFFA500, 0xFFFF69B4 } };
} // namespace

void QuorvelAudioProcessorEditor::refreshSampleNames()
{
    for (int r = 0; r < rowCount; ++r)
    {
        const int lane = uiToEngineLane (r);
        auto& c = row (r);
        auto name = processorRef.getLoadedSampleName (lane);
        c.sampleLabel.setText (name.isEmpty() ? juce::String ("NO SAMPLE LOADED") : name, juce::dontSendNotification);
        const int code = processorRef.getChannelMenuCode (lane);
        // A code outside the table leaves the previous category name in place.
        if (code >= 0 && code <= 15)
            c.nameLabel.setText (categoryLabels[(size_t) code], juce::dontSendNotification);
        QuorvelAudioProcessor::SampleView view;
        // An empty view is accepted only if the cached one is empty too, so a momentary empty read
        // does not wipe a drawn waveform.
        if (processorRef.tryGetSampleView (lane, view) && (view.frames > 0 || rowViews[(size_t) r].frames == 0))
            rowViews[(size_t) r] = std::move (view);
    }
    QuorvelAudioProcessor::SampleView view;
    if (processorRef.tryGetSampleView (uiToEngineLane (selectedRow), view) && view.frames > 0)
        activeView = std::move (view);
    repaint();
}

// Box ids 1 to 9 stand for single rows and 10 for all rows together; with any other id the
// controls and the title stay as they are.
void QuorvelAudioProcessorEditor::refreshTuneControls()
{
    const int id = tuneChannelBox.getSelectedId();
    auto& p = processorRef;
    if (id == 10)
    {
        const int r0 = p.getChannelTune (uiToEngineLane (0));
        bool allSame = true, allLocked = true;
        for (int r = 0; r < rowCount; ++r)
        {
            allSame = allSame && p.getChannelTune (uiToEngineLane (r)) == r0;
            allLocked = allLocked && p.isChannelTuneLocked (uiToEngineLane (r));
        }
        // Ids are offset because 0 means no selection in a ComboBox. A tune of -12 selects id 1, 0
        // selects 13 and +12 selects 25. Rows with differing tunes clear the box instead of
        // showing one row's value for all.
        transposeBox.setSelectedId (allSame ? r0 + 13 : 0, juce::dontSendNotification);
        tuneLockToggle.setToggleState (allLocked, juce::dontSendNotification);

        const int root5 = p.getChannelTargetRoot (5);
        const bool minor5 = p.getChannelTargetMinor (5);
        bool consistent = true;
        // These are engine lanes, not rows, so the check is unaffected by row order. Without a
        // target root (negative) the minor flag has no meaning and is not compared.
        for (int lane : { 6, 7 })
            consistent = consistent && p.getChannelTargetRoot (lane) == root5
                      && (root5 < 0 || p.getChannelTargetMinor (lane) == minor5);
        targetKeyBox.setEnabled (true);
        keyModeBox.setEnabled (true);
        // A root of -1 selects id 1 and root 0 selects id 2; id 0 clears the box when the three
        // lanes disagree.
        targetKeyBox.setSelectedId (consistent ? root5 + 2 : 0, juce::dontSendNotification);
        if (consistent && root5 >= 0)
            keyModeBox.setSelectedId (minor5 ? 2 : 1, juce::dontSendNotification);
    }
    else if (id >= 1 && id <= 9)
    {
        const int lane = uiToEngineLane (id - 1);
        transposeBox.setSelectedId (p.getChannelTune (lane) + 13, juce::dontSendNotification);
        tuneLockToggle.setToggleState (p.isChannelTuneLocked (lane), juce::dontSendNotification);
        const int category = p.getChannelCategory (lane);
        const bool melodic = category == 5 || category == 6 || category == 7;
        targetKeyBox.setEnabled (melodic);
        keyModeBox.setEnabled (melodic);
        const int root = p.getChannelTargetRoot (lane);
        targetKeyBox.setSelectedId (root + 2, juce::dontSendNotification);
        // Without a target root the mode box keeps its last choice.
        if (root >= 0)
            keyModeBox.setSelectedId (p.getChannelTargetMinor (lane) ? 2 : 1, juce::dontSendNotification);
    }
    else
    {
        return;
    }
    refreshSamplerTitle();
}

void QuorvelAudioProcessorEditor::refreshSamplerTitle()
{
    if (selectedRow < 0 || selectedRow >= rowCount)
        return;
    const int lane = uiToEngineLane (selectedRow);
    // Clamped because the code indexes the label table directly; an out-of-range code shows the
    // first or last category here.
    auto title = juce::String (categoryLabels[(size_t) juce::jlimit (0, 15, processorRef.getChannelMenuCode (lane))])
               + "  |  " + activeView.name + "  |  LIVE SAMPLER";
    const auto key = processorRef.getChannelDetectedKeyText (lane);
    if (key.isNotEmpty())
    {
        title += "  |  KEY " + key;
        // The shift is added only with a target root and a recognised key, for example "  >  -2.0
        // st"; with "?" as the key there is no known starting point to shift from.
        if (processorRef.getChannelTargetRoot (lane) >= 0 && key != "?")
            title += "  >  " + juce::String (processorRef.getChannelKeyShift (lane), 1) + " st";
    }
    fadeLabel.setText (title, juce::dontSendNotification);
}

// Can also be called with the row already selected, as applyRowOrder() does: zoom and linked rows
// then stay, while the view, panels and knobs are read again.
void QuorvelAudioProcessorEditor::selectVisualChannel (int r)
{
    if (r < 0 || r >= rowCount)
        return;
    const bool changed = r != selectedRow;
    if (changed)
    {
        if (selectedRow >= 0 && selectedRow < rowCount)
        {
            // The outgoing row's zoom is stored before waveZoom and waveCentre are overwritten, so
            // returning to that row restores its position.
            rowZoom[(size_t) selectedRow] = waveZoom;
            rowCentre[(size_t) selectedRow] = waveCentre;
        }
        waveZoom = rowZoom[(size_t) r];
        waveCentre = rowCentre[(size_t) r];
        zoomSlider.setValue (waveZoom, juce::dontSendNotification);
        zoomLabel.setText ("ZOOM " + juce::String (waveZoom, 2) + "x", juce::dontSendNotification);
    }

    QuorvelAudioProcessor::SampleView leaving;
    // Has to happen while selectedRow still names the row being left, since it chooses both the
    // lane and the cache slot.
    if (processorRef.tryGetSampleView (uiToEngineLane (selectedRow), leaving) && leaving.frames > 0)
        rowViews[(size_t) selectedRow] = std::move (leaving);
    if (changed)
        linkedRows.fill (false);
    selectedRow = r;

    // A busy lane lock keeps the row's last good view: the fade knobs and the
    // header follow it instead of an empty one.
    const int lane = uiToEngineLane (r);
    activeView = viewOr (lane, rowViews[(size_t) r]);
    // Negative marks no selection; a range from the previous row would not fit this sample.
    selectionStart = selectionEnd = -1.0;
    waveEditButtons[2].setEnabled (true);
    waveEditButtons[3].setEnabled (true);
    if (activeView.frames > 0)
        rowViews[(size_t) r] = activeView;

    refreshSamplerTitle();
    eqPanel.refresh();
    transientPanel.refresh();
    pumpPanel.refresh();
    fxPanel.refresh();
    fxStrip.refresh();

    repeatButton.setButtonText (processorRef.getChannelRepeat (lane) ? "REPEAT ON" : "REPEAT OFF");
    cycleBox.setSelectedId (processorRef.getChannelCycle (lane), juce::dontSendNotification);
    fadeInKnob.setValue (activeView.fadeIn, juce::dontSendNotification);
    fadeOutKnob.setValue (activeView.fadeOut, juce::dontSendNotification);
    repaint();
}

void QuorvelAudioProcessorEditor::applyRowOrder()
{
    // The views move with their lanes first, so a lane whose view cannot be read
    // now keeps its last good one in its new row.
    const auto previousOrder = rowOrder;
    // A full copy is needed because rowViews is overwritten in place below. If lanes 0 and 1 swap,
    // row 0 finds lane 1 at old position 1 and takes that view, and row 1 must still find the one
    // row 0 has just replaced.
    const auto previousViews = rowViews;
    rowOrder = processorRef.getRowOrder();
    rowOrderSeen = processorRef.rowOrderCounter.load();
    if (mixer != nullptr && rowOrder != previousOrder)
        mixer->endDrags(); // a fader or pan drag belongs to the lane it started on
    for (int r = 0; r < rowCount; ++r)
    {
        const int lane = rowOrder[(size_t) r];
        const auto from = std::find (previousOrder.begin(), previousOrder.end(), lane);
        if (from != previousOrder.end())
            rowViews[(size_t) r] = previousViews[(size_t) (from - previousOrder.begin())];
    }

    for (int r = 0; r < rowCount; ++r)
    {
        const int lane = rowOrder[(size_t) r];
        auto& c = row (r);
        const bool on = processorRef.isChannelPlaybackEnabled (lane);
        const juce::Colour colour (rowColours[(size_t) r]);
        c.onOffButton.setButtonText (on ? "ON" : "OFF");
        c.onOffButton.setColour (juce::TextButton::buttonColourId, on ? colour : colour.darker (0.78f));
        c.seqButton.setButtonText (processorRef.isChannelSequencerEnabled (lane) ? "SEQ ON" : "SEQ OFF");
        // Trim history and links are stored by row, so after a reorder they would apply to a
        // different lane's sample.
        trimUndo[(size_t) r].clear();
        trimRedo[(size_t) r].clear();
        linkedRows[(size_t) r] = false;
        QuorvelAudioProcessor::SampleView view;
        // Unlike the other refreshes, a successful read is taken even when empty, so a lane
        // without a sample does not keep an old waveform in its new row.
        if (processorRef.tryGetSampleView (lane, view))
            rowViews[(size_t) r] = std::move (view);
    }
    styleModeButtons();
    refreshSampleNames();
    refreshTuneControls();
    // The selection stays at the same screen position, which may now show another lane. It runs
    // after the views are moved because it falls back on rowViews.
    selectVisualChannel (juce::jlimit (0, 8, selectedRow));
    repaint();
}

void QuorvelAudioProcessorEditor::styleModeButtons()
{
    for (int r = 0; r < rowCount; ++r)
    {
        auto& c = row (r);
        const bool loopLit = c.loopButton.getButtonText() == "LOOP";
        const bool seqLit = c.seqButton.getButtonText() == "SEQ ON";
        // Packs both states into one number from 4 to 7: loop lit alone gives 5, both lit give 7.
        // The offset of 4 means a zero entry in modeButtonStyle can never match, so such a row
        // gets styled.
        const int code = 4 + (loopLit ? 1 : 0) + 2 * (seqLit ? 1 : 0);
        // This runs on every poll tick, so unchanged rows leave here before any colour is set or
        // repaint requested.
        if (code == modeButtonStyle[(size_t) r])
            continue;
        modeButtonStyle[(size_t) r] = code;
        const juce::Colour colour (rowColours[(size_t) r]);
        const auto style = [&colour] (juce::TextButton& b, bool lit)
        {
            b.setColour (juce::TextButton::buttonColourId,
                         lit ? colour.withMultipliedBrightness (0.92f) : colour.darker (0.82f));
            b.setColour (juce::TextButton::textColourOffId, lit ? juce::Colours::black : colour.brighter (0.4f));
            b.repaint();
        };
        style (c.loopButton, loopLit);
        style (c.seqButton, seqLit);
    }
}
