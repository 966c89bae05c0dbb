#include "Vst3Host.h"

#include "EditorCost.h"
#include "StateFile.h"
#include "common/HostTransport.h"
#include "common/WavOutput.h"

#include <algorithm>
#include <cmath>
#include <iostream>
#include <utility>
#include <vector>

namespace lumbrant::render
{
namespace
{
void fact (const juce::String& key, const juce::String& value)
{
    std::cout << key << ": " << value << std::endl;
}

juce::String busNames (juce::AudioPluginInstance& plugin, bool isInput)
{
    juce::StringArray names;
    for (int i = 0; i < plugin.getBusCount (isInput); ++i)
        if (auto* bus = plugin.getBus (isInput, i))
            names.add (bus->getName() + " (" + juce::String (bus->getNumberOfChannels()) + ")");
    return names.isEmpty() ? juce::String ("none") : names.joinIntoString (", ");
}

/** Restores a --state-in file into the prepared module as a host restores a
    project: the module's component state is the plug-in's own state bytes, which
    JUCE's VST3 hosting keeps inside its own wrapper. One block with the transport
    running first tells the module the host tempo, which the samples it reloads
    are fitted to; one stopped block after it lets every lane start on its own
    when the transport starts, as when the user presses play. An --offline render
    plays neither: it is a session exported as soon as it opens, restored before
    the host has told any tempo. Returns an error text, empty on success. */
juce::String restoreState (juce::AudioPluginInstance& plugin, const Options& options)
{
    juce::MemoryBlock state;
    if (const auto problem = readStateFile (options.stateIn, state); problem.isNotEmpty())
        return problem;

    HostTransport priming (options.bpm, options.sampleRate);
    plugin.setPlayHead (&priming);
    if (! options.offline)
        playBlocks (plugin, priming, nullptr, options.blockSize, options.blockSize);

    juce::XmlElement hosted ("VST3PluginState");
    hosted.createNewChildElement ("IComponent")->addTextElement (state.toBase64Encoding());
    juce::MemoryBlock hostState;
    juce::AudioProcessor::copyXmlToBinary (hosted, hostState);
    plugin.setStateInformation (hostState.getData(), (int) hostState.getSize());

    priming.setPlaying (false);
    if (! options.offline)
        playBlocks (plugin, priming, nullptr, options.blockSize, options.blockSize);
    plugin.setPlayHead (nullptr);
    return {};
}

/** The frame of each --tempo-at change, in time order. */
std::vector<std::pair<int, double>> tempoChanges (const Options& options)
{
    std::vector<std::pair<int, double>> changes;
    for (const auto& change : options.changes)
        if (change.kind == TimedChange::Kind::tempo)
            changes.emplace_back ((int) std::lround (change.seconds * options.sampleRate), change.value);
    std::stable_sort (changes.begin(), changes.end(), [] (const auto& x, const auto& y) { return x.first < y.first; });
    return changes;
}
} // namespace

int hostVst3 (const Options& options)
{
    const juce::File bundle = juce::File::getCurrentWorkingDirectory().getChildFile (options.vst3Bundle);
    if (! bundle.exists())
    {
        std::cerr << "lumbrant-render: no VST3 bundle at " << bundle.getFullPathName() << std::endl;
        return 2;
    }

    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> types;
    format.findAllTypesForFile (types, bundle.getFullPathName());
    if (types.isEmpty())
    {
        std::cerr << "lumbrant-render: " << bundle.getFullPathName() << " holds no VST3 plug-in class" << std::endl;
        return 3;
    }

    const auto& description = *types.getFirst();
    juce::String error;
    auto plugin = format.createInstanceFromDescription (description, options.sampleRate, options.blockSize, error);
    if (plugin == nullptr)
    {
        std::cerr << "lumbrant-render: the plug-in did not load: " << error << std::endl;
        return 4;
    }

    fact ("classes", juce::String (types.size()));
    fact ("name", description.name);
    fact ("vendor", description.manufacturerName);
    fact ("category", description.category);
    fact ("version", description.version);
    fact ("instrument", description.isInstrument ? "yes" : "no");
    fact ("input buses", busNames (*plugin, true));
    fact ("output buses", busNames (*plugin, false));
    fact ("midi input", plugin->acceptsMidi() ? "yes" : "no");
    fact ("midi output", plugin->producesMidi() ? "yes" : "no");
    fact ("parameters", juce::String (plugin->getParameters().size()));

    plugin->setPlayConfigDetails (0, 2, options.sampleRate, options.blockSize);
    // A host's bounce runs the module in its offline process mode from the setup on.
    plugin->setNonRealtime (options.offline);
    plugin->prepareToPlay (options.sampleRate, options.blockSize);
    if (options.stateIn != juce::File())
    {
        if (const auto problem = restoreState (*plugin, options); problem.isNotEmpty())
        {
            std::cerr << "lumbrant-render: " << problem << std::endl;
            return badArgumentsExitCode;
        }
        fact ("state in", options.stateIn.getFullPathName());
    }

    HostTransport transport (options.bpm, options.sampleRate);
    plugin->setPlayHead (&transport);
    if (options.measuresEditor())
    {
        transport.setPlaying (! options.hostStopped);
        const int result = measureEditor (*plugin, transport, options);
        plugin->setPlayHead (nullptr);
        plugin->releaseResources();
        return result;
    }

    const int total = (int) std::ceil (options.seconds * options.sampleRate);
    const int channels = juce::jmax (plugin->getTotalNumInputChannels(), plugin->getTotalNumOutputChannels(), 2);
    juce::AudioBuffer<float> block (channels, options.blockSize);
    juce::AudioBuffer<float> output (2, total);
    output.clear();
    juce::MidiBuffer midi;

    const auto changes = tempoChanges (options);
    size_t next = 0;
    double longestBlockMs = 0.0;
    const double startedMs = juce::Time::getMillisecondCounterHiRes();
    for (int done = 0; done < total;)
    {
        for (; next < changes.size() && changes[next].first <= done; ++next)
            transport.setBpm (changes[next].second);
        int n = juce::jmin (options.blockSize, total - done);
        if (next < changes.size())
            n = juce::jmin (n, changes[next].first - done); // the next change starts a block
        block.setSize (channels, n, false, false, true);
        block.clear();
        midi.clear();
        const double blockStartMs = juce::Time::getMillisecondCounterHiRes();
        plugin->processBlock (block, midi);
        longestBlockMs = juce::jmax (longestBlockMs, juce::Time::getMillisecondCounterHiRes() - blockStartMs);
        for (int c = 0; c < 2; ++c)
            output.copyFrom (c, done, block, juce::jmin (c, block.getNumChannels() - 1), 0, n);
        transport.advance (n);
        done += n;
    }
    const double wallSeconds = (juce::Time::getMillisecondCounterHiRes() - startedMs) / 1000.0;
    plugin->releaseResources();

    fact ("bpm", juce::String (options.bpm, 2));
    if (options.offline)
    {
        fact ("offline", juce::String (options.seconds, 2) + " s of audio in " + juce::String (wallSeconds, 3) + " s ("
                             + juce::String (options.seconds / juce::jmax (wallSeconds, 1.0e-6), 1)
                             + " times real time)");
        fact ("longest block", juce::String (longestBlockMs, 1) + " ms");
    }
    fact ("seconds", juce::String (options.seconds, 3));
    fact ("peak", juce::String (output.getMagnitude (0, total), 6));

    const auto failure = wav::writeWav (options.out, output, options.sampleRate, renderBits);
    if (failure.isNotEmpty())
    {
        std::cerr << "lumbrant-render: " << failure << std::endl;
        return 5;
    }
    fact ("wrote", options.out.getFullPathName());
    return 0;
}
} // namespace lumbrant::render
