// Indexing a synthesised library of 2000 one-shots and 200 loops (44.1 kHz WAV):
// cold, with no index cache, every file is loop-tested and classified on the
// analysis threads; warm, a new processor finds every file in the cache. For
// comparison, plain decoding of the same files on one thread.
// The loops come twice: named by what they hold ("Bass Loop 12 120bpm", the
// usual case) and with neutral names ("groove 12"), the worst case, where the
// content analysis also runs key detection on every loop.
// Goals: cold indexing within twice the time of the plain decode; a warm start
// of the 2000 one-shots under 200 ms.

#include "library/LibraryListing.h"
#include "processor/PluginProcessor.h"
#include "support/CategorySignals.h"
#include "support/LibraryFixtures.h"
#include "support/TempHome.h"

#include <benchmark/benchmark.h>

#include <ctime>
#include <memory>

namespace
{
using lumbrant::test::CategorySound;

constexpr double rate = 44100.0;
constexpr int oneShotCount = 2000;
constexpr int loopCount = 200;

/** The library, written once per run into a temporary folder of its own. */
struct BenchLibrary
{
    BenchLibrary()
    {
        const CategorySound hits[] = { CategorySound::kick, CategorySound::clap, CategorySound::closedHat,
                                       CategorySound::openHat, CategorySound::perc, CategorySound::bassNote };
        const CategorySound loops[] = { CategorySound::bassLoop, CategorySound::hatLoop, CategorySound::chordLoop,
                                        CategorySound::vocalPhrase, CategorySound::drumLoop };

        std::vector<std::vector<float>> hitSounds, loopSounds;
        for (auto sound : hits)
            hitSounds.push_back (lumbrant::test::makeCategorySound (sound, rate));
        for (auto sound : loops)
            loopSounds.push_back (lumbrant::test::makeCategorySound (sound, rate));

        for (int i = 0; i < oneShotCount; ++i)
        {
            const auto file = oneShots.getChildFile ("Kit " + juce::String (i / 100)).getChildFile ("hit " + juce::String (i) + ".wav");
            file.getParentDirectory().createDirectory();
            lumbrant::test::writeSoundFile (file, hitSounds[(size_t) i % hitSounds.size()], rate);
            oneShotFiles.add (file);
        }
        const char* const loopNames[] = { "Bass Loop", "Hat Loop", "Chord Loop", "Vocal Phrase", "Drum Loop" };
        for (int i = 0; i < loopCount; ++i)
        {
            const auto& sound = loopSounds[(size_t) i % loopSounds.size()];
            const auto named = namedLoops.getChildFile (juce::String (loopNames[(size_t) i % loopSounds.size()]) + " "
                                                        + juce::String (i) + " 120bpm.wav");
            const auto neutral = neutralLoops.getChildFile ("groove " + juce::String (i) + ".wav");
            namedLoops.createDirectory();
            neutralLoops.createDirectory();
            lumbrant::test::writeSoundFile (named, sound, rate, i % 2 + 1);
            lumbrant::test::writeSoundFile (neutral, sound, rate, i % 2 + 1);
            loopFiles.add (named);
        }
    }

    ~BenchLibrary() { home.deleteRecursively(); }

    const juce::File home { lumbrant::test::freshFolder ("lumbrant-library-bench-") };
    const juce::File oneShots { home.getChildFile ("One Shot Kits") };
    const juce::File namedLoops { home.getChildFile ("Loops") };
    const juce::File neutralLoops { home.getChildFile ("Unsorted") };
    juce::Array<juce::File> oneShotFiles, loopFiles;
};

BenchLibrary& library()
{
    static BenchLibrary instance;
    return instance;
}

/** CPU seconds used by every thread of the process so far: on a busy machine
    the wall time says little, this says what the work costs. */
double processCpuSeconds()
{
    timespec t {};
    ::clock_gettime (CLOCK_PROCESS_CPUTIME_ID, &t);
    return (double) t.tv_sec + (double) t.tv_nsec * 1e-9;
}

/** Indexes the given packs in a new processor and returns the wall time in
    seconds; cpuSeconds gets the CPU time all threads spent meanwhile. */
double indexPacks (const std::vector<juce::File>& packs, int& filesIndexed, double& cpuSeconds)
{
    auto processor = std::make_unique<QuorvelAudioProcessor>();
    const double c0 = processCpuSeconds();
    const double t0 = juce::Time::getMillisecondCounterHiRes();
    for (const auto& pack : packs)
        processor->addLibraryFolderAsync (pack, false);
    lumbrant::test::waitForLibraryIdle (*processor, 600000);
    const double seconds = (juce::Time::getMillisecondCounterHiRes() - t0) / 1000.0;
    cpuSeconds = processCpuSeconds() - c0;
    filesIndexed = processor->getLibraryFileCount();
    return seconds;
}

void report (benchmark::State& state, int files, double seconds, double cpuSeconds)
{
    state.counters["files"] = files;
    state.counters["files_per_s"] = seconds > 0.0 ? files / seconds : 0.0;
    state.counters["cpu_s"] = cpuSeconds;
}
} // namespace

static void BM_LibraryIndexCold (benchmark::State& state)
{
    const lumbrant::test::ScopedTempHome home;
    auto& lib = library();
    const auto loops = state.range (0) == 0 ? lib.namedLoops : lib.neutralLoops;
    int files = 0;
    double total = 0.0, cpu = 0.0;
    for (auto _ : state)
    {
        QuorvelAudioProcessor::libraryIndexFile().deleteFile();
        double cpuSeconds = 0.0;
        const double seconds = indexPacks ({ lib.oneShots, loops }, files, cpuSeconds);
        state.SetIterationTime (seconds);
        total += seconds;
        cpu += cpuSeconds;
    }
    report (state, files, total / (double) state.iterations(), cpu / (double) state.iterations());
}
// Argument 0: loops named by content; 1: loops with neutral names.
BENCHMARK (BM_LibraryIndexCold)->Arg (0)->Arg (1)->UseManualTime()->Unit (benchmark::kMillisecond)->Iterations (2);

static void BM_LibraryIndexWarm (benchmark::State& state)
{
    const lumbrant::test::ScopedTempHome home;
    auto& lib = library();
    int files = 0;
    double total = 0.0, cpu = 0.0, cpuSeconds = 0.0;
    indexPacks ({ lib.oneShots }, files, cpuSeconds); // fills the cache
    for (auto _ : state)
    {
        const double seconds = indexPacks ({ lib.oneShots }, files, cpuSeconds);
        state.SetIterationTime (seconds);
        total += seconds;
        cpu += cpuSeconds;
    }
    report (state, files, total / (double) state.iterations(), cpu / (double) state.iterations());
}
BENCHMARK (BM_LibraryIndexWarm)->UseManualTime()->Unit (benchmark::kMillisecond)->Iterations (5);

static void BM_LibraryPlainDecode (benchmark::State& state)
{
    auto& lib = library();
    juce::AudioFormatManager manager;
    manager.registerBasicFormats();
    juce::AudioBuffer<float> buffer;
    auto files = lib.oneShotFiles;
    files.addArray (lib.loopFiles);
    double total = 0.0, cpu = 0.0;
    for (auto _ : state)
    {
        const double c0 = processCpuSeconds();
        const double t0 = juce::Time::getMillisecondCounterHiRes();
        for (const auto& file : files)
        {
            std::unique_ptr<juce::AudioFormatReader> reader (manager.createReaderFor (file));
            if (reader == nullptr)
                continue;
            buffer.setSize ((int) reader->numChannels, (int) reader->lengthInSamples, false, false, true);
            reader->read (&buffer, 0, (int) reader->lengthInSamples, 0, true, true);
            benchmark::DoNotOptimize (buffer.getReadPointer (0));
        }
        const double seconds = (juce::Time::getMillisecondCounterHiRes() - t0) / 1000.0;
        cpu += processCpuSeconds() - c0;
        state.SetIterationTime (seconds);
        total += seconds;
    }
    report (state, files.size(), total / (double) state.iterations(), cpu / (double) state.iterations());
}
BENCHMARK (BM_LibraryPlainDecode)->UseManualTime()->Unit (benchmark::kMillisecond)->Iterations (3);

