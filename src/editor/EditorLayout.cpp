/*
 * Places the editor's children each time the window changes size. One canvas is built from the
 * current size, and ordinary controls have their design rectangles mapped through it into window
 * pixels, while panels go through placeOnCanvas() instead. The fixed controls come first, then the
 * panels, then the rows, whose controls are offset from each row's top. Several controls share a
 * rectangle, so what shows and what takes clicks depends on the visibility and front-to-back calls
 * as much as on the positions.
 */
#include "editor/PluginEditor.h"

// The layout: every child gets its design rectangle mapped through the canvas.
// The panels and the mixer instead keep their design rectangle as bounds and
// take the canvas as their transform, so what they hold is laid out, drawn and
// hit-tested in design units and scales with the window as one picture. The
// layout also hides, at every run, the controls that exist only as command
// targets, and forces the waveform grid, SNAP and SELECT mode back to their
// defaults.

void QuorvelAudioProcessorEditor::placeOnCanvas (juce::Component& panel, juce::Rectangle<int> design)
{
    QuorvelCaption::setDesignScale (panel, 1.0f); // its insides are drawn in design units
    // The transform applies on top of the bounds, so a panel given 220, 655 appears where the
    // canvas puts that design point. Mapping the bounds as well would scale the panel twice.
    panel.setTransform (EditorCanvas (getWidth(), getHeight()).transform());
    panel.setBounds (design);
}

// Needs nothing from resized(): placeOnCanvas() builds its own canvas from the current window
// size, so the panel can be placed again alone.
void QuorvelAudioProcessorEditor::placeFxPanel()
{
    placeOnCanvas (fxPanel, { 1530, 508, 214, 372 });
}

void QuorvelAudioProcessorEditor::resized()
{
    laidOutSize = { getWidth(), getHeight() };
    const EditorCanvas canvas (getWidth(), getHeight());
    const auto place = [&canvas] (juce::Component& c, float x, float y, float w, float h)
    { c.setBounds (canvas.map ({ x, y, w, h })); };

    // The controls' font limits in pixels are design pixels: they scale with the
    // canvas. Set before the boxes are placed, which sets their text's font.
    QuorvelCaption::setDesignScale (*this, canvas.scale);

    // The notice, like the update banner below, takes the raw window bounds rather than a design
    // rectangle, so it covers the whole window.
    notice.setBounds (getLocalBounds());
    if (mixer != nullptr)
        placeOnCanvas (*mixer, mixerDesign());
    rebuildArtworkCache();

    place (addPacksButton, 1615, 8, 125, 44);
    // The export pills share these rectangles with the groove pills placed further down and are
    // hidden below. They still need bounds, because the export menu for all lanes opens at
    // exportAudioPill.
    place (exportAudioPill, 1284, 8, 106, 44);
    place (exportMidiPill, 1394, 8, 106, 44);
    prevPackButton.setVisible (false);
    nextPackButton.setVisible (false);
    transportLabel.setVisible (false);
    packScopeBox.setVisible (true);
    place (packScopeBox, 955, 10, 319, 35);
    packScopeBox.toFront (false);
    updateBanner.setBounds (getLocalBounds());
    editStepsButton.setVisible (false);
    place (editStepsButton, 1268, 62, 130, 26);
    editStepsButton.setButtonText ("OPEN SEQUENCER");
    place (dragExportPill, 1504, 8, 106, 44);
    dragExportPill.toFront (false);
    place (repeatButton, 1402, 62, 108, 26);
    place (syncButton, 1268, 102, 130, 28);
    place (cycleBox, 1402, 102, 108, 28);
    styleBox.setVisible (false);
    fadeLabel.setVisible (false);

    // Buttons are 76 wide and mostly 78 apart, a gap of 2. The fifth starts at 592 where the
    // fourth ends at 582, so a gap of 10 splits them into two groups. The ninth is narrower and is
    // placed outside the loop.
    const float editX[] = { 272, 350, 428, 506, 592, 670, 748, 826 };
    for (size_t i = 0; i < 8; ++i)
        place (waveEditButtons[i], editX[i], 62, 76, 26);
    place (waveEditButtons[8], 904, 62, 66, 26);
    for (auto& b : waveEditButtons)
        b.setVisible (false);

    place (gridBox, 980, 62, 100, 26);
    place (snapButton, 1086, 62, 84, 26);
    place (moveSelectButton, 1176, 62, 88, 26);
    for (juce::Component* c : std::initializer_list<juce::Component*> { &gridBox, &snapButton, &moveSelectButton,
                                                                        &repeatButton, &cycleBox, &syncButton,
                                                                        &exportAudioPill, &exportMidiPill })
        c->setVisible (false);
    // Both resets are silent: layout runs at every resize, and a notification could set off change
    // handlers just because the window was dragged.
    if (gridBox.getSelectedId() != 100)
        gridBox.setSelectedId (100, juce::dontSendNotification);
    snapButton.setToggleState (true, juce::dontSendNotification);
    moveMode = false;

    fadeInKnob.setVisible (true);
    place (fadeInKnob, 271, 92, 118, 50);
    fadeOutKnob.setVisible (true);
    place (fadeOutKnob, 411, 92, 118, 50);
    zoomLabel.setVisible (true);
    place (zoomLabel, 574, 111, 80, 19);
    zoomLabel.setFont (juce::Font (13.0f * canvas.scale, juce::Font::bold));
    zoomSlider.setVisible (true);
    place (zoomSlider, 658, 110, 200, 20);
    place (generateAllButton, 1540, 150, 196, 198);
    place (saveGroovePill, 1284, 8, 106, 44);
    place (loadGroovePill, 1394, 8, 106, 44);
    place (mixButton, 868, 104, 58, 26);
    place (generateUndoButton, 1546, 78, 90, 34);
    place (generateRedoButton, 1646, 78, 90, 34);
    place (masterDial, 1599, 386, 100, 100);
    place (keyModeBox, 940, 104, 92, 26);
    place (targetKeyBox, 1038, 104, 104, 26);
    tuneChannelBox.setVisible (false);
    transposeBox.setVisible (false);
    tuneLockToggle.setVisible (false);
    placeOnCanvas (transientPanel, { 220, 655, 400, 228 });
    placeOnCanvas (eqPanel, { 628, 655, 474, 228 });
    placeOnCanvas (pumpPanel, { 1110, 663, 212, 212 });
    place (fxStrip, 1326, 655, 200, 230);
    placeFxPanel();

    // The floor keeps row names readable in small windows: at scale 1 the font is 12.5, at 0.5 it
    // would be 6.25 and becomes 8. The floor takes over below scale 0.64.
    const float nameFont = std::max (8.0f, 12.5f * canvas.scale);
    for (int r = 0; r < rowCount; ++r)
    {
        auto& c = row (r);
        const float y = EditorCanvas::rowTop (r);
        place (c.nameLabel, 68, y + 16, 110, 22);
        c.nameLabel.setFont (juce::Font (nameFont, juce::Font::bold));
        place (c.categoryButton, 68, y + 16, 110, 22);
        // The name label and the category button share one rectangle. The label is raised last so
        // its text shows on top, and it lets clicks through so that the button underneath gets
        // them. Both parts are needed.
        c.categoryButton.toFront (false);
        c.nameLabel.toFront (false);
        c.nameLabel.setInterceptsMouseClicks (false, false);
        place (c.holdToggle, 182, y + 11, 26, 32);
        c.sampleLabel.setVisible (false);
        c.loadButton.setVisible (true);
        place (c.loadButton, 18, y + 4, 46, 46);
        c.loadButton.toFront (false);
        c.browserButton.setVisible (true);
        place (c.browserButton, 68, y + 39, 110, 13);
        c.browserButton.toFront (false);
        place (c.volumeKnob, 212, y + 9, 36, 36);
        place (c.panKnob, 252, y + 9, 36, 36);
        place (c.densityKnob, 0, 0, 1, 1);
        c.densityKnob.setVisible (false);
        place (c.muteToggle, 294, y + 2, 28, 28);
        place (c.soloToggle, 326, y + 2, 28, 28);
        c.loopButton.setVisible (false);
        c.seqButton.setVisible (false);
        place (c.loopButton, 212, y + 13, 63, 28);
        place (c.seqButton, 278, y + 13, 59, 28);
        place (c.generateButton, 1285, y + 10, 70, 34);
        place (c.midiButton, 1359, y + 12, 56, 30);
        place (c.audioButton, 0, 0, 1, 1);
        place (c.dragButton, 1424, y + 9, 52, 36);
        c.dragButton.toFront (false);
        place (c.onOffButton, 1481, y + 13, 37, 28);
        // Flip spans 1190 to 1281. Undo (1190 to 1234) and redo (1237 to 1281) split the same
        // width below it with a gap of 3, so a change to one width affects the others.
        place (rowFlipButtons[(size_t) r], 1190, y + 7, 91, 18);
        place (rowUndoButtons[(size_t) r], 1190, y + 29, 44, 18);
        place (rowRedoButtons[(size_t) r], 1237, y + 29, 44, 18);
        rowUndoButtons[(size_t) r].toFront (false);
        rowRedoButtons[(size_t) r].toFront (false);
        rowFlipButtons[(size_t) r].toFront (false);
    }
}
