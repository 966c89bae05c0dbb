// libFuzzer target of the state reader: every generated block goes through
// setStateInformation of one long-lived processor, as a host would hand it over.
// Built only with clang and -DLUMBRANT_LIBFUZZER=ON (never in CI):
//
//   CXX=clang++ CC=clang cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo \
//       -DLUMBRANT_SANITIZE=address -DLUMBRANT_LIBFUZZER=ON -DBUILD_TESTING=OFF
//   cmake --build build-fuzz --target lumbrant-state-fuzzer
//   build-fuzz/tools/lumbrant-state-fuzzer CORPUS_DIR
//
// A corpus of saved states (lumbrant-render --state-out) makes a good start.

#include "processor/PluginProcessor.h"

#include <juce_events/juce_events.h>

#include <cstdint>
#include <cstdlib>
#include <limits>

namespace
{
QuorvelAudioProcessor* processor = nullptr;
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    // A data folder of its own, and no log: a line per block would cost a flush to disk.
    char home[] = "/tmp/lumbrant-fuzz-XXXXXX";
    if (::mkdtemp (home) == nullptr || ::setenv ("HOME", home, 1) != 0)
        std::abort();
    static juce::ScopedJuceInitialiser_GUI juce;
    QuorvelAudioProcessor::logFile().createDirectory();
    processor = new QuorvelAudioProcessor(); // lives as long as the fuzzing process
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    if (size <= (size_t) std::numeric_limits<int>::max())
        processor->setStateInformation (data, (int) size);
    return 0;
}
