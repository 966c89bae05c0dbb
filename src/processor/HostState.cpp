/*
 * Saves a root element carrying just the version; loading checks the data's form and logs a
 * mismatch, but reads no value back.
 */
#include "processor/PluginProcessor.h"

// The host-saved state: the framework's binary XML container, root
// "QUORVEL_LIBRARY", "stateVersion" 14.

void QuorvelAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    juce::XmlElement root ("QUORVEL_LIBRARY");
    root.setAttribute ("stateVersion", 14);
    copyXmlToBinary (root, destData);
}

void QuorvelAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes <= 0)
        return;
    // Null when the bytes don't parse, so it is tested before the tag.
    const auto xml = getXmlFromBinary (data, sizeInBytes);
    if (xml == nullptr || ! xml->hasTagName ("QUORVEL_LIBRARY"))
        appendLog ("STATE ignored: not a plug-in state");
}
