/*
 * Connects the window's buttons and menus to the export and file dialog helpers. Both helpers are
 * built on the window's seam and keep calling back into the window, so they are created, replaced
 * and destroyed together with it in a fixed order. Most of the other methods just forward to one
 * of them.
 */
#include "editor/PluginEditor.h"

// The window's side of export, drag-out, the clipboard and the groove and pack
// dialogs: ExportActions and FileDialogs decide; these methods anchor menus,
// map rows and refresh the window after an answer.

std::unique_ptr<ExportActions> QuorvelAudioProcessorEditor::makeExportActions()
{
    return std::make_unique<ExportActions> (processorRef, *seam,
                                            [this]
                                            {
                                                ExportActions::Rows rows;
                                                rows.order = rowOrder;
                                                // Filled when an export asks, so the tags belong to
                                                // the row order copied just above and not to the one
                                                // at construction.
                                                for (int r = 0; r < rowCount; ++r)
                                                    rows.tags[(size_t) r] = fileTagForRow (r);
                                                return rows;
                                            });
}

std::unique_ptr<FileDialogs> QuorvelAudioProcessorEditor::makeFileDialogs()
{
    auto dialogs = std::make_unique<FileDialogs> (processorRef, *seam);
    // The callbacks work on this window's own members, so the dialogs must not outlive it.
    dialogs->onGrooveLoaded = [this]
    {
        // The loaded samples come in over the next seconds: keep refreshing the rows.
        refreshCountdown = 120;
        refreshSampleNames();
        refreshTuneControls();
    };
    dialogs->onPacksAdded = [this] { packsAdded(); };
    return dialogs;
}

void QuorvelAudioProcessorEditor::useSeam (std::unique_ptr<EditorSeam> replacement)
{
    // The order matters: both helpers are built on the old seam, so they go before it is replaced
    // and are rebuilt on the new one. An export dialog still open on the old seam finds its asker
    // gone and does nothing.
    fileDialogs.reset();
    exportActions.reset();
    seam = std::move (replacement);
    exportActions = makeExportActions();
    fileDialogs = makeFileDialogs();
}

void QuorvelAudioProcessorEditor::closeDialogs()
{
    // Deleted here and now: a call-out box's dismiss() would only post its deletion.
    packCallOut.reset();
    packPicker.reset();
    // Deleting a null pointer does nothing, so no check for an open dialog is needed.
    delete stepDialog.getComponent();
    fileDialogs.reset();
    exportActions.reset();
    // Last, because the helpers above were built on it. From here on exportActions and fileDialogs
    // are null, so the forwarding methods below must not be called until useSeam() has rebuilt
    // them.
    seam.reset();
}

void QuorvelAudioProcessorEditor::showExportMenu (int lane)
{
    // The fallback for all lanes, and for a lane found in no row. Otherwise the menu opens at the
    // drag button of the row showing the lane: in the default order lane 5 is row 1.
    juce::Component* anchor = &exportAudioPill;
    if (lane >= 0)
        for (int r = 0; r < rowCount; ++r)
            if (rowOrder[(size_t) r] == lane)
                anchor = &row (r).dragButton;

    // The menu answers later, when the window may be gone or its dialogs closed. The callback
    // therefore checks both the window and exportActions before using them.
    juce::Component::SafePointer<QuorvelAudioProcessorEditor> safe (this);
    ExportActions::buildExportMenu (lane).showMenuAsync (juce::PopupMenu::Options().withTargetComponent (anchor),
                                                         [safe, lane] (int result)
                                                         {
                                                             if (safe != nullptr && safe->exportActions != nullptr)
                                                                 safe->exportActions->exportMenuResult (lane, result);
                                                         });
}

void QuorvelAudioProcessorEditor::chooseExportDestination (int lane, bool midi)
{
    exportActions->chooseExportDestination (lane, midi);
}

bool QuorvelAudioProcessorEditor::copyAudioToClipboard (int lane)
{
    return exportActions->copyAudioToClipboard (lane);
}

void QuorvelAudioProcessorEditor::dragOutAudio (int lane)
{
    exportActions->dragOutAudio (lane);
}

void QuorvelAudioProcessorEditor::dragOutMidi (int lane)
{
    exportActions->dragOutMidi (lane);
}

void QuorvelAudioProcessorEditor::showGrooveSaveDialog()
{
    fileDialogs->saveGroove();
}

void QuorvelAudioProcessorEditor::showGrooveLoadDialog()
{
    fileDialogs->loadGroove();
}

void QuorvelAudioProcessorEditor::showPackFolderChooser()
{
    fileDialogs->addPacks();
}

void QuorvelAudioProcessorEditor::packsAdded()
{
    refreshLibrary();
    statusLabel.setText ("INDEXING... " + juce::String (processorRef.getLibraryFileCount()) + " IN LIBRARY",
                         juce::dontSendNotification);
    // Handled here: the timer need not refresh the library again for it.
    libraryChangeSeen = processorRef.libraryChangeCount.load();
}
