#pragma once

// The in-process groove job of lumbrant-render: register sample folders as packs,
// wait for the library to index them, send GENERATE ALL (or run the --steps in
// order: generates, undos, redos and FLIPs, each waited for), wait until it is
// served, then play the groove with a running host transport and write it to a WAV file.
//
// Threads: the main thread, with JUCE initialised (ScopedJuceInitialiser_GUI).
// The processor's own workers index and generate; this thread only posts,
// polls with deadlines and plays the audio callback in 512-sample blocks.

#include "Options.h"

namespace lumbrant::render
{
/** Runs the job; the process exit code (0 on success, non-zero with a message
    on standard error for a missing or empty folder, a timeout or a failed write). */
int runGrooveJob (const Options& options);
} // namespace lumbrant::render
