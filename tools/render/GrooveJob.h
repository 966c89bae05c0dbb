#pragma once

// The in-process groove job of lumbrant-render: register sample folders as packs,
// wait for the library to index them, send GENERATE ALL, wait until it is served
// (or, with --lane and no --library, load the files given into their lanes
// instead), run the --steps in order (generates, undos, redos and FLIPs, each
// waited for; they replace the single GENERATE ALL), apply the lane options,
// then play the groove with a running host transport (changing the tempo, target
// key and swing at the times asked), print what each loop lane was last rendered
// for, and write the audio to a WAV file.
//
// Threads: the main thread, with JUCE initialised (ScopedJuceInitialiser_GUI).
// The processor's own workers index and generate; this thread only posts,
// polls with deadlines and plays the audio callback in 512-sample blocks, keeping
// a real host's pace after a change until the loops are re-rendered for it.

#include "Options.h"

namespace lumbrant::render
{
/** Runs the job; the process exit code (0 on success, 2 for a lane option the
    processor refuses, 1 with a message on standard error for a missing or empty
    folder, a file that does not load, a timeout or a failed write). */
int runGrooveJob (const Options& options);
} // namespace lumbrant::render
