#pragma once

#include "Options.h"

namespace lumbrant::render
{
/** Loads a VST3 bundle through JUCE's VST3 hosting, as a host would, restores
    --state-in into it if given, plays it with a running transport, prints its
    facts as `key: value` lines and writes its output to a WAV file; with
    --editor it measures the module's window instead (EditorCost.h). Message
    thread. Returns the process exit code. */
int hostVst3 (const Options& options);
} // namespace lumbrant::render
