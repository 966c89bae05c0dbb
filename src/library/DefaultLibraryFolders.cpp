/*
 * Lists the candidate library folders and picks the first one with something in it, testing the
 * disk afresh on each call.
 */
#include "library/DefaultLibraryFolders.h"

#include "processor/PluginProcessor.h"

namespace QuorvelDefaultLibrary
{
juce::Array<juce::File> folders()
{
    const auto userData = juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory);
    const auto sharedData = juce::File::getSpecialLocation (juce::File::commonApplicationDataDirectory);

    // The order is the priority: when several of these folders hold files, firstUsable takes the
    // earliest.
    return {
        juce::File ("/usr/local/share/ferrovale/lumbrant/library"),
        juce::File ("/usr/share/ferrovale/lumbrant/library"),
        userData.getChildFile ("Ferrovale").getChildFile ("Lumbrant").getChildFile ("Library"),
        sharedData.getChildFile ("Lumbrant").getChildFile ("Library"),
        userData.getChildFile ("Lumbrant").getChildFile ("Library"),
        QuorvelAudioProcessor::dataFolder().getChildFile ("Library"),
    };
}

juce::File firstUsable()
{
    for (const auto& folder : folders())
    {
        if (! folder.isDirectory())
            continue;

        // The first entry ends the search, so a large library is not listed in full; an empty
        // folder skips the body and the next one is tried.
        for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFilesAndDirectories))
        {
            juce::ignoreUnused (entry);
            return folder;
        }
    }
    return {};
}
} // namespace QuorvelDefaultLibrary
