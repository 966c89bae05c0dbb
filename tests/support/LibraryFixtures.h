#pragma once

// Sample packs for the library tests and the library benchmark, written at test
// time below a temporary folder: sounds of known category with neutral names,
// silent files that only their names classify, files the listing must skip or
// cannot read, and large packs of tiny hits. Also the waits the library tests
// share.
//
// Threads: the makers run on the test thread. waitForLibraryIdle polls the
// processor's atomics only.

#include "library/IndexCache.h"
#include "processor/PluginProcessor.h"
#include "support/CategorySignals.h"

#include <juce_core/juce_core.h>

#include <map>
#include <vector>

namespace lumbrant::test
{
/** A file a fixture pack holds, relative to the pack folder, and what the
    library should make of it. */
struct ExpectedSample
{
    juce::String path;
    int category = -1;
    bool isLoop = false;
};

/** Sounds whose names say nothing about their category ("One Shots/sample 01.wav",
    "Loops/sample 09.wav"): the sound decides. One-shots sit in a folder named as
    one-shots and loops in one named as loops, so that only the category is left
    to the sound. */
std::vector<ExpectedSample> writeSoundPack (const juce::File& pack);

/** Silent files whose names alone give kick, clap, hat, open hat, perc, bass,
    synth, vocal, fx and top loop. None is a loop: silence never is. */
std::vector<ExpectedSample> writeNamedSilentPack (const juce::File& pack);

/** Files the library must take or skip by name and extension, and files it
    takes but cannot read: garbage, zero-length, "._kick.wav", "__MACOSX/...",
    ".WAV", ".wave", ".aifc", ".mp3" and ".txt". Returns the files it should
    index with their categories. */
std::vector<ExpectedSample> writeOddFilesPack (const juce::File& pack);

/** count short clicks "hit 0001.wav" ... (30 ms each, 44.1 kHz): cheap to
    analyse, for the batching and periodic save tests. */
void writeTinyPack (const juce::File& pack, int count);

/** A silent WAV file of the given length. */
bool writeSilence (const juce::File& file, double seconds, double sampleRate = 44100.0);

/** A 16-bit AIFF file (any extension). */
bool writeAiffFile (const juce::File& file, const std::vector<float>& samples, double sampleRate);

/** A symbolic link at link pointing at target (relative or absolute text). */
bool makeSymlink (const juce::String& target, const juce::File& link);

/** A named pipe at `file` (nothing ever writes to it: opening it to read
    would wait for ever). */
bool makeFifo (const juce::File& file);

/** The index cache as "library_index.txt" holds it now (empty when missing). */
QuorvelIndexCache::Map indexCacheOnDisk();

/** The library's entries by full path, copied under the lane lock. */
std::map<juce::String, QuorvelAudioProcessor::LibraryEntry> libraryByPath (QuorvelAudioProcessor& processor);

/** Waits until no pack job is pending and the worker waits for work again (the
    report is then written), and the library list and index cache writers are
    idle. */
bool waitForLibraryIdle (QuorvelAudioProcessor& processor, int timeoutMs);

/** A worker body that takes no job: jobs stay in the queue until the processor
    closes. For tests of the queue itself. */
QuorvelAudioProcessor::WorkerHooks idleLibraryWorker();

} // namespace lumbrant::test
