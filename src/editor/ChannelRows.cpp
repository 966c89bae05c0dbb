/*
 * Connects the widgets of each row to the processor and handles what comes back from menus and
 * file dialogs. configureRows() installs callbacks that capture the row number and look the lane
 * up when they run. Volume changes pass through onVolumeChanged(), which shares linkedRows,
 * selectedRow and lastVolume with the category button's link gesture. A category choice runs from
 * showCategoryMenu() through buildCategoryMenu() to handleCategoryResult(), and a file choice from
 * chooseSampleForRow() to loadFileIntoRow(). Both answers arrive asynchronously, so they hold a
 * SafePointer to the editor.
 */
#include "editor/PluginEditor.h"
#include "editor/widgets/BufferedPicture.h"

// The nine channel rows: the row widgets, how the editor configures them and
// what each control does. Row r acts on lane rowOrder[r] read at the moment the
// control fires, so after a row move every button acts on the lane it now shows.

const std::array<juce::uint32, 9> QuorvelAudioProcessorEditor::rowAccents {
    { 0xFFFF69B4, 0xFF00FFFF, 0xFFFFFF00, 0xFFFF4500, 0xFF9370DB, 0xFF00FF00, 0xFF00BFFF, 0xFFFFA500, 0xFFFF69B4 }
};

// Indexed by category code, 0 to 15. The menu uses code + 1 as its item id and
// handleCategoryResult() subtracts the 1 again, so the order here must agree with the codes the
// processor takes and returns.
const std::array<const char*, 16> QuorvelAudioProcessorEditor::categoryLabels {
    { "KICK", "CLAP", "HI-HAT", "PERC 1", "PERC 2", "BASS", "SYNTH", "VOCAL", "FX", "TOP LOOP", "SNARE", "OPEN HAT",
      "SHAKER", "SUB / 808", "PAD / CHORD", "RISER / IMPACT" }
};

// Codes in the order the menu offers them. Codes 8, 11, 13, 14 and 15 are left out;
// buildCategoryMenu() adds one of them only when the lane already has it.
const std::array<int, 11> QuorvelAudioProcessorEditor::menuOrder { { 0, 1, 10, 2, 3, 4, 12, 6, 5, 7, 9 } };

namespace
{
// Indexed by row, in a different order from categoryLabels, and needs an entry for every row up to
// rowCount. These are only starting texts: handleCategoryResult() replaces a row's name with its
// category label.
const char* const defaultRowNames[] = { "KICK", "BASS", "HI-HAT", "CLAP", "PERC 1", "PERC 2", "SYNTH", "VOCAL",
                                        "TOP LOOP" };

// The range is set before the value because a slider limits its value to the current range. The
// starting value is set without a notification, so building the editor does not send defaults to
// the processor, and it doubles as the value a double-click returns to.
void configureKnob (QuorvelDial& knob, double low, double high, double step, double value, juce::Colour accent)
{
    knob.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    knob.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    knob.setRange (low, high, step);
    knob.setValue (value, juce::dontSendNotification);
    knob.setDoubleClickReturnValue (true, value);
    knob.accent = accent;
}
} // namespace

void QuorvelAudioProcessorEditor::configureRows()
{
    for (int r = 0; r < rowCount; ++r)
    {
        auto& c = row (r);
        const juce::Colour a (rowAccents[(size_t) r]);

        c.nameLabel.setText (defaultRowNames[r], juce::dontSendNotification);
        c.nameLabel.setColour (juce::Label::textColourId, a);
        c.nameLabel.setColour (juce::Label::backgroundColourId, juce::Colour (0xFF0A0710));
        c.nameLabel.setJustificationType (juce::Justification::centred);
        addAndMakeVisible (c.nameLabel);

        // With no text and both button colours transparent, this button shows no face of its own.
        // It is added after nameLabel, so where the two overlap it lies in front and receives the
        // click.
        c.categoryButton.setButtonText ({});
        c.categoryButton.setColour (juce::TextButton::buttonColourId, juce::Colours::transparentBlack);
        c.categoryButton.setColour (juce::TextButton::buttonOnColourId, juce::Colours::transparentBlack);
        c.categoryButton.onClick = [this, r] { showCategoryMenu (r); };
        addAndMakeVisible (c.categoryButton);

        c.sampleLabel.setText ("NO SAMPLE LOADED", juce::dontSendNotification);
        c.sampleLabel.setColour (juce::Label::textColourId, juce::Colour (0xFFD3D3D3));
        c.sampleLabel.setColour (juce::Label::backgroundColourId, juce::Colours::black.withAlpha (0.9f));
        c.sampleLabel.setJustificationType (juce::Justification::centred);
        c.sampleLabel.setFont (juce::Font (10.0f));
        addAndMakeVisible (c.sampleLabel);

        c.loadButton.setButtonText ({});
        // This accent comes from laneRgb, while the other accents set in this loop come from
        // rowAccents.
        c.loadButton.accent = juce::Colour (laneRgb[(size_t) r]);
        c.loadButton.setTooltip ("Choose sample for this channel");
        c.loadButton.onClick = [this, r] { chooseSampleForRow (r); };
        addAndMakeVisible (c.loadButton);

        c.generateButton.setButtonText ({});
        c.generateButton.accent = a;
        c.generateButton.alwaysLit = true;
        c.generateButton.iconKind = 1;
        c.generateButton.displayText = "GENERATE";
        c.generateButton.setTooltip ("Generate sample and groove for this unlocked channel.");
        c.generateButton.onClick = [this, r] { generateRow (r); };
        addAndMakeVisible (c.generateButton);

        c.browserButton.setColour (juce::TextButton::buttonColourId, juce::Colour (0xFF10151F));
        c.browserButton.setColour (juce::TextButton::buttonOnColourId, juce::Colour (0xFF2A2F3A));
        c.browserButton.setColour (juce::TextButton::textColourOffId, juce::Colour (0xFFFFA028));
        c.browserButton.setColour (juce::TextButton::textColourOnId, juce::Colour (0xFFFFC060));
        c.browserButton.setTooltip ("Browse your files and load a sample into this channel");
        // Forwards to the load button, so both buttons end in chooseSampleForRow(). triggerClick()
        // posts the click instead of running the handler at once.
        c.browserButton.onClick = [this, r] { row (r).loadButton.triggerClick(); };
        addAndMakeVisible (c.browserButton);

        c.holdToggle.setButtonText ("HOLD");
        c.holdToggle.setTooltip ("Lock channel sample and groove");
        c.holdToggle.onClick = [this, r]
        { processorRef.setChannelLocked (uiToEngineLane (r), row (r).holdToggle.getToggleState()); };
        addAndMakeVisible (c.holdToggle);

        c.muteToggle.setButtonText ({});
        c.muteToggle.letter = 'M';
        c.muteToggle.accent = a;
        c.muteToggle.setTooltip ("Mute channel");
        c.muteToggle.onClick = [this, r]
        { processorRef.setChannelMuted (uiToEngineLane (r), row (r).muteToggle.getToggleState()); };
        addAndMakeVisible (c.muteToggle);

        c.soloToggle.setButtonText ({});
        c.soloToggle.letter = 'S';
        c.soloToggle.accent = a;
        c.soloToggle.setTooltip ("Solo channel");
        c.soloToggle.onClick = [this, r] { onSoloClicked (r); };
        addAndMakeVisible (c.soloToggle);

        // The row's switches, knobs and buttons draw only from their own state, and every
        // change of it repaints them: each keeps its picture in an image, so a
        // paint of the whole window blits it instead of drawing its paths again.
        for (juce::Component* widget : std::initializer_list<juce::Component*> {
                 &c.nameLabel, &c.categoryButton, &c.browserButton, &c.holdToggle, &c.muteToggle, &c.soloToggle,
                 &c.volumeKnob, &c.panKnob, &c.generateButton, &c.midiButton, &c.onOffButton })
            QuorvelBufferedPicture::keepFor (*widget);

        configureKnob (c.volumeKnob, 0.0, 1.0, 0.002, 0.75, a);
        c.volumeKnob.dragSensitivity = 280;
        // In JUCE this is the drag distance in pixels that covers the whole range: 280 pixels take
        // the volume from 0 to 1, so a drag of 28 pixels moves it by about 0.1.
        c.volumeKnob.setMouseDragSensitivity (280);
        c.volumeKnob.snapCentre = 0.75;
        c.volumeKnob.snapWidth = 0.006;
        c.volumeKnob.fullKnob = true;
        c.volumeKnob.setPopupDisplayEnabled (true, false, this, 2000);
        c.volumeKnob.setTextValueSuffix (" VOL");
        c.volumeKnob.textFromValueFunction = [] (double v) { return "VOL " + knobDecibelText (v); };
        // Takes a fresh base for the group delta. The knob may have been set without a
        // notification since the last change, which would leave lastVolume behind and make the
        // linked rows jump on the first movement.
        c.volumeKnob.onDragStart = [this, r] { lastVolume[(size_t) r] = row (r).volumeKnob.getValue(); };
        c.volumeKnob.onValueChange = [this, r] { onVolumeChanged (r); };
        addAndMakeVisible (c.volumeKnob);

        configureKnob (c.densityKnob, 0.0, 1.0, 0.01, 0.5, a);
        c.densityKnob.setTextValueSuffix (" DENS");
        c.densityKnob.onValueChange = [this, r]
        { processorRef.setChannelDensity (uiToEngineLane (r), (float) row (r).densityKnob.getValue()); };
        addAndMakeVisible (c.densityKnob);

        configureKnob (c.panKnob, -1.0, 1.0, 0.01, 0.0, a);
        c.panKnob.dragSensitivity = 200;
        c.panKnob.setMouseDragSensitivity (200);
        c.panKnob.snapCentre = 0.0;
        c.panKnob.snapWidth = 0.03;
        c.panKnob.fullKnob = true;
        c.panKnob.bipolar = true;
        c.panKnob.setPopupDisplayEnabled (true, false, this, 2000);
        c.panKnob.setTextValueSuffix (" PAN");
        c.panKnob.textFromValueFunction = [] (double v)
        {
            // Rounds to whole percent before choosing the side, so a tiny offset reads as centre:
            // -0.25 gives n = -25 and "PAN L25", 0.4 gives "PAN R40", and 0.004 gives n = 0 and
            // "PAN C".
            const int n = juce::roundToInt (v * 100.0);
            if (n == 0)
                return juce::String ("PAN C");
            return "PAN " + juce::String (n < 0 ? "L" : "R") + juce::String (std::abs (n));
        };
        c.panKnob.onValueChange = [this, r]
        { processorRef.setChannelPan (uiToEngineLane (r), (float) row (r).panKnob.getValue()); };
        addAndMakeVisible (c.panKnob);

        c.dragButton.accent = a;
        c.dragButton.setTooltip ("Drag to export onto a track in your host. Click to copy to clipboard");
        c.dragButton.onDrag = [this, r] { dragOutAudio (uiToEngineLane (r)); };
        c.dragButton.onCopy = [this, r] { return copyAudioToClipboard (uiToEngineLane (r)); };
        addAndMakeVisible (c.dragButton);

        c.midiButton.setButtonText ({});
        c.midiButton.accent = a;
        c.midiButton.alwaysLit = false;
        c.midiButton.iconKind = 3;
        c.midiButton.displayText = "MIDI";
        c.midiButton.setTooltip ("Drag onto a MIDI track: the melody of this channel, read from its audio. Click: "
                                 "save it as a .mid file");
        // The second argument picks the format: true here for the MIDI file, false in
        // audioButton's handler for the WAV.
        c.midiButton.onClick = [this, r] { chooseExportDestination (uiToEngineLane (r), true); };
        c.midiButton.onDrag = [this, r] { dragOutMidi (uiToEngineLane (r)); };
        addAndMakeVisible (c.midiButton);

        const bool on = processorRef.isChannelPlaybackEnabled (uiToEngineLane (r));
        c.onOffButton.setButtonText (on ? "ON" : "OFF");
        c.onOffButton.setColour (juce::TextButton::buttonColourId, on ? a : a.darker (0.78f));
        c.onOffButton.setTooltip ("Independent channel ON/OFF; does not change MUTE, SOLO or the loaded sample");
        // The button keeps no toggle state of its own: the handler reads the processor's state,
        // flips it, and derives text and colour from the old value. If the lane was on, it is
        // switched off and the button turns to "OFF" in the darkened accent, matching the two
        // looks set up above.
        c.onOffButton.onClick = [this, r]
        {
            const int lane = uiToEngineLane (r);
            const bool was = processorRef.isChannelPlaybackEnabled (lane);
            processorRef.setChannelPlaybackEnabled (lane, ! was);
            const juce::Colour accent (rowAccents[(size_t) r]);
            row (r).onOffButton.setButtonText (was ? "OFF" : "ON");
            row (r).onOffButton.setColour (juce::TextButton::buttonColourId, was ? accent.darker (0.78f) : accent);
        };
        addAndMakeVisible (c.onOffButton);

        c.seqButton.onClick = [this, r]
        {
            const int lane = uiToEngineLane (r);
            const bool on = processorRef.isChannelSequencerEnabled (lane);
            processorRef.setChannelSequencerEnabled (lane, ! on);
            row (r).seqButton.setButtonText (on ? "SEQ OFF" : "SEQ ON");
        };

        // Never shown.
        c.audioButton.setButtonText ({});
        c.audioButton.setColour (juce::TextButton::buttonColourId, a.darker (0.45f));
        c.audioButton.setColour (juce::TextButton::textColourOffId, juce::Colours::white);
        c.audioButton.accent = a;
        c.audioButton.iconKind = 2;
        c.audioButton.displayText = "AUDIO";
        c.audioButton.setTooltip ("Click: save this loop as WAV. Drag: drop it straight onto a track in your host");
        c.audioButton.onClick = [this, r] { chooseExportDestination (uiToEngineLane (r), false); };
        c.audioButton.onDrag = [this, r] { dragOutAudio (uiToEngineLane (r)); };
        c.stopButton.setButtonText ("[]");
    }
}

// Applies the knob to its own lane, then moves the other group members by the same distance. The
// group is every linked row plus the selected row, and it exists only while at least one row is
// linked. Example: a move from 0.50 to 0.60 gives a delta of 0.10, so a member at 0.30 goes to
// 0.40 and one at 0.95 stops at 1.0. That limit is stored, so moving back by 0.10 takes the second
// member to 0.90, not 0.95.
void QuorvelAudioProcessorEditor::onVolumeChanged (int r)
{
    auto& knob = row (r).volumeKnob;
    const double p = knob.getValue();
    processorRef.setSampleVolume (uiToEngineLane (r), knobPositionToGain ((float) p));
    // The old position must be read before it is overwritten, and the new one is stored before the
    // early return, so the base stays current for rows outside a group too.
    const double prev = lastVolume[(size_t) r];
    lastVolume[(size_t) r] = p;

    const bool anyLinked = std::any_of (linkedRows.begin(), linkedRows.end(), [] (bool b) { return b; });
    const bool inGroup = linkedRows[(size_t) r] || r == selectedRow;
    if (! inGroup || ! anyLinked || propagatingVolume)
        return;

    // Blocks a nested pass: a volume change that came in during the loop would otherwise move the
    // whole group again.
    propagatingVolume = true;
    // A negative entry counts as no known previous position. The delta is then 0, so the members
    // keep their places instead of jumping by the full knob value.
    const double delta = prev < 0.0 ? 0.0 : p - prev;
    for (int j = 0; j < rowCount; ++j)
    {
        if (j == r || ! (linkedRows[(size_t) j] || j == selectedRow))
            continue;
        auto& other = row (j).volumeKnob;
        const double v = juce::jlimit (0.0, 1.0, other.getValue() + delta);
        // No notification is sent, so onVolumeChanged() does not run for this row. That is why its
        // lastVolume and its lane's gain are updated by hand below.
        other.setValue (v, juce::dontSendNotification);
        lastVolume[(size_t) j] = v;
        processorRef.setSampleVolume (uiToEngineLane (j), knobPositionToGain ((float) v));
        other.repaint();
    }
    propagatingVolume = false;
}

// A plain click that switches solo on is exclusive: it clears the other rows first. With Ctrl or
// Command held the row joins those already soloed, and switching off touches only this row.
// Example: with rows 2 and 5 soloed, a plain click on row 7 leaves 7 alone, while a plain click on
// row 5 leaves 2.
void QuorvelAudioProcessorEditor::onSoloClicked (int r)
{
    const bool on = row (r).soloToggle.getToggleState();
    const auto mods = juce::ModifierKeys::currentModifiers;
    if (on && ! mods.isCtrlDown() && ! mods.isCommandDown())
    {
        for (int j = 0; j < rowCount; ++j)
        {
            if (j == r || ! row (j).soloToggle.getToggleState())
                continue;
            row (j).soloToggle.setToggleState (false, juce::dontSendNotification);
            processorRef.setChannelSolo (uiToEngineLane (j), false);
        }
    }
    processorRef.setChannelSolo (uiToEngineLane (r), on);
}

void QuorvelAudioProcessorEditor::generateRow (int r)
{
    const int lane = uiToEngineLane (r);
    generatorMascot.kick (0.55f);
    // The lock test decides only whether the pulse animation starts; generateChannel() is called
    // in either case.
    if (! processorRef.isChannelLocked (lane) && characterEngine.settings.enabled)
        characterEngine.startGeneratePulse (r, 0.0f);
    processorRef.generateChannel (lane);
    // Read back after generateChannel(), so the label shows whatever sequencer state that call
    // left.
    row (r).seqButton.setButtonText (processorRef.isChannelSequencerEnabled (lane) ? "SEQ ON" : "SEQ OFF");
    refreshSampleNames();
    refreshTuneControls();
}

// Ticks the lane's current category. A valid code that menuOrder lacks gets its own ticked entry
// on top: code 8 adds "FX" with id 9 and a separator, and none of the usual entries is ticked. A
// code outside 0 to 15 adds nothing and ticks nothing. Ids start at 1 because a JUCE menu returns
// 0 when it is dismissed.
juce::PopupMenu QuorvelAudioProcessorEditor::buildCategoryMenu (int r) const
{
    const int code = processorRef.getChannelMenuCode (uiToEngineLane (r));
    juce::PopupMenu menu;
    const bool listed = std::find (menuOrder.begin(), menuOrder.end(), code) != menuOrder.end();
    if (code >= 0 && code <= 15 && ! listed)
    {
        menu.addItem (code + 1, categoryLabels[(size_t) code], true, true);
        menu.addSeparator();
    }
    for (int c : menuOrder)
        menu.addItem (c + 1, categoryLabels[(size_t) c], true, code == c);
    return menu;
}

void QuorvelAudioProcessorEditor::showCategoryMenu (int r)
{
    // Command-click (Ctrl outside macOS) links or unlinks the row for volume moves and opens no
    // menu. The selected row is excluded because onVolumeChanged() already counts it as a member;
    // on that row the click opens the menu as usual.
    if (juce::ModifierKeys::currentModifiers.isCommandDown() && r != selectedRow)
    {
        linkedRows[(size_t) r] = ! linkedRows[(size_t) r];
        repaint();
        return;
    }
    selectVisualChannel (r);
    // The menu answers after this method has returned, when the editor may already be deleted; the
    // SafePointer is then null and the answer is dropped.
    juce::Component::SafePointer<QuorvelAudioProcessorEditor> safe (this);
    buildCategoryMenu (r).showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&row (r).categoryButton),
                                         [safe, r] (int result)
                                         {
                                             if (safe != nullptr)
                                                 safe->handleCategoryResult (r, result);
                                         });
}

// Accepts ids 1 to 16, so a dismissed menu (0) changes nothing and id 16 becomes code 15. Lane and
// lock are looked up now, not when the menu opened, since either may have changed meanwhile.
void QuorvelAudioProcessorEditor::handleCategoryResult (int r, int result)
{
    if (result < 1 || result > 16)
        return;
    const int lane = uiToEngineLane (r);
    if (processorRef.isChannelLocked (lane))
    {
        notice.show (LumbrantNotice::information, "Channel on HOLD",
                     "Turn HOLD off before changing the category of this channel.");
        return;
    }
    // Must come before hasCategorySamples(), which is given only the lane. The new category and
    // name stay even if no samples are found; only the generation is skipped.
    processorRef.setChannelCategory (lane, result - 1);
    row (r).nameLabel.setText (categoryLabels[(size_t) (result - 1)], juce::dontSendNotification);
    if (processorRef.hasCategorySamples (lane))
        processorRef.generateChannel (lane);
    else
        notice.show (LumbrantNotice::warning, "No samples found",
                     "The selected packs have no samples of this category in this LOOP / ONE SHOT mode. The previous "
                     "sample was kept.");
    refreshSampleNames();
    selectVisualChannel (r);
}

void QuorvelAudioProcessorEditor::chooseSampleForRow (int r)
{
    // Through the seam, like every other chooser: JUCE's own dialog, closed with the window.
    juce::Component::SafePointer<QuorvelAudioProcessorEditor> safe (this);
    // With all three flags false the dialog opens a single existing file. A cancelled dialog gives
    // an empty list, which the callback ignores. The lane is looked up only when the file is
    // loaded.
    seam->choose ({ "Select a sample", {}, "*.wav;*.aif;*.aiff;*.mp3;*.flac;*.ogg", false, false, false },
                  [safe, r] (const juce::Array<juce::File>& chosen)
                  {
                      if (safe != nullptr && ! chosen.isEmpty())
                          safe->loadFileIntoRow (r, chosen.getFirst());
                  });
}

// A path that is not an existing file is ignored without a notice; a file the processor refuses
// gets one. The sample names are refreshed after both success and failure.
void QuorvelAudioProcessorEditor::loadFileIntoRow (int r, const juce::File& file)
{
    if (! file.existsAsFile())
        return;
    if (! processorRef.loadSample (uiToEngineLane (r), file))
        notice.show (LumbrantNotice::warning, "Could not load this file",
                     "Try converting it to WAV. If it keeps happening, send lumbrant_log.txt to "
                         + juce::String (LUMBRANT_SUPPORT_EMAIL) + ".",
                     file.getFileName(), true);
    refreshSampleNames();
}
