// Opening and closing the plug-in as a host does.
//
// BM_HostLoad: a host's first load of the VST3 module through JUCE's hosting,
// in a fresh process each time (bench/probe): the module and its libraries are
// opened, a scan instance is built and closed, then the real instance is
// built. The iteration time is that load; the counters give its parts (scan,
// instance) and the close of the real instance, as medians. Goal: load under
// 60 ms.
//
// BM_InstanceClose: one processor closed once its workers have settled
// (destructor only, in this process). Goal: under 5 ms.

#include "BenchSpread.h"
#include "processor/PluginProcessor.h"
#include "support/ProcessorHarness.h"
#include "support/TempHome.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace
{
double median (std::vector<double> values)
{
    if (values.empty())
        return 0.0;
    std::sort (values.begin(), values.end());
    return values[values.size() / 2];
}

void BM_HostLoad (benchmark::State& state)
{
    const lumbrant::test::ScopedTempHome home; // the child inherits HOME: its data folder is a fresh one
    const juce::File probe (LUMBRANT_HOSTLOAD_PROBE), bundle (LUMBRANT_VST3_BUNDLE);
    if (! probe.existsAsFile() || ! bundle.isDirectory())
    {
        state.SkipWithError ("build lumbrant-hostload-probe and Lumbrant_VST3 first");
        return;
    }

    std::map<juce::String, std::vector<double>> parts;
    for (auto _ : state)
    {
        juce::ChildProcess child;
        if (! child.start (juce::StringArray { probe.getFullPathName(), bundle.getFullPathName() },
                           juce::ChildProcess::wantStdOut))
        {
            state.SkipWithError ("the probe did not start");
            return;
        }
        const auto output = child.readAllProcessOutput();
        if (! child.waitForProcessToFinish (60000) || child.getExitCode() != 0)
        {
            state.SkipWithError (("the probe failed: " + output).toRawUTF8());
            return;
        }

        std::map<juce::String, double> times;
        for (const auto& line : juce::StringArray::fromLines (output))
            if (line.containsChar (' '))
                times[line.upToFirstOccurrenceOf (" ", false, false)] = line.fromFirstOccurrenceOf (" ", false, false).getDoubleValue();
        for (const auto& [name, ms] : times)
            parts[name].push_back (ms);
        state.SetIterationTime (times["load"] / 1000.0);
    }
    for (const char* name : { "scan", "instance", "load", "close" })
        state.counters[std::string (name) + "_ms"] = median (parts[name]);
}

void BM_InstanceClose (benchmark::State& state)
{
    const lumbrant::test::ScopedTempHome home;
    std::vector<double> ms;
    for (auto _ : state)
    {
        auto processor = std::make_unique<QuorvelAudioProcessor>();
        // Closed once settled, as a host closes an instance it has used.
        lumbrant::test::waitFor ([&] { return juce::String (processor->libraryWorkerStage.load()) == "waiting for work"; },
                                 5000);
        const auto start = lumbrant::bench::Clock::now();
        processor.reset();
        ms.push_back (lumbrant::bench::msSince (start));
        state.SetIterationTime (ms.back() / 1000.0);
    }
    lumbrant::bench::reportSpread (state, ms);
}
} // namespace

BENCHMARK (BM_HostLoad)->UseManualTime()->Unit (benchmark::kMillisecond)->Iterations (10);
BENCHMARK (BM_InstanceClose)->UseManualTime()->Unit (benchmark::kMillisecond)->Iterations (20);
