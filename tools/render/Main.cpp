// lumbrant-render: the headless host. With --vst3 it loads the built module as a
// DAW would; otherwise it runs the processor in-process as an offline host.

#include "GrooveJob.h"
#include "Options.h"
#include "Vst3Host.h"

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
        return problem == lumbrant::render::usage() ? 0 : 2;
    }

    juce::ScopedJuceInitialiser_GUI juce;
    if (options.vst3Bundle.isNotEmpty())
        return lumbrant::render::hostVst3 (options);
    return lumbrant::render::runGrooveJob (options);
}
