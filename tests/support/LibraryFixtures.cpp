/*
 * Builds audio files on disk and returns, for most packs, the path, category and loop flag
 * expected of each, so a test can compare them with what the library indexes. The pack writers go
 * through writeSound, writeSilence or writeAiffFile, which hand sample vectors to the shared file
 * writers. The remaining helpers work on a live processor: they copy its library entries, wait for
 * its worker and its two writers, or replace the worker's body. A test would typically write a
 * pack, let the processor scan it, call waitForLibraryIdle and only then read libraryByPath or
 * indexCacheOnDisk.
 */
#include "support/LibraryFixtures.h"

#include "library/SampleCategory.h"
#include "support/ProcessorHarness.h"
#include "support/SampleFiles.h"

#include <sys/stat.h>
#include <unistd.h>

namespace lumbrant::test
{
namespace
{
constexpr double rate = 44100.0;

// The folder is made first, and a failure there stops the write through the &&. A folder that
// exists already counts as success, so many files can share one.
bool writeSound (const juce::File& pack, const juce::String& path, CategorySound sound, int channels = 1)
{
    const auto file = pack.getChildFile (path);
    return file.getParentDirectory().createDirectory()
        && writeSoundFile (file, makeCategorySound (sound, rate), rate, channels);
}
} // namespace

std::vector<ExpectedSample> writeSoundPack (const juce::File& pack)
{
    using namespace SampleCategory;
    struct Item
    {
        const char* path;
        CategorySound sound;
        int category;
        bool loop;
        int channels;
    };
    // The neutral file names leave the sound as the only clue to the category, so each row's sound
    // and category must agree. Two rows are stereo, which takes the multi-channel path through the
    // same expectations.
    const Item items[] = {
        { "One Shots/sample 01.wav", CategorySound::kick, kick, false, 1 },
        { "One Shots/sample 02.wav", CategorySound::clap, clap, false, 2 },
        { "One Shots/sample 03.wav", CategorySound::closedHat, hiHat, false, 1 },
        { "One Shots/sample 04.wav", CategorySound::openHat, openHat, false, 1 },
        { "One Shots/sample 05.wav", CategorySound::perc, perc, false, 1 },
        { "One Shots/sample 06.wav", CategorySound::bassNote, bass, false, 1 },
        { "One Shots/sample 07.wav", CategorySound::downlifter, fx, false, 1 },
        { "Loops/sample 08.wav", CategorySound::bassLoop, bass, true, 1 },
        { "Loops/sample 09.wav", CategorySound::hatLoop, hiHat, true, 1 },
        { "Loops/sample 10.wav", CategorySound::chordLoop, synth, true, 2 },
        { "Loops/sample 11.wav", CategorySound::drumLoop, topLoop, true, 1 },
    };

    std::vector<ExpectedSample> expected;
    // An item enters the list only when its file was written, so a list shorter than the table
    // tells the caller that a write failed.
    for (const auto& item : items)
        if (writeSound (pack, item.path, item.sound, item.channels))
            expected.push_back ({ item.path, item.category, item.loop });
    return expected;
}

std::vector<ExpectedSample> writeNamedSilentPack (const juce::File& pack)
{
    using namespace SampleCategory;
    struct Item
    {
        const char* path;
        double seconds;
        int category;
    };
    // The lengths suit the named kinds. The top loop lasts 240 / 124 * 2, about 3.87 s, which is
    // two four-beat bars at the 124 bpm in its name, yet it is still expected not to be a loop.
    const Item items[] = {
        { "Named/Kick 01.wav", 0.5, kick },
        { "Named/Clap 01.wav", 0.4, clap },
        { "Named/Hat 01.wav", 0.2, hiHat },      // short hats stay closed
        { "Named/Open Hat 01.wav", 0.2, openHat },
        { "Named/Perc 01.wav", 0.3, perc },
        { "Named/Bass 01.wav", 1.5, bass },
        { "Named/Synth Stab 01.wav", 0.8, synth },
        { "Named/Vocal 01.wav", 2.0, vocal },
        { "Named/FX 01.wav", 3.0, fx },
        { "Named/Top Loop 01 124bpm.wav", 240.0 / 124.0 * 2.0, topLoop },
    };

    std::vector<ExpectedSample> expected;
    for (const auto& item : items)
    {
        const auto file = pack.getChildFile (item.path);
        if (file.getParentDirectory().createDirectory() && writeSilence (file, item.seconds))
            expected.push_back ({ item.path, item.category, false });
    }
    return expected;
}

std::vector<ExpectedSample> writeOddFilesPack (const juce::File& pack)
{
    using namespace SampleCategory;
    // The raw writes below do not go through writeSound, so their folder has to exist beforehand.
    pack.getChildFile ("Odd").createDirectory();
    pack.getChildFile ("__MACOSX/Odd").createDirectory();

    // The fixed seed gives the same garbage on each run, so a failure can be repeated. nextInt
    // (256) yields 0 to 255, the full range of a byte.
    juce::Random noise (7);
    juce::MemoryBlock garbage (4096);
    for (size_t i = 0; i < garbage.getSize(); ++i)
        garbage[i] = (char) noise.nextInt (256);

    pack.getChildFile ("Odd/garbage.wav").replaceWithData (garbage.getData(), garbage.getSize());
    pack.getChildFile ("Odd/empty.wav").create();
    writeSound (pack, "Odd/._kick.wav", CategorySound::kick);
    writeSound (pack, "__MACOSX/Odd/kick.wav", CategorySound::kick);
    writeSound (pack, "Odd/KICK 02.WAV", CategorySound::kick);
    // The audio is a clap while the list below expects a snare, so this entry matches only when
    // the name outweighs the sound.
    writeSound (pack, "Odd/Snare 01.wave", CategorySound::clap);
    writeAiffFile (pack.getChildFile ("Odd/Hat 02.aifc"), makeCategorySound (CategorySound::closedHat, rate), rate);
    pack.getChildFile ("Odd/kick.mp3").replaceWithData (garbage.getData(), 512);
    pack.getChildFile ("Odd/notes.txt").replaceWithText ("kick");

    // Garbage and empty files are still expected in the index, as unidentified. The "._" file, the
    // __MACOSX copy, the .mp3 and the .txt are left out because the library should skip them.
    return {
        { "Odd/garbage.wav", unidentified, false },
        { "Odd/empty.wav", unidentified, false },
        { "Odd/KICK 02.WAV", kick, false },
        { "Odd/Snare 01.wave", snare, false },
        { "Odd/Hat 02.aifc", hiHat, false },
    };
}

void writeTinyPack (const juce::File& pack, int count)
{
    pack.createDirectory();
    // At 44.1 kHz this is about 1323 samples. It must stay at or above the 200 samples that the
    // next loop fills without a bounds check.
    std::vector<float> click ((size_t) (0.03 * rate), 0.0f);
    // The sign flips on every sample while the level falls by a factor of e every 40 samples: 0.8,
    // then about -0.78, and about 0.29 at sample 40.
    for (size_t i = 0; i < 200; ++i)
        click[i] = (float) (0.8 * std::exp (-(double) i / 40.0) * ((i % 2) == 0 ? 1.0 : -1.0));

    // Padding to four digits keeps name order equal to number order up to 9999.
    for (int i = 1; i <= count; ++i)
        writeSoundFile (pack.getChildFile ("hit " + juce::String (i).paddedLeft ('0', 4) + ".wav"), click, rate);
}

// The frame count is cut to a whole number: 0.5 s at 44100 Hz gives 22050 zeros. The length must
// not be negative, because it is cast to an unsigned size.
bool writeSilence (const juce::File& file, double seconds, double sampleRate)
{
    return writeSoundFile (file, std::vector<float> ((size_t) (seconds * sampleRate), 0.0f), sampleRate);
}

// The format is passed explicitly instead of following from the file name, which lets a caller
// pick an extension such as .aifc.
bool writeAiffFile (const juce::File& file, const std::vector<float>& samples, double sampleRate)
{
    return writeSampleFile (file, { samples }, sampleRate, SampleFormat::aiff, 16);
}

// The target text is stored as given, so a relative target is resolved from the link's own folder
// and need not exist. The call fails if something already stands at the link's path.
bool makeSymlink (const juce::String& target, const juce::File& link)
{
    return ::symlink (target.toRawUTF8(), link.getFullPathName().toRawUTF8()) == 0;
}

bool makeFifo (const juce::File& file)
{
    return ::mkfifo (file.getFullPathName().toRawUTF8(), 0600) == 0;
}

QuorvelIndexCache::Map indexCacheOnDisk()
{
    juce::MemoryBlock data;
    // A missing file leaves the block empty, and parse then receives a zero-length text.
    QuorvelAudioProcessor::libraryIndexFile().loadFileAsData (data);
    QuorvelIndexCache::Map cache;
    QuorvelIndexCache::parse ({ static_cast<const char*> (data.getData()), data.getSize() }, cache);
    return cache;
}

std::map<juce::String, QuorvelAudioProcessor::LibraryEntry> libraryByPath (QuorvelAudioProcessor& processor)
{
    std::map<juce::String, QuorvelAudioProcessor::LibraryEntry> entries;
    // The lock covers the whole copy, so the list cannot change under the loop. If two entries
    // share a full path, the later one wins.
    const juce::ScopedLock lock (processor.getLaneLock());
    for (const auto& entry : processor.libraryFiles)
        entries[entry.file.getFullPathName()] = entry;
    return entries;
}

bool waitForLibraryIdle (QuorvelAudioProcessor& processor, int timeoutMs)
{
    // Both conditions are needed: the job count covers queued work, and the stage text shows that
    // the worker has returned to its wait. The literal must match the text the worker stores, or
    // this always times out.
    const bool idle = waitFor ([&]
    {
        return processor.pendingLibraryJobs.load() == 0
            && juce::String (processor.libraryWorkerStage.load()) == "waiting for work";
    }, timeoutMs);

    // The writers are waited for only after the worker has gone idle, since a busy worker could
    // still hand them something. These two waits are not bounded by timeoutMs, and a timeout above
    // skips them.
    if (idle)
    {
        processor.libraryListWriter.waitUntilIdle();
        processor.indexCacheWriter.waitUntilIdle();
    }
    return idle;
}

QuorvelAudioProcessor::WorkerHooks idleLibraryWorker()
{
    QuorvelAudioProcessor::WorkerHooks hooks;
    hooks.libraryBody = [] (QuorvelAudioProcessor& p)
    {
        std::unique_lock<std::mutex> lock (p.libraryMutex);
        // The wait releases libraryMutex, so other threads can still queue jobs. A wake-up for a
        // new job finds libraryStop unset and goes back to sleep; a stop set before the wait
        // begins is seen at once.
        p.libraryWake.wait (lock, [&] { return p.libraryStop.load(); });
    };
    return hooks;
}

} // namespace lumbrant::test
