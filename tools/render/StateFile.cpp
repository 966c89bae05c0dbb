/*
 * Accepts a saved state only if a trial parse finds the expected root tag; the caller gets the raw
 * bytes, not the parsed document.
 */
#include "StateFile.h"

#include "processor/PluginProcessor.h"
#include "processor/StateContainer.h"

namespace lumbrant::render
{
juce::String readStateFile (const juce::File& file, juce::MemoryBlock& state)
{
    const auto size = file.getSize();
    // The size is tested before the load, so an oversized file is never read into memory.
    const bool readable = file.existsAsFile() && size > 0 && size <= QuorvelAudioProcessor::grooveFileByteLimit
                       && file.loadFileAsData (state);
    const auto document = readable ? QuorvelStateContainer::parse (state.getData(), state.getSize())
                                   : QuorvelStateContainer::Document();
    // After a refusal here `state` may already hold the rejected bytes.
    if (document.root == nullptr || ! document.root->hasTagName ("QUORVEL_LIBRARY"))
        return "state file refused (missing, unreadable or not a LUMBRANT state): " + file.getFullPathName();
    return {};
}
} // namespace lumbrant::render
