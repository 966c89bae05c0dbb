/*
 * Builds the strip's context menu and carries out the chosen item once the menu closes.
 * showWaveMenu first settles the selection and cursor, then takes a snapshot that serves both to
 * build the menu and, later, to check that its answer still applies. The menu runs asynchronously,
 * so handleWaveMenuResult can be called long after the click. Item numbers carry data: bars and
 * gain steps are worked out from their distance to the first number of their range.
 */
#include "editor/PluginEditor.h"

#include "editor/DesktopOpen.h"

// The selected strip's right-click menu. It only dispatches: each item is an
// edit command, a click of a hidden edit button, or opening the sample's folder.
// The menu remembers the row, its lane and the selection it was opened for and
// ignores its answer when any of them changed while it was open.

namespace
{
// Zero stays unused because the popup menu returns it when dismissed. Bar n has the number
// fullLoop + n, so the range up to 36 has room for 16 bars. The ranges must not overlap, since the
// handler tells them apart by number alone.
enum MenuId
{
    splitHere = 1, copyItem, cutItem, pasteHere, duplicateItem, deleteItem, reverseItem, normalizeItem,
    selectAll, trimToSelection, resetTrim, undoItem, redoItem,
    fullLoop = 20, firstBar = 21, lastBar = 36,
    nudgeBeatEarlier = 40, nudgeBeatLater, nudgeStepEarlier, nudgeStepLater,
    gainFirst = 50, gainLast = 56,
    showInFileManager = 90
};

// Shares its order and length with gainTexts in buildWaveMenu and with the range
// gainFirst..gainLast: item 54 is index 4, -6 dB. The last step is below -40 dB, so
// changeSelectionGain reports it as a mute and not as a number.
constexpr float gainSteps[] = { 1.0f, 3.0f, -1.0f, -3.0f, -6.0f, -12.0f, -60.0f };
} // namespace

QuorvelAudioProcessorEditor::WaveMenuCapture QuorvelAudioProcessorEditor::captureWaveMenu (double at) const
{
    WaveMenuCapture c;
    c.row = selectedRow;
    c.lane = uiToEngineLane (selectedRow);
    c.selectionStart = selectionStart;
    c.selectionEnd = selectionEnd;
    c.at = at;
    c.hasSelection = selectionValid();
    return c;
}

// Reads the row, lane and selection from the snapshot, so what is enabled matches the state the
// answer is later checked against.
juce::PopupMenu QuorvelAudioProcessorEditor::buildWaveMenu (const WaveMenuCapture& c) const
{
    const bool sel = c.hasSelection;
    juce::PopupMenu menu;
    menu.addItem (splitHere, "Split here\tAlt+click");
    menu.addSeparator();
    menu.addItem (copyItem, "Copy\tCtrl+C", sel);
    menu.addItem (cutItem, "Cut\tCtrl+X", sel);
    menu.addItem (pasteHere, "Paste here\tCtrl+V");
    menu.addItem (duplicateItem, "Duplicate\tCtrl+D", sel);
    menu.addItem (deleteItem, "Delete\tDel", sel);
    menu.addSeparator();
    menu.addItem (reverseItem, "Reverse\tR");
    menu.addItem (normalizeItem, "Normalize\tN");
    menu.addSeparator();
    menu.addItem (selectAll, "Select all");
    menu.addItem (trimToSelection, "Trim to selection", sel);
    menu.addItem (resetTrim, "Reset trim");
    menu.addSeparator();
    menu.addItem (undoItem, "Undo\tCtrl+Z");
    menu.addItem (redoItem, "Redo\tCtrl+Y");
    menu.addSeparator();

    juce::PopupMenu volume;
    const char* gainTexts[] = { "+1 dB   (Up)", "+3 dB", "-1 dB   (Down)", "-3 dB", "-6 dB", "-12 dB", "Mute this piece" };
    for (int i = 0; i <= gainLast - gainFirst; ++i)
        volume.addItem (gainFirst + i, gainTexts[i], sel);
    menu.addSubMenu ("Volume of the selection", volume);
    menu.addSeparator();

    juce::PopupMenu crop;
    crop.addItem (fullLoop, "Full loop");
    const int known = knownBarsOfRow (c.row);
    // An unread or one-bar row gives 1, and the loop then adds nothing beyond the full loop.
    // Longer rows are listed up to bar 16, but cropToBar still divides by the real count: bar 16
    // of 20 is 0.75..0.8.
    const int bars = known >= 2 ? std::min (known, lastBar - fullLoop) : 1;
    for (int n = 1; bars >= 2 && n <= bars; ++n)
        crop.addItem (fullLoop + n, "Bar " + juce::String (n));
    menu.addSubMenu ("Crop to bar", crop);

    juce::PopupMenu nudge;
    nudge.addItem (nudgeBeatEarlier, "Earlier by 1 beat\tAlt+Left");
    nudge.addItem (nudgeBeatLater, "Later by 1 beat\tAlt+Right");
    nudge.addItem (nudgeStepEarlier, "Earlier by 1/16\tAlt+Shift+Left");
    nudge.addItem (nudgeStepLater, "Later by 1/16\tAlt+Shift+Right");
    menu.addSubMenu ("Nudge", nudge);
    menu.addSeparator();

    const auto path = processorRef.getLoadedSamplePath (c.lane);
    menu.addItem (showInFileManager, "Show in file manager",
                  path.isNotEmpty() && juce::File::isAbsolutePath (path) && juce::File (path).existsAsFile());
    return menu;
}

void QuorvelAudioProcessorEditor::showWaveMenu (const juce::MouseEvent& e)
{
    if (activeView.frames < 2)
        return;
    grabKeyboardFocus();
    const double q = snapFraction (waveformFractionAt (e.getEventRelativeTo (this).getPosition()));
    const double lo = std::min (selectionStart, selectionEnd), hi = std::max (selectionStart, selectionEnd);
    // A click inside the selection, or within 0.002 of it, keeps it for the menu; any other drops
    // it. With 0.25..0.5, a snapped click at 0.501 keeps it and one at 0.51 doesn't.
    if (! (selectionValid() && q >= lo - 0.002 && q <= hi + 0.002))
        selectionStart = selectionEnd = -1.0;
    waveCursor = q;
    repaint();

    // Taken after the selection has been settled above. An earlier snapshot could differ from the
    // editor's state and make the handler ignore the answer.
    const auto captured = captureWaveMenu (q);
    const auto screen = e.getScreenPosition();
    // The editor may be destroyed while the menu is open, so the callback holds a pointer that
    // turns null instead of a plain this.
    juce::Component::SafePointer<QuorvelAudioProcessorEditor> safe (this);
    buildWaveMenu (captured).showMenuAsync (
        juce::PopupMenu::Options().withTargetScreenArea ({ screen.x, screen.y, 1, 1 }),
        [safe, captured] (int result)
        {
            if (result != 0 && safe != nullptr)
                safe->handleWaveMenuResult (result, captured);
        });
}

void QuorvelAudioProcessorEditor::handleWaveMenuResult (int id, const WaveMenuCapture& c)
{
    using Edit = QuorvelAudioProcessor::WaveEditType;
    if (id == 0)
        return;
    // The menu acted on a row, lane and selection: when any changed while it was
    // open, its answer would land somewhere else.
    if (c.row != selectedRow || c.lane != uiToEngineLane (selectedRow) || c.selectionStart != selectionStart
        || c.selectionEnd != selectionEnd)
        return;
    // Calls the button's handler directly, so the menu and the button run the same code.
    const auto click = [] (juce::Button& b)
    {
        if (b.onClick)
            b.onClick();
    };

    switch (id)
    {
        case splitHere:
            // A split takes its point from selectionStart, so the clicked position is written
            // there first. Paste below reads waveCursor instead.
            waveCursor = selectionStart = selectionEnd = c.at;
            performWaveEdit (Edit::split);
            return;
        case copyItem: performWaveEdit (Edit::copy); return;
        case cutItem: performWaveEdit (Edit::cut); return;
        case pasteHere:
            waveCursor = c.at;
            performWaveEdit (Edit::paste);
            return;
        case duplicateItem: performWaveEdit (Edit::duplicate); return;
        case deleteItem: performWaveEdit (Edit::remove); return;
        case reverseItem: performWaveEdit (Edit::reverse); return;
        case normalizeItem: performWaveEdit (Edit::normalize); return;
        case selectAll:
            selectionStart = 0.0;
            selectionEnd = 1.0;
            repaint();
            return;
        case trimToSelection: click (waveEditButtons[0]); return;
        case resetTrim: click (waveEditButtons[1]); return;
        case undoItem: click (waveEditButtons[2]); return;
        case redoItem: click (waveEditButtons[3]); return;
        case nudgeBeatEarlier: nudgeLane (-4); return;
        case nudgeBeatLater: nudgeLane (4); return;
        case nudgeStepEarlier: nudgeLane (-1); return;
        case nudgeStepLater: nudgeLane (1); return;
        case showInFileManager:
        {
            // Looked up and tested again, since the file may have been moved or the sample
            // replaced while the menu was open.
            const auto path = processorRef.getLoadedSamplePath (c.lane);
            if (path.isNotEmpty() && juce::File::isAbsolutePath (path) && juce::File (path).existsAsFile())
                QuorvelDesktopOpen::open (juce::File (path).getParentDirectory().getFullPathName());
            return;
        }
        default: break;
    }
    if (id >= gainFirst && id <= gainLast)
        changeSelectionGain (gainSteps[id - gainFirst]);
    else if (id >= fullLoop && id <= lastBar)
        cropToBar (id - fullLoop);
}
