#include "processor/PluginProcessor.h"

void QuorvelAudioProcessor::prepareEffects (double) {}
