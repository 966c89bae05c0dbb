#pragma once

// SAVE GROOVE, LOAD GROOVE and ADD PACKS without the window: the dialogs they
// open through the editor's seam and what their answers do. The groove file
// itself is written and checked by the processor (it refuses anything that is
// not a regular file starting with the state's magic and length, and changes
// nothing then); packs are registered and indexed by the library.
//
// Threads: message thread only. Answers that come after the object is gone do
// nothing.

#include "editor/EditorSeam.h"
#include "processor/PluginProcessor.h"

#include <memory>

class FileDialogs
{
public:
    FileDialogs (QuorvelAudioProcessor& processor, EditorSeam& seam);

    /** Run after a groove loaded, and after pack folders were added. */
    std::function<void()> onGrooveLoaded, onPacksAdded;

    /** Documents/Lumbrant/Grooves. */
    static juce::File groovesFolder();
    /** "My Groove 2024-05-01 12-00.lmgroove". */
    static juce::String defaultGrooveName (const juce::Time& time);

    void saveGroove();
    void loadGroove();
    void addPacks();

    /** The dialogs' answers. */
    void saveGrooveTo (const juce::File& chosen);
    void loadGrooveFrom (const juce::File& chosen);
    void addPackFolders (const juce::Array<juce::File>& chosen);

private:
    QuorvelAudioProcessor& processor;
    EditorSeam& seam;
    std::shared_ptr<bool> alive = std::make_shared<bool> (true);
};
