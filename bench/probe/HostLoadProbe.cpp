// A host's first load of the module, in a process of its own: as in a host
// that never loaded it, neither the module nor the libraries it needs are
// mapped yet. The program links none of the engine's own code, only JUCE's
// hosting, and the linker keeps only the libraries that code calls.
//
// JUCE's VST3 hosting scans the bundle (which opens the module, builds a scan
// instance and closes it), then builds the real instance and closes that. The
// times go to stdout as `scan <ms>`, `instance <ms>`, `load <ms>` (the two
// together) and `close <ms>`; the benchmark BM_HostLoad reads them.
//
//   lumbrant-hostload-probe BUNDLE.vst3

#include <juce_audio_processors/juce_audio_processors.h>

#include <chrono>
#include <iostream>

namespace
{
using Clock = std::chrono::steady_clock;

double msBetween (Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double, std::milli> (to - from).count();
}
} // namespace

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::cerr << "usage: lumbrant-hostload-probe BUNDLE.vst3" << std::endl;
        return 2;
    }

    // A host has its message loop long before it loads a plug-in.
    const juce::ScopedJuceInitialiser_GUI juce;
    const auto bundle = juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]).getFullPathName();
    juce::VST3PluginFormat format;

    const auto started = Clock::now();
    juce::OwnedArray<juce::PluginDescription> types;
    format.findAllTypesForFile (types, bundle);
    const auto scanned = Clock::now();
    if (types.isEmpty())
    {
        std::cerr << "lumbrant-hostload-probe: no VST3 plug-in class in " << bundle << std::endl;
        return 3;
    }

    juce::String error;
    auto plugin = format.createInstanceFromDescription (*types.getFirst(), 44100.0, 512, error);
    const auto made = Clock::now();
    if (plugin == nullptr)
    {
        std::cerr << "lumbrant-hostload-probe: the plug-in did not load: " << error << std::endl;
        return 4;
    }
    plugin.reset();
    const auto closed = Clock::now();

    std::cout << "scan " << msBetween (started, scanned) << "\n"
              << "instance " << msBetween (scanned, made) << "\n"
              << "load " << msBetween (started, made) << "\n"
              << "close " << msBetween (made, closed) << std::endl;
    return 0;
}
