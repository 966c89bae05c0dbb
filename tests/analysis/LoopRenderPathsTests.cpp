// Every way a lane's loop comes to be rendered gives the buffer a load of the
// same file at the same tempo, key and swing gives, sample for sample: a tempo
// change after a load, a swing, tune or key change and back, a restore before
// the host has told its tempo, a groove file loaded while the host plays, and a
// restore that a host's offline bounce plays at once. The percussive lanes use a loop whose first grid render misses the
// sixteenths, so that the percussive retry decides what the lane plays.

#include "analysis/TransposeLoop.h"
#include "processor/PluginProcessor.h"
#include "support/EditFixtures.h"
#include "support/GenerationFixtures.h"
#include "support/LoopFixtures.h"
#include "support/PlaybackRig.h"
#include "support/SampleFiles.h"
#include "support/SignalMakers.h"
#include "support/StateFixtures.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <functional>

using namespace lumbrant::test;

namespace
{
using Processor = QuorvelAudioProcessor;
using BufferPtr = Processor::BufferPtr;

constexpr double rate = 44100.0;
constexpr double fileBpm = 124.0;
constexpr double tempo = 132.0;    // the tempo every path ends at
constexpr double otherTempo = 110.0;
constexpr float swingAmount = 0.2f;
constexpr int block = 512;

/** The loop a lane plays now, before its edits (it has none here). */
BufferPtr installed (Processor& p, int lane)
{
    const juce::ScopedLock lock (p.getLaneLock());
    return p.lanes[(size_t) lane].unedited;
}

/** The file loaded at `bpm` with the table's swing, as a user's load does. */
std::unique_ptr<Processor> loadedAt (double bpm, int lane, const juce::File& file)
{
    return processorWithLoadedLoop (bpm, swingAmount, lane, file);
}

struct Row
{
    const char* what;
    int lane;
    bool melodic;
    std::function<std::vector<float>()> loop;
};

struct Path
{
    const char* what;
    bool melodicOnly;
    std::function<BufferPtr (const Row&, const juce::File&, const juce::MemoryBlock& saved)> render;
};
} // namespace

TEST (LoopRenderPaths, EveryPathInstallsTheRenderALoadMakes)
{
    const Row rows[] = {
        { "perc (percussive)", 3, false, [] { return laidBackPercLoop (fileBpm, rate); } },
        { "top loop (percussive)", 8, false, [] { return laidBackPercLoop (fileBpm, rate); } },
        { "bass (melodic)", 5, true, [] { return grooveLoop (GrooveSound::bass, fileBpm, 2, rate); } },
    };

    const Path paths[] = {
        { "loaded at another tempo, then the tempo changes", false,
          [] (const Row& row, const juce::File& file, const juce::MemoryBlock&)
          {
              auto p = loadedAt (otherTempo, row.lane, file);
              tellHostTempo (*p, tempo);
              p->maintainLoopRender();
              return installed (*p, row.lane);
          } },
        { "the swing changes and comes back", false,
          [] (const Row& row, const juce::File& file, const juce::MemoryBlock&)
          {
              auto p = loadedAt (tempo, row.lane, file);
              p->setSwing (0.5f);
              p->maintainLoopRender();
              p->setSwing (swingAmount);
              p->maintainLoopRender();
              return installed (*p, row.lane);
          } },
        { "the tune changes and comes back", false,
          [] (const Row& row, const juce::File& file, const juce::MemoryBlock&)
          {
              auto p = loadedAt (tempo, row.lane, file);
              p->setChannelTune (row.lane, 3);
              p->maintainLoopRender();
              p->setChannelTune (row.lane, 0);
              p->maintainLoopRender();
              return installed (*p, row.lane);
          } },
        { "the target key changes and comes back", true,
          [] (const Row& row, const juce::File& file, const juce::MemoryBlock&)
          {
              auto p = loadedAt (tempo, row.lane, file);
              p->setChannelTargetKey (row.lane, 0, true); // C minor
              p->maintainLoopRender();
              p->setChannelTargetKey (row.lane, 9, true); // back to A minor
              p->maintainLoopRender();
              return installed (*p, row.lane);
          } },
        { "restored before the host told a tempo, then told it", false,
          [] (const Row& row, const juce::File&, const juce::MemoryBlock& saved)
          {
              auto p = processorWithIdleWorker();
              restoreState (*p, saved);
              HostRun host (*p, rate, tempo, 2, block);
              host.process (block); // the first block tells the tempo
              p->maintainLoopRender(); // what the worker runs once it has held
              p->setPlayHead (nullptr);
              return installed (*p, row.lane);
          } },
        { "loaded from a groove file while the host plays at the tempo", false,
          [] (const Row& row, const juce::File&, const juce::MemoryBlock& saved)
          {
              const auto groove = freshFolder ("render-paths-groove").getChildFile ("groove.lmgroove");
              EXPECT_TRUE (groove.replaceWithData (saved.getData(), saved.getSize()));
              auto p = processorWithIdleWorker();
              tellHostTempo (*p, tempo);
              EXPECT_TRUE (p->loadGrooveFromFile (groove));
              return installed (*p, row.lane);
          } },
        { "restored and bounced offline at once", false,
          [] (const Row& row, const juce::File&, const juce::MemoryBlock& saved)
          {
              auto p = quietProcessor();
              p->setNonRealtime (true);
              restoreState (*p, saved);
              HostRun host (*p, rate, tempo, 2, block);
              host.process (block); // waits for the worker's renders
              p->setPlayHead (nullptr);
              return installed (*p, row.lane);
          } },
    };

    const auto folder = freshFolder ("render-paths");
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        const auto file = writeWav (folder.getChildFile (juce::String (row.what).upToFirstOccurrenceOf (" ", false, false)
                                                         + " Loop 124bpm.wav"),
                                    toStereo (row.loop()), rate);

        // The reference: the file loaded with the host at the tempo.
        auto reference = loadedAt (tempo, row.lane, file);
        const auto expected = installed (*reference, row.lane);
        ASSERT_NE (expected, nullptr);
        Processor::PreparedPtr source;
        {
            const juce::ScopedLock lock (reference->getLaneLock());
            const auto& l = reference->lanes[(size_t) row.lane];
            ASSERT_DOUBLE_EQ (l.loopRenderedBpm, tempo);
            ASSERT_EQ (l.keyValid, row.melodic) << "a melodic row must have a key to follow";
            source = l.loopSource;
        }
        if (! row.melodic)
        {
            // The fixture shows the fault: without the percussive measures the
            // render is another one.
            const auto plain = QuorvelLoopRender::transposeLoop (*source->buffer, 0.0, source->fileBpm, tempo,
                                                                 source->sampleRate, nullptr, swingAmount, false);
            ASSERT_FALSE (sameAudio (plain, expected));
        }
        const auto saved = savedState (*reference);

        for (const auto& path : paths)
        {
            if (path.melodicOnly && ! row.melodic)
                continue;
            SCOPED_TRACE (path.what);
            EXPECT_TRUE (sameAudio (path.render (row, file, saved), expected));
        }
    }
}
