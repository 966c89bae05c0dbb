#include "common/BareDisplay.h"

#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>

// The benchmarks run with JUCE initialised, like the tests.
int main (int argc, char** argv)
{
    lumbrant::snapshot::prepareBareDisplay();
    juce::ScopedJuceInitialiser_GUI juce;
    benchmark::Initialize (&argc, argv);
    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
