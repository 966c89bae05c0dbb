#include "editor/PluginEditor.h"

// Entry points of the window's later parts: export and drag-out, the groove and
// pack dialogs, the pack scope, the step editor and the mixer. Until each is
// built it is a stand-in here that does nothing (and reports nothing done), so
// every control that calls it is already wired.

void QuorvelAudioProcessorEditor::refreshLibrary() {}
void QuorvelAudioProcessorEditor::showPackPicker() {}
void QuorvelAudioProcessorEditor::showScopeContextMenu() {}
void QuorvelAudioProcessorEditor::stepPackScope (int) {}
void QuorvelAudioProcessorEditor::chooseExportDestination (int, bool) {}
void QuorvelAudioProcessorEditor::showExportMenu (int) {}
bool QuorvelAudioProcessorEditor::copyAudioToClipboard (int)
{
    return false;
}
void QuorvelAudioProcessorEditor::dragOutAudio (int) {}
void QuorvelAudioProcessorEditor::dragOutMidi (int) {}
void QuorvelAudioProcessorEditor::showGrooveSaveDialog() {}
void QuorvelAudioProcessorEditor::showGrooveLoadDialog() {}
void QuorvelAudioProcessorEditor::showPackFolderChooser() {}
void QuorvelAudioProcessorEditor::openStepEditor() {}
