#pragma once

// The lane options of lumbrant-render: sample files for lanes, every lane effect
// (equaliser, transient shaper, sidechain pump, the six effects), host parameters
// and waveform edits. Each is checked when the command line is read - an unknown
// key or a value out of range is an error there - and applied later, once the
// lanes are filled, through the processor's public calls, as the editor makes them.
//
// Threads: the main thread of lumbrant-render.

#include "Options.h"

#include <ostream>

namespace lumbrant::render
{
/** Reads the value of one lane option (--lane, --eq, --eq-opt, --shaper, --pump,
    --fx, --param, --edit) into `options`; returns an error text, empty on success. */
juce::String parseLaneOption (const juce::String& flag, const juce::String& value, Options& options);

/** One line per lane: its level, peak and analysis meters and those of its
    compressor, transient shaper, stereo stage and pump. */
void printMeters (const QuorvelAudioProcessor& processor, std::ostream& out);
} // namespace lumbrant::render
