/*
 * Writes groove loops to disk, has a processor index them, and waits for generation requests to be
 * served. GrooveRig chains these steps: it primes the tempo, writes a pack, then indexes it. The
 * work itself runs elsewhere in the processor, so the waits poll its counters until a timeout, and
 * the rig's reads of lane state take the lane lock.
 */
#include "support/GenerationFixtures.h"

#include "support/FakePlayHead.h"
#include "support/ProcessorHarness.h"

namespace lumbrant::test
{
namespace
{
constexpr double fileRate = 44100.0; // Hz
} // namespace

juce::String grooveFileName (GrooveSound sound, double bpm, int variant)
{
    const char* word = "";
    switch (sound)
    {
        case GrooveSound::kick:    word = "Kick"; break;
        case GrooveSound::clap:    word = "Clap"; break;
        case GrooveSound::hat:     word = "Hat"; break;
        case GrooveSound::perc:    word = "Perc"; break;
        case GrooveSound::bass:    word = "Bass"; break;
        case GrooveSound::synth:   word = "Synth"; break;
        case GrooveSound::vocal:   word = "Vocal"; break;
        case GrooveSound::topLoop: word = "Top"; break;
    }
    // Variants count from 0 but names from 1, and the tempo is rounded: hat, 123.6 bpm, variant 0
    // gives "Hat Loop 1 124bpm.wav".
    return juce::String (word) + " Loop " + juce::String (variant + 1) + " " + juce::String (juce::roundToInt (bpm))
         + "bpm.wav";
}

juce::File writeGrooveLoop (const juce::File& file, GrooveSound sound, double bpm, int bars, int variant)
{
    const auto problem = groove::writeStereoLoop (file, grooveLoop (sound, bpm, bars, fileRate, variant), fileRate);
    // The writer reports failure as text, so an empty string means the file was written.
    return problem.isEmpty() ? file : juce::File();
}

std::vector<juce::File> writeGroovePack (const juce::File& folder, double bpm, int perSound)
{
    std::vector<juce::File> files;
    for (auto sound : allGrooveSounds)
    {
        const int count = sound == GrooveSound::perc ? 2 * perSound : perSound;
        for (int v = 0; v < count; ++v)
        {
            // The variant number goes into both the name and the sound, so the loops of one sound
            // don't overwrite each other. With perSound 2, percussion gets variants 0 to 3. Files
            // that fail to write are left out of the result.
            const auto file = writeGrooveLoop (folder.getChildFile (grooveFileName (sound, bpm, v)), sound, bpm, 2, v);
            if (file != juce::File())
                files.push_back (file);
        }
    }
    return files;
}

bool indexPacks (QuorvelAudioProcessor& processor, const std::vector<juce::File>& folders, int timeoutMs)
{
    for (const auto& folder : folders)
        processor.addLibraryFolderAsync (folder, true);
    // The count covers the whole processor, so jobs queued before this call also have to finish.
    return waitFor ([&] { return processor.pendingLibraryJobs.load() == 0; }, timeoutMs);
}

bool generateAllAndWait (QuorvelAudioProcessor& processor, int timeoutMs)
{
    processor.generateAll();
    // Read after posting, so the number waited for covers this request.
    const uint32_t request = processor.generateRequestCounter.load();
    return waitFor ([&] { return processor.generateServed (request); }, timeoutMs);
}

void primeHostTempo (QuorvelAudioProcessor& processor, double bpm)
{
    processor.setRateAndBufferSizeDetails (fileRate, 512);
    processor.prepareToPlay (fileRate, 512);
    FakePlayHead head;
    head.bpm = bpm;
    processor.setPlayHead (&head);
    juce::AudioBuffer<float> block (2, 512);
    juce::MidiBuffer midi;
    processor.processBlock (block, midi);
    // The play head is a local, so the processor must let go of it before this function returns.
    processor.setPlayHead (nullptr);
}
GrooveRig::GrooveRig (int perSound, double bpm)
{
    primeHostTempo (processor, bpm);
    pack = freshFolder ("groove-pack");
    writeGroovePack (pack, bpm, perSound);
    // A timeout doesn't stop construction; it is left in indexed for the test to check.
    indexed = indexPacks (processor, { pack }, 120000);
}

QuorvelAudioProcessor::SampleChannel GrooveRig::lane (int l)
{
    const juce::ScopedLock lock (processor.getLaneLock());
    // The returned copy is made before the lock is released, so the caller can read it without
    // holding the lock.
    return processor.lanes[(size_t) l];
}

QuorvelAudioProcessor::GenSnapshot GrooveRig::capture()
{
    const juce::ScopedLock lock (processor.getLaneLock());
    return processor.captureSnapshotUnderLock();
}

bool GrooveRig::settle (int code)
{
    return generation::requestAndWait (processor, code, true, 60000);
}
} // namespace lumbrant::test
