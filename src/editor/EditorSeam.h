#pragma once

// What the window asks of the desktop when it exports, loads and saves: file
// and folder choosers, the replace question, notices, external file drags and
// the clipboard, and the time of day used in file names. The editor's own seam
// (DesktopSeam) shows JUCE's dialogs and owns them; tests put a fake in its
// place and answer the dialogs themselves.
//
// Threads: message thread only. Answers arrive later, on the message thread;
// whoever asks makes sure its callback does nothing once the asker is gone.

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

class EditorSeam
{
public:
    /** A file or folder dialog. `save` asks for one file to write (the dialog
        never warns about an existing file: the caller asks about the file it
        will actually write); otherwise one file, or folders (several when
        `multiple`), to open. */
    struct Chooser
    {
        juce::String title;
        juce::File start;
        juce::String pattern;
        bool save = false;
        bool folders = false;
        bool multiple = false;
    };

    /** The chosen files; empty when the dialog was cancelled. */
    using Chosen = std::function<void (const juce::Array<juce::File>&)>;

    virtual ~EditorSeam() = default;

    /** Opens a chooser; a chooser still open is closed first (one at a time). */
    virtual void choose (const Chooser& chooser, Chosen onResult) = 0;
    /** Asks a yes/no question with the buttons `yes` and "Cancel". */
    virtual void ask (const juce::String& title, const juce::String& body, const juce::String& yes,
                      std::function<void (bool)> onAnswer) = 0;
    /** The in-window notice card (kind 0 information, 1 warning). */
    virtual void notify (int kind, const juce::String& title, const juce::String& body, const juce::String& detail) = 0;
    /** Starts an external drag of these file URLs, offered for copying; false
        when no drag started. */
    virtual bool dragFiles (const juce::StringArray& urls) = 0;
    /** Puts text on the system clipboard. */
    virtual void copyText (const juce::String& text) = 0;
    /** The local time of day for file names. */
    virtual juce::Time now() { return juce::Time::getCurrentTime(); }
};
