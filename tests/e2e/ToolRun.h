#pragma once

// Runs lumbrant-render as a user would: its own process, started through
// env(1) so HOME changes for the child alone and the test process keeps its own.
//
// Threads: a plain function without shared state; any test thread may call it.

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>

namespace lumbrant::test
{
struct ToolRun
{
    int exitCode = -1; // -1 when the tool did not start or did not finish in time
    juce::String output; // stdout and stderr together
};

/** Runs lumbrant-render with args and HOME set to home; a run that takes longer
    than timeoutMs is killed. `envOptions` go to env(1) before the assignments:
    {"-C", dir} runs the tool in dir, {"-u", "DISPLAY"} without a display. */
ToolRun runRenderTool (const juce::StringArray& args, const juce::File& home, int timeoutMs,
                       const juce::StringArray& envOptions = {});

/** A WAV file's audio; empty when it cannot be read. */
juce::AudioBuffer<float> readWavFile (const juce::File& file);

struct Render
{
    ToolRun run;
    juce::AudioBuffer<float> audio;
};

/** Runs lumbrant-render with args plus two bars at 120 BPM written to `name` in
    home, and reads what it wrote. */
Render renderTwoBars (const juce::File& home, const juce::String& name, juce::StringArray args);
} // namespace lumbrant::test
