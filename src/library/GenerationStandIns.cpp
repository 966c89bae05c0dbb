// Stand-ins for the parts of generation that are not built yet, so that the
// worker and generate-all run end to end: the loop re-render pass. Each is
// replaced whole by its own feature.
//
// Threads: the generation worker only.

#include "processor/PluginProcessor.h"

// Replaced by the loop re-render pass: until it lands a loop keeps the render it
// was committed with.
void QuorvelAudioProcessor::maintainLoopRender() {}
