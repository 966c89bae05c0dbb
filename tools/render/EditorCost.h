#pragma once

// --editor of lumbrant-render: what the plug-in's window costs a host, measured
// as a user gets it. JUCE's VST3 hosting opens the module's own window in a
// desktop window at the asked size (a host resize: the size passes the window's
// limits), an audio thread of the tool's own calls processBlock at the pace of a
// sound card with the host's transport running (or stopped), and the real
// message loop runs for the asked time: the window's own timers, its paints and
// the X events that complete them, as in a host. The process's CPU time outside
// the audio thread over that time is printed as a share of one core; the
// window's timer ticks a second, over the whole time the window was open, come
// from the line the module writes into its log when its window closes
// ("EDITOR CLOSED  ticks N in S s"). A window whose paints keep the message
// thread past the measurement is reported with the time it held it.
//
// Threads: the main thread is the host's message thread and owns the window;
// the audio thread runs from before the window opens until after it closed and
// touches only the plug-in's processBlock and the transport.

#include "Options.h"
#include "common/HostTransport.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace lumbrant::render
{
/** Measures the window of a prepared plug-in that plays with `transport` (set
    running or stopped by the caller), printing "editor window: WxH",
    "editor cpu: N % of one core", "audio cpu: N % of one core" and
    "editor ticks: N per second" (and "editor held the loop: N s past the
    measurement" when it did). Returns the process exit code: 0, or 1 with a
    message when the window does not open or the measurement was cut short. */
int measureEditor (juce::AudioPluginInstance& plugin, HostTransport& transport, const Options& options);
} // namespace lumbrant::render
