#pragma once

#include "Options.h"

namespace lumbrant::render
{
/** Loads a VST3 bundle through JUCE's VST3 hosting, as a host would, plays it
    with a running transport, prints its facts as `key: value` lines and writes
    its output to a WAV file. Message thread. Returns the process exit code. */
int hostVst3 (const Options& options);
} // namespace lumbrant::render
