/*
 * Synthesises each loop of a fixed table and writes it under a name that carries its tempo,
 * stopping at the first error.
 */
#include "DemoPack.h"

#include "common/GrooveLoops.h"
#include "processor/PluginProcessor.h"

namespace lumbrant::render
{
namespace
{
constexpr double rate = 44100.0; // Hz
constexpr int bars = 2;
} // namespace

juce::File demoPackFolder()
{
    return QuorvelAudioProcessor::dataFolder().getChildFile ("Demo Pack");
}

juce::String writeDemoPack (const juce::File& folder)
{
    if (! folder.createDirectory())
        return "cannot create the demo pack folder " + folder.getFullPathName();

    // The cast gives 124 without a decimal part, so the first name becomes "Demo Kick Loop
    // 124bpm.wav".
    const juce::String tempo = juce::String ((int) demoPackBpm) + "bpm";
    using groove::GrooveSound;
    const struct { const char* name; GrooveSound sound; int variant; } loops[] = {
        { "Demo Kick Loop", GrooveSound::kick, 0 },
        { "Demo Clap Loop", GrooveSound::clap, 0 },
        { "Demo Hat Loop", GrooveSound::hat, 0 },
        { "Demo Perc Loop A", GrooveSound::perc, 0 },
        { "Demo Perc Loop B", GrooveSound::perc, 1 },
        { "Demo Bass Loop", GrooveSound::bass, 0 },
        { "Demo Synth Loop", GrooveSound::synth, 0 },
    };
    for (const auto& loop : loops)
    {
        const auto file = folder.getChildFile (juce::String (loop.name) + " " + tempo + ".wav");
        // Synthesis and writer get the same rate, or tempo and pitch would shift on playback: two
        // bars at 124 bpm are 8 beats, about 3.87 s.
        const auto problem = groove::writeStereoLoop (file, groove::grooveLoop (loop.sound, demoPackBpm, bars, rate, loop.variant), rate);
        if (problem.isNotEmpty())
            return problem;
    }
    return {};
}
} // namespace lumbrant::render
