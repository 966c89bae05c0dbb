// "library_report.txt": the library counted by category, written by the library
// worker after its last queued pack. Holds `laneLock` only while counting.

#include "processor/PluginProcessor.h"

#include "library/FileReplace.h"
#include "library/SampleCategory.h"

#include <array>

void QuorvelAudioProcessor::writeLibraryReport()
{
    constexpr int codeCount = SampleCategory::lastSubCode + 1; // 0..15
    constexpr int listedLimit = 1000;

    try
    {
        int total = 0, unidentified = 0;
        std::array<int, codeCount> counts {};
        juce::StringArray unidentifiedPaths;
        {
            const juce::ScopedLock lock (laneLock);
            total = (int) libraryFiles.size();
            for (const auto& entry : libraryFiles)
            {
                if (entry.category >= 0 && entry.category < codeCount)
                {
                    ++counts[(size_t) entry.category];
                }
                else
                {
                    ++unidentified;
                    if (unidentifiedPaths.size() < listedLimit)
                        unidentifiedPaths.add (entry.file.getFullPathName());
                }
            }
        }

        juce::String text;
        text << "LUMBRANT - library report\n"
             << "Files in the library: " << total << "\n"
             << "\n";
        // Sub-codes have lines of their own; they are not added to their parents.
        for (int code = 0; code < codeCount; ++code)
            if (counts[(size_t) code] > 0)
                text << juce::String (SampleCategory::name (code)).paddedRight (' ', 18) << counts[(size_t) code] << "\n";
        text << "\n"
             << "NOT IDENTIFIED (unreadable, silent or damaged files): " << unidentified << "\n";
        for (const auto& path : unidentifiedPaths)
            text << "  " << path << "\n";

        text = text.replace ("\r\n", "\n").replace ("\n", "\r\n");
        QuorvelFiles::replaceWithBytes (libraryIndexFile().getSiblingFile ("library_report.txt"), text.toRawUTF8(),
                                        text.getNumBytesAsUTF8());
    }
    catch (...)
    {
        // A report that cannot be written is written again after the next pack.
    }
}
