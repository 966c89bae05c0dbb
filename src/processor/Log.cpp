#include "processor/PluginProcessor.h"

namespace
{
constexpr juce::int64 logSizeLimit = 300000; // bytes; a larger log is deleted before the next line

juce::String timeOfDay()
{
    const auto now = juce::Time::getCurrentTime();
    return juce::String (now.getHours()) + ":" + juce::String (now.getMinutes()).paddedLeft ('0', 2) + ":"
         + juce::String (now.getSeconds()).paddedLeft ('0', 2);
}
} // namespace

juce::File QuorvelAudioProcessor::dataFolder()
{
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory).getChildFile ("Quorvel");
}

juce::File QuorvelAudioProcessor::libraryIndexFile()
{
    return dataFolder().getChildFile ("library_index.txt");
}

juce::File QuorvelAudioProcessor::logFile()
{
    return libraryIndexFile().getSiblingFile ("lumbrant_log.txt");
}

void QuorvelAudioProcessor::appendLog (const juce::String& message)
{
    // A log that cannot be written must never disturb the caller: every failure
    // here loses the line and nothing else.
    try
    {
        const std::lock_guard<std::mutex> lock (logMutex);
        const auto file = logFile();
        if (! file.getParentDirectory().createDirectory())
            return;
        if (file.existsAsFile() && file.getSize() > logSizeLimit)
            file.deleteFile();

        const auto text = (timeOfDay() + "  " + message + "\n").replace ("\r\n", "\n").replace ("\n", "\r\n");
        // The stream writes the line when it closes. No flush: on this platform
        // it syncs the file to disk, which costs milliseconds per line (and the
        // plug-in logs several while a host opens and closes it) for a
        // diagnostic log that a crash of the host does not lose anyway.
        juce::FileOutputStream out (file);
        if (out.openedOk())
            out.writeText (text, false, false, nullptr);
    }
    catch (...)
    {
    }
}
