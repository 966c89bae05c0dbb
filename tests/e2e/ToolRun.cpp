/*
 * Starts lumbrant-render as a child process through env and hands back its exit code, its output
 * and, for a render, the audio it wrote. The two-bar helper builds on the other two functions: it
 * runs the tool, then reads the file that run was told to write. A failed run is not reported
 * separately there, so callers check the exit code before relying on the audio.
 */
#include "e2e/ToolRun.h"

#include <juce_audio_formats/juce_audio_formats.h>

namespace lumbrant::test
{
ToolRun runRenderTool (const juce::StringArray& args, const juce::File& home, int timeoutMs,
                       const juce::StringArray& envOptions)
{
    // env takes its own options first, then assignments, then the command, so this order must
    // stay.
    juce::StringArray command { "/usr/bin/env" };
    command.addArray (envOptions);
    command.addArray ({ "HOME=" + home.getFullPathName(), LUMBRANT_RENDER_TOOL });
    command.addArray (args);
    juce::ChildProcess child;
    ToolRun run;
    if (child.start (command, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
    {
        // Reading comes before waiting: a child that fills the output pipe would otherwise block
        // and never finish.
        run.output = child.readAllProcessOutput();
        if (child.waitForProcessToFinish (timeoutMs))
            run.exitCode = (int) child.getExitCode();
        else
            child.kill();
    }
    return run;
}

juce::AudioBuffer<float> readWavFile (const juce::File& file)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
    juce::AudioBuffer<float> buffer;
    if (reader != nullptr)
    {
        buffer.setSize ((int) reader->numChannels, (int) reader->lengthInSamples);
        reader->read (&buffer, 0, buffer.getNumSamples(), 0, true, true);
    }
    return buffer;
}

Render renderTwoBars (const juce::File& home, const juce::String& name, juce::StringArray args)
{
    const auto out = home.getChildFile (name);
    args.addArray ({ "--bpm", "120", "--bars", "2", "--out", out.getFullPathName() });
    Render r;
    r.run = runRenderTool (args, home, 120000);
    r.audio = readWavFile (out);
    return r;
}
} // namespace lumbrant::test
