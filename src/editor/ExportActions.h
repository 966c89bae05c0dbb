#pragma once

// What the window's export controls do, without the window: which lanes are
// written, where and under which names, what is asked before a file is
// replaced and what the user is told. The editor's export pills, row buttons
// and the mixer call these with an engine lane (0..8) or -1 for all lanes;
// dialogs, notices, drags and the clipboard go through the editor's seam.
//
// Drag-out and clipboard files go to Music/Lumbrant/Dragged Loops (WAV) and
// Dragged MIDI. A host may play such a file in place, so these files are never
// replaced or deleted: a name already taken gets _2, _3... before the
// extension. Every export is rendered synchronously on the message thread by
// the processor (its render takes the lane lock only to copy the lanes).
//
// Threads: message thread only. Answers of dialogs that come after the object
// is gone do nothing (they hold a weak reference to it).

#include "editor/EditorSeam.h"
#include "processor/PluginProcessor.h"

#include <array>
#include <memory>

class ExportActions
{
public:
    /** The window's row order and each screen row's file tag when asked. */
    struct Rows
    {
        std::array<int, 9> order { { 0, 5, 2, 1, 3, 4, 6, 7, 8 } };
        std::array<juce::String, 9> tags;
    };

    ExportActions (QuorvelAudioProcessor& processor, EditorSeam& seam, std::function<Rows()> rows);

    /** KICK, CLAP, HI_HAT, PERC_1, PERC_2, BASS, SYNTH, VOCAL, TOP_LOOP; above 8 TOP_LOOP. */
    static juce::String laneTag (int lane);
    /** "KICK", "HI-HAT", ... for notices; "ALL CHANNELS" for -1. */
    static juce::String laneName (int lane);
    /** Music/Lumbrant/Dragged Loops, or Dragged MIDI. */
    static juce::File dragFolder (bool midi);
    /** `file`, or the first of file_2, file_3... that does not exist yet. */
    static juce::File freeName (const juce::File& file);

    /** The export menu: 1 "Export full mix (WAV)" or "Export channel (WAV)",
        and for -1 also 3 "Export nine separate WAV stems". */
    static juce::PopupMenu buildExportMenu (int lane);
    void exportMenuResult (int lane, int result);

    /** The save dialog of one lane or the mix (MIDI of -1: a folder for nine files). */
    void chooseExportDestination (int lane, bool midi);
    /** The save dialog's answer: forces the extension, asks before replacing. */
    void exportToChosenFile (const juce::File& chosen, int lane, bool midi);
    /** Nine stems or nine MIDI files into a folder, asking once before replacing. */
    void exportStems (const juce::File& folder);
    void exportNineMidi (const juce::File& folder);

    /** Writes the lane's loop (or every audible one for -1) into the drag
        folder; the full paths written. */
    juce::StringArray bounceLoopsToFiles (int lane);
    /** Bounces and offers the files for a drag; false when nothing was offered. */
    bool dragOutAudio (int lane);
    /** Bounces and puts the paths on the clipboard; false when nothing was copied. */
    bool copyAudioToClipboard (int lane);
    /** Writes the lane's MIDI into the MIDI drag folder and offers it for a drag. */
    void dragOutMidi (int lane);

    /** The drag's file URL of a path (X11 receivers want file:// URLs). */
    static juce::String dragUrl (const juce::String& path);

private:
    bool hasAudio (int lane) const;
    void writeAll (const juce::File& folder, bool midi);
    void logFailure (const char* what, const juce::File& file, const juce::String& why = {}) const;

    QuorvelAudioProcessor& processor;
    EditorSeam& seam;
    std::function<Rows()> rows;
    std::shared_ptr<bool> alive = std::make_shared<bool> (true);
};
