// The processor's entry points to the content classification. They read only
// the file and the format manager given, so any thread that passes its own
// manager may call them (the library's analysis threads do).

#include "processor/PluginProcessor.h"

#include "library/ContentClassifier.h"

int QuorvelAudioProcessor::categoriseFileWith (juce::AudioFormatManager& manager, const juce::File& file, bool loop)
{
    return QuorvelSampleClass::categoriseFileWith (manager, file, loop);
}

int QuorvelAudioProcessor::categoriseFile (const juce::File& file, bool loop)
{
    return categoriseFileWith (formatManager, file, loop);
}

int QuorvelAudioProcessor::refineSampleCategory (const juce::File& file, int category, bool loop,
                                                 double durationSeconds)
{
    return QuorvelSampleClass::refineSampleCategory (file, category, loop, durationSeconds);
}
