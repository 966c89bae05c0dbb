// lumbrant-render: the headless host. With --vst3 it loads the built module as a
// DAW would; otherwise it runs the processor in-process as an offline host.

#include "GrooveJob.h"
#include "Options.h"
#include "Vst3Host.h"
#include "common/EditorSnapshot.h"

#include <juce_events/juce_events.h>

#include <iostream>

int main (int argc, char** argv)
{
    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add (juce::String::fromUTF8 (argv[i]));

    lumbrant::render::Options options;
    const auto problem = lumbrant::render::parseOptions (args, options);
    if (problem.isNotEmpty())
    {
        std::cerr << problem << "\n" << (problem == lumbrant::render::usage() ? "" : lumbrant::render::usage());
        return problem == lumbrant::render::usage() ? 0 : 1;
    }

    if (options.editorPngName.isNotEmpty())
        lumbrant::snapshot::prepareBareDisplay();
    juce::ScopedJuceInitialiser_GUI juce;
    if (options.editorPngName.isNotEmpty())
    {
        // Refused before the groove job starts, not after it.
        const auto problem = lumbrant::snapshot::unsupported (options.editor);
        const auto display = lumbrant::snapshot::displayProblem();
        if (problem.isNotEmpty() || display.isNotEmpty())
        {
            std::cerr << "lumbrant-render: " << (problem.isNotEmpty() ? problem : display) << std::endl;
            return 1;
        }
    }
    if (options.vst3Bundle.isNotEmpty())
        return lumbrant::render::hostVst3 (options);
    return lumbrant::render::runGrooveJob (options);
}
