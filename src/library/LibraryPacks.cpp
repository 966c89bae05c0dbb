#include "processor/PluginProcessor.h"

void QuorvelAudioProcessor::restoreGlobalLibrary() {}
