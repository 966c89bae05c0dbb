// lumbrant-render: the headless host. With --vst3 it loads the built module as a
// host would; otherwise it runs the processor in-process as an offline host.

#include "GrooveJob.h"
#include "Options.h"
#include "Vst3Host.h"
#include "common/EditorSnapshot.h"

#include <juce_events/juce_events.h>

#include <csignal>
#include <iostream>

namespace
{
/** Never called: its presence makes the framework treat this console program
    as a standalone app (see main). */
juce::JUCEApplicationBase* noApplication()
{
    return nullptr;
}
} // namespace

int main (int argc, char** argv)
{
    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add (juce::String::fromUTF8 (argv[i]));

    lumbrant::render::Options options;
    const auto problem = lumbrant::render::parseOptions (args, options);
    if (problem.isNotEmpty())
    {
        const bool help = problem == lumbrant::render::usage();
        if (help)
        {
            std::cout << problem;
            return 0;
        }
        std::cerr << "lumbrant-render: " << problem << "\n" << lumbrant::render::usage();
        return lumbrant::render::badArgumentsExitCode;
    }

    const bool window = options.editorPngName.isNotEmpty() || options.hasEditorActions() || options.measuresEditor();
    if (window)
        lumbrant::snapshot::prepareBareDisplay();
    // A host's window embeds the module's, and the two can race: a request
    // naming a window the other side has just destroyed gets an X error. Only a
    // standalone app gets the framework's X error handlers, which ignore it;
    // without them Xlib's default handler ends the process.
    if (options.measuresEditor())
        juce::JUCEApplicationBase::createInstance = &noApplication;
    juce::ScopedJuceInitialiser_GUI juce;
    // The framework's break handler only asks a running dispatch loop to stop;
    // Ctrl-C ends the tool at once, as before.
    if (options.measuresEditor())
        std::signal (SIGINT, SIG_DFL);
    if (window)
    {
        // Refused before the groove job starts, not after it.
        const auto refusal = lumbrant::snapshot::displayProblem();
        if (refusal.isNotEmpty())
        {
            std::cerr << "lumbrant-render: " << refusal << std::endl;
            return 1;
        }
    }
    if (options.vst3Bundle.isNotEmpty())
        return lumbrant::render::hostVst3 (options);
    return lumbrant::render::runGrooveJob (options);
}
