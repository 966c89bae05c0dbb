#include "e2e/ToolRun.h"

namespace lumbrant::test
{
ToolRun runRenderTool (const juce::StringArray& args, const juce::File& home, int timeoutMs,
                       const juce::StringArray& envOptions)
{
    juce::StringArray command { "/usr/bin/env" };
    command.addArray (envOptions);
    command.addArray ({ "HOME=" + home.getFullPathName(), LUMBRANT_RENDER_TOOL });
    command.addArray (args);
    juce::ChildProcess child;
    ToolRun run;
    if (child.start (command, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
    {
        run.output = child.readAllProcessOutput();
        if (child.waitForProcessToFinish (timeoutMs))
            run.exitCode = (int) child.getExitCode();
        else
            child.kill();
    }
    return run;
}
} // namespace lumbrant::test
