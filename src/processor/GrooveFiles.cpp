// Groove files (".lmgroove"): the plug-in state, byte for byte, stored as a file
// by the editor's SAVE GROOVE and read back through setStateInformation by LOAD
// GROOVE.
//
// Threads: the message thread (the editor's groove dialogs) or any thread but the
// audio thread; never with `laneLock` held on entry. The file is written through a
// temporary sibling renamed over the target, so a failed save leaves the old file
// (a device or pipe is written in place, a link's file replaced: FileReplace.h).

#include "processor/PluginProcessor.h"

#include "processor/StateContainer.h"

#include "analysis/RegularFile.h"
#include "library/FileReplace.h"

#include <cstring>

bool QuorvelAudioProcessor::saveGrooveToFile (const juce::File& file)
{
    try
    {
        juce::MemoryBlock state;
        getStateInformation (state);
        if (state.isEmpty())
            return false;

        const auto target = file.withFileExtension ("lmgroove");
        juce::String failure;
        if (! QuorvelFiles::replaceWithBytes (target, state.getData(), state.getSize(), &failure))
        {
            appendLog ("GROOVE save failed: " + target.getFullPathName() + "  " + failure);
            return false;
        }
        appendLog ("GROOVE saved: " + target.getFullPathName());
        return true;
    }
    catch (...)
    {
        appendLog ("GROOVE save failed (out of memory): " + file.getFullPathName());
        return false;
    }
}

bool QuorvelAudioProcessor::loadGrooveFromFile (const juce::File& file)
{
    try
    {
        // A named pipe passes existsAsFile and would block the open: regular files only.
        if (! QuorvelFiles::isRegularFile (file))
        {
            appendLog ("GROOVE load refused  not a regular file  " + file.getFullPathName());
            return false;
        }
        const auto size = file.getSize();
        if (size < 9 || size > grooveFileByteLimit)
        {
            appendLog ("GROOVE load refused  empty or too large  " + file.getFullPathName());
            return false;
        }

        // The first bytes tell a state from any other file before it is read whole.
        juce::FileInputStream in (file);
        uint32_t head[2] {};
        if (! in.openedOk() || in.read (head, (int) sizeof (head)) != (int) sizeof (head)
            || juce::ByteOrder::swapIfBigEndian (head[0]) != QuorvelStateContainer::magic)
        {
            appendLog ("GROOVE load refused  not a groove file  " + file.getFullPathName());
            return false;
        }

        juce::MemoryBlock bytes;
        bytes.setSize ((size_t) size);
        std::memcpy (bytes.getData(), head, sizeof (head));
        const auto rest = (int) (size - (juce::int64) sizeof (head));
        if (in.read (static_cast<char*> (bytes.getData()) + sizeof (head), rest) != rest)
        {
            appendLog ("GROOVE load refused  unreadable  " + file.getFullPathName());
            return false;
        }

        const auto document = QuorvelStateContainer::parse (bytes.getData(), bytes.getSize());
        if (document.root == nullptr || ! document.root->hasTagName ("QUORVEL_LIBRARY"))
        {
            appendLog ("GROOVE load refused  not a groove file  " + file.getFullPathName());
            return false;
        }

        restoreStateDocument (document);
        appendLog ("GROOVE loaded: " + file.getFullPathName());
        return true;
    }
    catch (...)
    {
        appendLog ("GROOVE load refused  out of memory  " + file.getFullPathName());
        return false;
    }
}
