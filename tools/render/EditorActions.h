#pragma once

// --bounce, --copy-audio and --export-stems of lumbrant-render: the editor's
// export actions run through a real editor window on the X display, once the
// lanes are filled. The window's own rows decide the lanes and file names;
// notices print on standard output and a "Replace files?" question is
// answered yes (the command line asked for the files).
//
// Threads: the main thread with JUCE initialised and an X display.

#include "Options.h"

class QuorvelAudioProcessor;

namespace lumbrant::render
{
/** Runs the asked actions; the exit code (1 with a message when the window
    did not open or nothing was written). */
int runEditorActions (QuorvelAudioProcessor& processor, const Options& options);
} // namespace lumbrant::render
