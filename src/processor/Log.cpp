#include "processor/PluginProcessor.h"

#include "library/FileReplace.h"

namespace
{
constexpr juce::int64 logSizeLimit = 300000; // bytes; a larger log is emptied before the next line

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

        const auto text = (timeOfDay() + "  " + message + "\n").replace ("\r\n", "\n").replace ("\n", "\r\n");
        // A log over the limit starts afresh with this line; a log that is a
        // link, a device or a pipe stays one (the rule of every writer).
        QuorvelFiles::appendBytes (file, text.toRawUTF8(), text.getNumBytesAsUTF8(), logSizeLimit);
    }
    catch (...)
    {
    }
}
