/*
 * Builds the editor's global and waveform controls and connects them to the processor. The
 * configure methods set up looks, ranges and items and install callbacks, and the work happens
 * later, when the user acts. A callback either writes a processor value directly or calls a
 * processor or editor method, and where an edit changes what is shown, it refreshes the names,
 * tuning or cached views afterwards. Box ids and knob positions are often shifted or scaled forms
 * of the processor's values, so each control's setup and its callback must agree on the
 * conversion.
 */
#include "editor/PluginEditor.h"
#include "editor/widgets/BufferedPicture.h"

// The global controls: generate, generate undo and redo, the pack scope, the
// export and groove pills, the mixer switch, the target key, MASTER, the zoom,
// the fade knobs and the waveform edit buttons, plus the few controls that exist
// but are never shown. Actions map the selected screen row to its lane when they
// run. Values the audio thread reads without a lock are written by exchange.

namespace
{
constexpr juce::uint32 comboBackground = 0xFF1E102C, comboOutline = 0xFF7846BE, comboText = 0xFFF0E8FF;
constexpr juce::uint32 editButtonColour = 0xFF101722, editButtonText = 0xFFB4FF43;

// Indexed by the processor's generateQuantize, so the order of the names fixes which mode a stored
// value is shown as.
const char* const syncNames[] = { "SYNC: 1/16", "SYNC: BEAT", "SYNC: BAR", "SYNC: NOW" };

void comboScheme (juce::ComboBox& box)
{
    box.setColour (juce::ComboBox::backgroundColourId, juce::Colour (comboBackground));
    box.setColour (juce::ComboBox::outlineColourId, juce::Colour (comboOutline));
    box.setColour (juce::ComboBox::textColourId, juce::Colour (comboText));
    box.setColour (juce::ComboBox::arrowColourId, juce::Colour (comboText));
}

void gridScheme (juce::ComboBox& box)
{
    box.setColour (juce::ComboBox::backgroundColourId, juce::Colour (0xFF0D111A));
    box.setColour (juce::ComboBox::textColourId, juce::Colours::white);
    box.setColour (juce::ComboBox::outlineColourId, juce::Colours::cyan.withAlpha (0.8f));
    box.setColour (juce::ComboBox::arrowColourId, juce::Colours::cyan);
}

void animated (QuorvelAnimatedButton& b, juce::uint32 accent, bool alwaysLit)
{
    b.accent = juce::Colour (accent);
    b.alwaysLit = alwaysLit;
    b.iconKind = 0;
    b.displayText = {};
}
} // namespace

void QuorvelAudioProcessorEditor::configureExportPills()
{
    for (auto* pill : { &exportAudioPill, &exportMidiPill, &dragExportPill })
        addAndMakeVisible (*pill);
    exportAudioPill.setButtonText ({});
    exportAudioPill.setColour (juce::TextButton::buttonColourId, juce::Colour (0xFFEC328F));
    exportAudioPill.setColour (juce::TextButton::textColourOffId, juce::Colours::black);
    exportAudioPill.setColour (juce::TextButton::buttonOnColourId, juce::Colours::yellow);
    exportAudioPill.setConnectedEdges (0);
    exportAudioPill.setTooltip ("Export full mix WAV or nine separate WAV stems");
    // The export actions of these pills pass -1 where a single channel would be named: they cover
    // all nine.
    exportAudioPill.onClick = [this] { showExportMenu (-1); };

    exportMidiPill.setButtonText ({});
    exportMidiPill.setTooltip ("Save nine separate MIDI files in a selected folder");
    exportMidiPill.onClick = [this] { chooseExportDestination (-1, true); };

    dragExportPill.setTooltip ("Drag to export all nine loops into your host. Click to copy to clipboard");
    dragExportPill.onDrag = [this] { dragOutAudio (-1); };
    dragExportPill.onClick = [this]
    {
        // The badge only after a real copy.
        if (copyAudioToClipboard (-1))
            dragExportPill.showFlash ("COPIED!");
    };
}

// Start values are set without notification, so filling a box or placing a dial does not run its
// callback and write back to the processor.
void QuorvelAudioProcessorEditor::configureTopBar()
{
    // Top hotspots.
    addAndMakeVisible (addPacksButton);
    addPacksButton.setButtonText ({});
    addPacksButton.setTooltip ("Add sample pack folders");
    saveLibraryButton.setButtonText ({});
    saveLibraryButton.setTooltip ("Save the registered library permanently");
    saveLibraryButton.onClick = [this]
    {
        processorRef.saveGlobalLibrary();
        statusLabel.setText ("LIBRARY SAVED", juce::dontSendNotification);
    };
    randomButton.setButtonText ({});
    randomButton.setTooltip ("Generate a new groove on unlocked channels");
    // Going through the other button also gives the mascot its kick, which sits in that button's
    // onClick and not in runGenerateAll(). triggerClick() delivers the click later, from the
    // message loop, so generation has not run when this returns.
    randomButton.onClick = [this] { generateAllButton.triggerClick(); };
    addAndMakeVisible (prevPackButton);
    addAndMakeVisible (nextPackButton);
    prevPackButton.setButtonText ({});
    nextPackButton.setButtonText ({});
    prevPackButton.setTooltip ("Previous sample library");
    nextPackButton.setTooltip ("Next sample library");
    prevPackButton.onClick = [this] { stepPackScope (-1); };
    nextPackButton.onClick = [this] { stepPackScope (+1); };

    addAndMakeVisible (transportLabel);
    transportLabel.setJustificationType (juce::Justification::centred);
    transportLabel.setColour (juce::Label::backgroundColourId, juce::Colours::black.withAlpha (0.9f));
    transportLabel.setColour (juce::Label::textColourId, juce::Colour (0xFF00FFFF));
    transportLabel.setFont (juce::Font (11.0f));
    transportLabel.setTooltip ("Press Play/Stop in your host; LUMBRANT follows it.");

    addAndMakeVisible (generateAllButton);
    generateAllButton.setButtonText ({});
    generateAllButton.setTooltip ("Generate new samples and patterns on all unlocked channels.");

    addAndMakeVisible (editStepsButton);
    editStepsButton.setColour (juce::TextButton::buttonColourId, juce::Colour (0xFF142C39));
    editStepsButton.setColour (juce::TextButton::textColourOffId, juce::Colours::yellow);
    animated (editStepsButton, 0xFFFFD000, true);
    editStepsButton.onClick = [this] { openStepEditor(); };

    addAndMakeVisible (syncButton);
    animated (syncButton, 0xFF00FFFF, false);
    syncButton.setTooltip ("GENERATE sync: the new groove enters NOW (immediately, still locked to the host grid), "
                           "on the next 1/16, the next BEAT or the next BAR (all channels together). Click to change.");
    updateSyncButton();
    syncButton.onClick = [this]
    {
        // The stored value is limited before the step, so one out of range still leads to a valid
        // mode: 3 gives (3 + 1) % 4 = 0, from NOW back to 1/16, and -5 counts as 0 and gives 1.
        const int next = (juce::jlimit (0, 3, processorRef.generateQuantize.load()) + 1) % 4;
        processorRef.generateQuantize.exchange (next);
        updateSyncButton();
    };

    addAndMakeVisible (packScopeBox);
    comboScheme (packScopeBox);
    packScopeBox.setTooltip ("Choose one or several sample packs, or use the whole library. Right-click a pack to "
                             "DELETE it.");
    packScopeBox.onClick = [this] { showPackPicker(); };
    packScopeBox.onContextClick = [this] { showScopeContextMenu(); };
    refreshLibrary();

    addAndMakeVisible (eqPanel);
    addAndMakeVisible (pumpPanel);
    // Added but left hidden, unlike the panels around it.
    addChildComponent (fxPanel);
    fxStrip.backdrop = [this] (juce::Graphics& g) { return dimmedBackdrop (g); };
    configureEffectStrip();
    addAndMakeVisible (fxStrip);
    addAndMakeVisible (transientPanel);

    // Key and mode.
    addAndMakeVisible (keyModeBox);
    keyModeBox.addItem ("MAJOR", 1);
    keyModeBox.addItem ("MINOR", 2);
    keyModeBox.setSelectedId (1, juce::dontSendNotification);
    comboScheme (keyModeBox);
    // Keeps the box in front of ordinary siblings that are added to the editor after it.
    keyModeBox.setAlwaysOnTop (true);
    keyModeBox.setTooltip ("Target mode. The key of each loaded sample is detected automatically.");
    addAndMakeVisible (targetKeyBox);
    targetKeyBox.addItem ("KEY OFF", 1);
    const char* const keys[] = { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" };
    // A ComboBox reserves id 0 for "nothing selected", so KEY OFF has id 1 and key k has k + 2.
    // Taking 2 off again in onKey gives -1 for off, 0 for C and 11 for B.
    for (int k = 0; k < 12; ++k)
        targetKeyBox.addItem (keys[k], k + 2);
    targetKeyBox.setSelectedId (1, juce::dontSendNotification);
    comboScheme (targetKeyBox);
    targetKeyBox.setAlwaysOnTop (true);
    targetKeyBox.setTooltip ("Target key for the melodic lanes (bass, synth, vocal). The source key is detected "
                             "automatically; one-shots are repitched, loops are pitch-shifted without changing tempo "
                             "or length.");
    // Both boxes share this handler, so a change in either one sends the complete pair of key and
    // mode.
    const auto onKey = [this]
    {
        processorRef.setGlobalTargetKey (targetKeyBox.getSelectedId() - 2, keyModeBox.getSelectedId() == 2);
        refreshTuneControls();
    };
    keyModeBox.onChange = onKey;
    targetKeyBox.onChange = onKey;

    // The tune section: never shown; the channel box stays on ALL CHANNELS.
    for (int r = 0; r < rowCount; ++r)
        tuneChannelBox.addItem (row (r).nameLabel.getText().isNotEmpty() ? row (r).nameLabel.getText()
                                                                           : juce::String (r + 1),
                                r + 1);
    // The rows use ids 1 to 9, which makes 10 the first free one.
    tuneChannelBox.addItem ("ALL CHANNELS", 10);
    tuneChannelBox.setSelectedId (10, juce::dontSendNotification);
    // Adding 13 keeps the ids above zero: -12 semitones is id 1, 0 is id 13 and +12 is id 25.
    for (int st = -12; st <= 12; ++st)
        transposeBox.addItem ((st > 0 ? "+" : "") + juce::String (st) + " st", st + 13);
    tuneLockToggle.setButtonText ("TUNE LOCK");

    addChildComponent (statusLabel);

    addAndMakeVisible (styleBox);
    styleBox.addItem ("TECH HOUSE", 1);
    styleBox.addItem ("DRIVING TECH", 2);
    styleBox.addItem ("HOUSE", 3);
    // An item's id is the processor's style value plus one, so style 0 selects TECH HOUSE.
    styleBox.setSelectedId (processorRef.grooveStyle.load() + 1, juce::dontSendNotification);
    styleBox.setTooltip ("House / Tech House rhythmic patterns");
    // With nothing selected the id is 0, which would give style -1; the limit turns that into 0.
    styleBox.onChange = [this]
    { processorRef.grooveStyle.exchange (juce::jlimit (0, 3, styleBox.getSelectedId() - 1)); };

    addAndMakeVisible (zoomSlider);
    zoomSlider.setSliderStyle (juce::Slider::LinearHorizontal);
    zoomSlider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    zoomSlider.setRange (1.0, 8.0, 0.01);
    zoomSlider.setValue (1.0, juce::dontSendNotification);
    // The slider does not own the look, so zoomLook has to stay alive for as long as the slider
    // uses it.
    zoomSlider.setLookAndFeel (&zoomLook);
    zoomSlider.setColour (juce::Slider::trackColourId, juce::Colour (0xFFB4FF43));
    zoomSlider.setTooltip ("Waveform display zoom (1x to 8x). Does not change sample audio.");
    zoomSlider.onValueChange = [this]
    {
        const double old = waveZoom;
        waveZoom = zoomSlider.getValue();
        // The view needs a centre only when it leaves 1x: the play position if there is one,
        // limited to 1, otherwise the middle. Going from 1x to 2x with the play position at 0.25
        // centres there; going on from 2x to 3x keeps that centre. The 0.001 margin absorbs
        // rounding in the slider's value.
        if (old <= 1.001 && waveZoom > 1.001)
            waveCentre = activeView.playPos >= 0.0 ? std::min (activeView.playPos, 1.0) : 0.5;
        if (selectedRow >= 0 && selectedRow < rowCount)
        {
            // Zoom and centre are recorded for the selected row as well; the check above keeps an
            // invalid row from indexing outside the arrays.
            rowZoom[(size_t) selectedRow] = waveZoom;
            rowCentre[(size_t) selectedRow] = waveCentre;
        }
        zoomLabel.setText ("ZOOM " + juce::String (waveZoom, 2) + "x", juce::dontSendNotification);
        repaint();
    };
    addAndMakeVisible (zoomLabel);
    zoomLabel.setText ("ZOOM 1.00x", juce::dontSendNotification);
    zoomLabel.setFont (juce::Font (13.0f, juce::Font::bold));
    zoomLabel.setColour (juce::Label::textColourId, juce::Colour (0xFFF0E8FF));
    zoomLabel.setColour (juce::Label::backgroundColourId, juce::Colour (0xFF170D24));
    zoomLabel.setJustificationType (juce::Justification::centredLeft);

    addAndMakeVisible (repeatButton);
    repeatButton.setColour (juce::TextButton::buttonColourId, juce::Colour (0xFF122936));
    repeatButton.setColour (juce::TextButton::buttonOnColourId, juce::Colour (0xFFB4FF43));
    repeatButton.setColour (juce::TextButton::textColourOffId, juce::Colours::white);
    repeatButton.accent = juce::Colour (0xFFFF4500);
    repeatButton.onClick = [this]
    {
        const int lane = uiToEngineLane (selectedRow);
        processorRef.setChannelRepeat (lane, ! processorRef.getChannelRepeat (lane));
        // The text is read back from the processor after the switch, so it shows the state that
        // really holds.
        repeatButton.setButtonText (processorRef.getChannelRepeat (lane) ? "REPEAT ON" : "REPEAT OFF");
        repaint();
    };

    addAndMakeVisible (cycleBox);
    // The item id is the number of beats itself, which lets the callback pass the selected id on
    // unchanged.
    for (int beats : { 1, 2, 4, 8, 16 })
        cycleBox.addItem (juce::String (beats) + "/4", beats);
    gridScheme (cycleBox);
    cycleBox.setTooltip ("Per-channel repeat cycle in quarter-note beats");
    cycleBox.onChange = [this]
    { processorRef.setChannelCycle (uiToEngineLane (selectedRow), cycleBox.getSelectedId()); };

    addAndMakeVisible (masterDial);
    masterDial.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    masterDial.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    masterDial.setRange (0.0, 1.0, 0.002);
    // The dial moves in knob positions from 0 to 1, not in gain. gainToKnobPosition() converts for
    // the start value, and the callback converts back with knobPositionToGain().
    masterDial.setValue (gainToKnobPosition (processorRef.masterGain.load()), juce::dontSendNotification);
    // This is a position too: a double-click puts the knob at the middle of its travel, whatever
    // gain that stands for.
    masterDial.setDoubleClickReturnValue (true, 0.5);
    masterDial.setVelocityBasedMode (false);
    // The dial's own field and JUCE's setting, the drag distance in pixels for the full range,
    // carry the same number; change both together.
    masterDial.dragSensitivity = 230;
    masterDial.setMouseDragSensitivity (230);
    // The text box is off, so the value appears in this popup while dragging, though not on hover.
    // Its words come from textFromValueFunction below.
    masterDial.setPopupDisplayEnabled (true, false, this, 2000);
    masterDial.printed = true;
    masterDial.setTooltip ("MASTER VOLUME - drag the illustrated MASTER knob");
    masterDial.textFromValueFunction = [] (double v) { return "MASTER " + knobDecibelText (v); };
    masterDial.onValueChange = [this]
    {
        // Whatever the conversion returns, no gain above 4 reaches the processor.
        processorRef.masterGain.exchange (std::min (4.0f, knobPositionToGain ((float) masterDial.getValue())));
    };

    statusLabel.setText ("SELECT A SAMPLE PACK TO START", juce::dontSendNotification);
    statusLabel.setJustificationType (juce::Justification::centred);
    statusLabel.setColour (juce::Label::textColourId, juce::Colour (0xFFD3D3D3));
    bpmLabel.setText ("BPM: 128", juce::dontSendNotification);
    bpmLabel.setJustificationType (juce::Justification::centred);
    bpmLabel.setColour (juce::Label::textColourId, juce::Colours::white);

    swingSlider.setSliderStyle (juce::Slider::LinearHorizontal);
    swingSlider.setTextBoxStyle (juce::Slider::TextBoxLeft, false, 48, 20);
    swingSlider.setRange (0.0, 100.0, 1.0);
    swingSlider.setTextValueSuffix ("% SWING");
    // The slider counts in percent and the processor in fractions: 50 becomes 0.5.
    swingSlider.onValueChange = [this] { processorRef.setSwing ((float) swingSlider.getValue() / 100.0f); };

    for (int r = 0; r < rowCount; ++r)
    {
        auto& c = row (r);
        c.loopButton.setColour (juce::TextButton::textColourOffId, juce::Colours::white);
        // The button is shown but takes no clicks; they pass to whatever lies beneath it.
        c.loopButton.setInterceptsMouseClicks (false, false);
        c.loopButton.setTooltip ("Loops only: every loop is warped to the host tempo and grid");
        c.seqButton.setColour (juce::TextButton::textColourOffId, juce::Colours::white);
        c.seqButton.setTooltip ("Enable/disable this channel's step sequencer");
        addAndMakeVisible (c.loopButton);
        addAndMakeVisible (c.seqButton);
    }

    generateAllButton.onClick = [this]
    {
        generatorMascot.kick (1.0f);
        runGenerateAll();
    };

    addAndMakeVisible (generateUndoButton);
    animated (generateUndoButton, 0xFFFF287B, true);
    generateUndoButton.setTooltip ("Go back to the previous Generate (Ctrl/Cmd+Shift+Z).");
    // Undo and redo only hand a request to the processor. Unlike runGenerateAll(), these callbacks
    // refresh no names or tuning themselves.
    generateUndoButton.onClick = [this] { processorRef.queueGeneration (QuorvelAudioProcessor::requestUndo); };
    addAndMakeVisible (generateRedoButton);
    animated (generateRedoButton, 0xFFFF9A1F, true);
    generateRedoButton.setTooltip ("Redo the Generate you just undid (Ctrl/Cmd+Shift+Y).");
    generateRedoButton.onClick = [this] { processorRef.queueGeneration (QuorvelAudioProcessor::requestRedo); };

    addAndMakeVisible (mixButton);
    animated (mixButton, 0xFFFFA028, false);
    mixButton.setTooltip ("Switch the nine channels to the MIXER and back (TAB)");
    mixButton.onClick = [this] { toggleMixer(); };

    addAndMakeVisible (saveGroovePill);
    addAndMakeVisible (loadGroovePill);
    saveGroovePill.setTooltip ("Save the whole groove (the nine channels exactly as they are now) to a file");
    loadGroovePill.setTooltip ("Load a saved groove: the nine channels come back exactly as you left them");
    saveGroovePill.onClick = [this] { showGrooveSaveDialog(); };
    loadGroovePill.onClick = [this] { showGrooveLoadDialog(); };
    stepsButton.setButtonText ("16 / 32");
    stepsButton.onClick = [this]
    {
        // Any count other than 16 goes to 16, so the button settles into switching between the two
        // lengths.
        const int steps = processorRef.stepCount.load() == 16 ? 32 : 16;
        processorRef.setStepCount (steps);
        stepsButton.setButtonText (juce::String (steps) + " STEPS");
    };
    addPacksButton.onClick = [this] { showPackFolderChooser(); };
}

// Generates on the processor and brings the rows up to date. The locks are read by screen row
// beforehand, because the pulses are started by row while the processor knows only lanes.
void QuorvelAudioProcessorEditor::runGenerateAll()
{
    std::array<bool, 9> held {};
    for (int r = 0; r < rowCount; ++r)
        held[(size_t) r] = processorRef.isChannelLocked (uiToEngineLane (r));
    // The second argument grows by 0.035 per screen row, from 0 for row 0 to 0.28 for row 8. It
    // follows the row's position, so a locked row leaves a gap and does not move the later ones
    // forward.
    if (characterEngine.settings.enabled)
        for (int r = 0; r < rowCount; ++r)
            if (! held[(size_t) r])
                characterEngine.startGeneratePulse (r, 0.035f * (float) r);
    processorRef.generateAll();
    // Read back after generating, so each text matches the sequencer state the processor now has.
    for (int r = 0; r < rowCount; ++r)
        row (r).seqButton.setButtonText (processorRef.isChannelSequencerEnabled (uiToEngineLane (r)) ? "SEQ ON"
                                                                                                       : "SEQ OFF");
    refreshSampleNames();
    refreshTuneControls();
    repaint();
}

void QuorvelAudioProcessorEditor::configureFadeKnob (juce::Slider& knob, bool fadeIn)
{
    addAndMakeVisible (knob);
    knob.setName (fadeIn ? "FADE IN" : "FADE OUT");
    knob.setLookAndFeel (&fadeLook);
    knob.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    knob.setTextBoxStyle (juce::Slider::TextBoxRight, false, 42, 18);
    // Fades are fractions of the played region. With both at the 0.49 limit they cover 0.98 of it,
    // so fade-in and fade-out cannot overlap.
    knob.setRange (0.0, 0.49, 0.005);
    knob.setDoubleClickReturnValue (true, 0.0);
    const juce::Colour fill (fadeIn ? 0xFF18E0FF : 0xFFFF2DA0);
    knob.setColour (juce::Slider::rotarySliderFillColourId, fill);
    knob.setColour (juce::Slider::textBoxTextColourId, juce::Colours::white);
    knob.setColour (juce::Slider::textBoxBackgroundColourId, juce::Colour (0xFF0A0610));
    knob.setColour (juce::Slider::textBoxOutlineColourId, fill.withAlpha (0.7f));
    knob.textFromValueFunction = [] (double v) { return juce::String (juce::roundToInt (v * 100.0)) + "%"; };
    // The inverse of the text function above: "25%" is read as 25, as the parser stops at the
    // percent sign, and becomes 0.25. Text without a leading number gives 0.
    knob.valueFromTextFunction = [] (const juce::String& text) { return text.getDoubleValue() / 100.0; };
    knob.updateText(); // the text box was filled before the percent text existed
    knob.setTooltip (juce::String (fadeIn ? "FADE IN" : "FADE OUT")
                     + ": 0-49% of the played region. Drag the dot on the waveform too. Double-click resets.");
    knob.onValueChange = [this] { onFadeChanged(); };
}

// Serves both knobs and reads both each time, so the two fades are sent as a pair. The selected
// row gets them whether or not it is linked; the other rows get them only if they are.
void QuorvelAudioProcessorEditor::onFadeChanged()
{
    const auto in = (float) fadeInKnob.getValue(), out = (float) fadeOutKnob.getValue();
    processorRef.setChannelFades (uiToEngineLane (selectedRow), in, out);
    for (int j = 0; j < rowCount; ++j)
    {
        if (j == selectedRow || ! linkedRows[(size_t) j])
            continue;
        processorRef.setChannelFades (uiToEngineLane (j), in, out);
        // A linked row's cached view is replaced only by one that was read successfully and has
        // frames; otherwise the previous one stays on screen.
        QuorvelAudioProcessor::SampleView view;
        if (processorRef.tryGetSampleView (uiToEngineLane (j), view) && view.frames > 0)
            rowViews[(size_t) j] = view;
    }
    repaint();
}

void QuorvelAudioProcessorEditor::configureWaveTools()
{
    addAndMakeVisible (fadeLabel);
    fadeLabel.setInterceptsMouseClicks (false, false);
    fadeLabel.setColour (juce::Label::textColourId, juce::Colours::yellow);
    fadeLabel.setFont (juce::Font (12.0f, juce::Font::bold));

    // The array has a fixed layout: 0 to 3 are trim, reset, undo and redo, and 4 to 8 are the
    // operations given to performWaveEdit() below.
    auto& trim = waveEditButtons[0];
    auto& reset = waveEditButtons[1];
    auto& undo = waveEditButtons[2];
    auto& redo = waveEditButtons[3];
    for (auto* b : { &trim, &reset, &undo, &redo })
    {
        addAndMakeVisible (*b);
        b->setTooltip ("Non-destructive waveform edit on the selected channel");
    }
    trim.onClick = [this]
    {
        // A negative end means there is no selection, and the button then does nothing. The two
        // ends may come in either order: 0.8 and 0.3 are committed as 0.3 to 0.8.
        if (selectionStart >= 0.0 && selectionEnd >= 0.0)
            commitTrim ((float) std::min (selectionStart, selectionEnd), (float) std::max (selectionStart, selectionEnd));
    };
    // A reset is a trim to the full range, so it takes the same route through commitTrim().
    reset.onClick = [this] { commitTrim (0.0f, 1.0f); };
    // The second argument chooses the direction: false steps back, true steps forward. The
    // selected row is looked up at the click, while the row buttons below keep their own.
    undo.onClick = [this] { stepHistory (selectedRow, false); };
    redo.onClick = [this] { stepHistory (selectedRow, true); };

    for (int r = 0; r < rowCount; ++r)
    {
        auto& u = rowUndoButtons[(size_t) r];
        auto& rd = rowRedoButtons[(size_t) r];
        auto& f = rowFlipButtons[(size_t) r];
        u.setButtonText ("UNDO");
        u.setTooltip ("Undo the last edit of this channel (Ctrl+Z)");
        u.setConnectedEdges (0);
        // The captured r is a screen row, not a lane, so the button keeps acting on the row it is
        // placed in.
        u.onClick = [this, r] { stepHistory (r, false); };
        rd.setButtonText ("REDO");
        rd.setTooltip ("Redo (Ctrl+Y)");
        rd.setConnectedEdges (0);
        rd.onClick = [this, r] { stepHistory (r, true); };
        for (juce::Component* button : std::initializer_list<juce::Component*> { &u, &rd, &f })
            QuorvelBufferedPicture::keepFor (*button); // drawn from their own state only: a window paint blits them
        f.setButtonText ("FLIP");
        f.setColour (juce::TextButton::buttonColourId, juce::Colour (0xDD2A0F3C));
        f.setColour (juce::TextButton::textColourOffId, juce::Colour (0xFFFFE14A));
        f.setTooltip ("FLIP: keep this loop but re-chop it into a new groove (shuffle / stutter / reverse / gate). "
                      "Press again for another one, UNDO goes back");
        f.onClick = [this, r]
        {
            const int lane = uiToEngineLane (r);
            // If nothing was flipped, the redo steps and the views stay as they were.
            if (! processorRef.flipChannel (lane))
                return;
            // The steps that could be redone belong to the audio before this flip, so they no
            // longer apply.
            trimRedo[(size_t) r].clear();
            QuorvelAudioProcessor::SampleView view;
            const bool taken = processorRef.tryGetSampleView (lane, view);
            // The selected row's view is kept in activeView and the others' in rowViews, so the
            // fresh one goes to just one of them. If it could not be read, both stay unchanged;
            // for an unselected row an empty view is not stored either.
            if (r == selectedRow && taken)
                activeView = view;
            else if (taken && view.frames > 0)
                rowViews[(size_t) r] = view;
            refreshSampleNames();
            repaint();
        };
        addAndMakeVisible (u);
        addAndMakeVisible (rd);
        addAndMakeVisible (f);
    }

    for (int op = 0; op < 5; ++op)
    {
        auto& b = waveEditButtons[(size_t) (4 + op)];
        addAndMakeVisible (b);
        // op is captured by value, since the loop variable is gone when the click comes; op 0
        // belongs to button 4 and op 4 to button 8.
        b.onClick = [this, op] { performWaveEdit (op); };
    }

    addAndMakeVisible (gridBox);
    // The fixed grids use their lines per quarter note as id, so 1/16 is 4 and 1/32 is 8. The
    // automatic grid's 100 lies well away from these.
    gridBox.addItem ("NARROW (AUTO)", 100);
    gridBox.addItem ("1/4", 1);
    gridBox.addItem ("1/8", 2);
    gridBox.addItem ("1/16", 4);
    gridBox.addItem ("1/32", 8);
    gridBox.setSelectedId (100, juce::dontSendNotification);
    gridScheme (gridBox);
    gridBox.setTooltip ("Grid of the waveform. NARROW (AUTO) makes the grid finer as the view zooms in; SNAP pulls "
                        "to the lines shown. 1/4 to 1/32 are fixed grids.");

    addAndMakeVisible (moveSelectButton);
    moveSelectButton.accent = juce::Colour (0xFFB4FF43);
    moveSelectButton.setTooltip ("Drag mode of the waveform: MOVE slides the audio against the grid, SELECT marks a "
                                 "region for COPY / CUT. Hold SHIFT to use the other one for a moment.");
    moveSelectButton.onClick = [this]
    {
        // The text is chosen from the mode before it flips: in move mode a click writes SELECT and
        // then leaves move mode. With the two lines swapped, the button would name the wrong mode.
        moveSelectButton.setButtonText (moveMode ? "SELECT" : "MOVE");
        moveMode = ! moveMode;
        repaint();
    };

    addAndMakeVisible (snapButton);
    // This button holds its own on/off state, and snapping starts switched on.
    snapButton.setClickingTogglesState (true);
    snapButton.setToggleState (true, juce::dontSendNotification);
    snapButton.accent = juce::Colour (0xFF00FFFF);

    // Listed in the order of waveEditButtons and read with the same index below, so a button added
    // to that array needs an entry here too.
    const juce::uint32 accents[] = { 0xFFFF69B4, 0xFF00FFFF, 0xFFFFFF00, 0xFFFF4500, 0xFF9370DB,
                                     0xFF00FF00, 0xFF00BFFF, 0xFFFFA500, 0xFFFF69B4 };
    for (size_t i = 0; i < waveEditButtons.size(); ++i)
    {
        auto& b = waveEditButtons[i];
        b.setColour (juce::TextButton::buttonColourId, juce::Colour (editButtonColour));
        b.setColour (juce::TextButton::textColourOffId, juce::Colour (editButtonText));
        b.accent = juce::Colour (accents[i]);
    }

    configureFadeKnob (fadeInKnob, true);
    configureFadeKnob (fadeOutKnob, false);
}

// Brings the button's text in line with the stored mode. The limit keeps the index within the four
// names whatever the value is, and an unchanged text is not set again.
void QuorvelAudioProcessorEditor::updateSyncButton()
{
    const juce::String text = syncNames[juce::jlimit (0, 3, processorRef.generateQuantize.load())];
    if (syncButton.getButtonText() != text)
        syncButton.setButtonText (text);
}
