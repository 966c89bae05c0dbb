// Generate undo and redo: every generate-all first stores what the nine lanes
// held (each lane's file, step pattern, tune and target root, and the global
// style, step count, swing and fills), up to 30 entries deep. Undoing reloads
// the stored files from disk (the audio itself is not kept) and puts the
// patterns and keys back; lanes on hold are left alone both ways.
//
// Threads: performUndoRedo and restoreSnapshot run on the generation worker
// only, so they never overlap a generate or a prefetch. `genUndo` and `genRedo`
// change under `laneLock`; their sizes are mirrored into atomics that the editor
// reads without a lock. The reloads run without the lane lock on the threads of
// runParallelFor; the lanes change only in the locked commit at the end. The
// worker's own `generationMutex` is never taken here: the restore ends under the
// lane lock, and the worker looks at `loopRenderPending` before it waits again.

#include "processor/PluginProcessor.h"

#include "library/ParallelFor.h"
#include "library/RaisedFlag.h"
#include "processor/LaneAccess.h"

#include <array>
#include <cmath>

QuorvelAudioProcessor::GenSnapshot QuorvelAudioProcessor::captureSnapshotUnderLock() const
{
    GenSnapshot snapshot;
    for (int i = 0; i < laneCount; ++i)
    {
        const auto& l = lanes[(size_t) i];
        auto& g = snapshot.lanes[(size_t) i];
        g.samplePath = l.samplePath;
        g.fitBpm = l.fitBpm;
        g.steps = l.steps;
        g.stepVel = l.stepVel;
        g.stepDelay = l.stepDelay;
        g.patternLength = l.patternLength;
        g.semitones = l.semitones;
        g.targetRoot = l.targetRoot;
        g.searchLoop = l.searchLoop;
        g.regenerated = ! l.hold;
    }
    snapshot.style = grooveStyle.load();
    snapshot.stepCount = stepCount.load();
    snapshot.swing = swing.load();
    snapshot.fills = fillsFlag.load();
    return snapshot;
}

void QuorvelAudioProcessor::pushGenerateUndoUnderLock()
{
    genUndo.push_back (captureSnapshotUnderLock());
    while ((int) genUndo.size() > generateHistoryLimit)
        genUndo.erase (genUndo.begin());
    genRedo.clear();
    noteGenerateHistoryUnderLock();
}

void QuorvelAudioProcessor::noteGenerateHistoryUnderLock()
{
    generateUndoCount.store ((int) genUndo.size());
    generateRedoCount.store ((int) genRedo.size());
}

namespace
{
/** Whether restoring `stored` onto lane `l` changes what the lane plays: a
    reloaded file, or a pattern or tune other than its own (compared as the
    restore clamps them). A lane the entry says was held is never touched. */
bool restoreChangesLane (const QuorvelAudioProcessor::GenLane& stored, const QuorvelAudioProcessor::SampleChannel& l)
{
    if (l.hold || ! stored.regenerated)
        return false;
    const int targetRoot = stored.targetRoot < 0 ? -1 : juce::jlimit (0, 11, (int) stored.targetRoot);
    return (stored.samplePath.isNotEmpty() && stored.samplePath != l.samplePath)
        || stored.steps != l.steps || stored.stepVel != l.stepVel || stored.stepDelay != l.stepDelay
        || juce::jlimit (8, QuorvelAudioProcessor::stepSlots, (int) stored.patternLength) != l.patternLength
        || juce::jlimit (-12, 12, (int) stored.semitones) != l.semitones || targetRoot != l.targetRoot;
}
} // namespace

bool QuorvelAudioProcessor::generateHistoryMaskUnderLock (bool undo, uint32_t& mask) const
{
    const auto& from = undo ? genUndo : genRedo;
    mask = 0;
    if (from.empty())
        return false;
    // Worked out against the lanes as they are now. A request served later may
    // find other lanes (a hold switched, an earlier undo still restoring): a lane
    // faded for nothing comes back at the entry fade's pace once the request is
    // served, and a changed lane left playing hands over through its entry
    // crossfade, so neither drops the groove out.
    const auto& entry = from.back();
    for (int i = 0; i < laneCount; ++i)
        if (restoreChangesLane (entry.lanes[(size_t) i], lanes[(size_t) i]))
            mask |= 1u << i;
    return true;
}

int QuorvelAudioProcessor::getGenerateUndoCount() const noexcept
{
    return generateUndoCount.load();
}

int QuorvelAudioProcessor::getGenerateRedoCount() const noexcept
{
    return generateRedoCount.load();
}

void QuorvelAudioProcessor::performUndoRedo (bool undo)
{
    GenSnapshot entry;
    {
        const juce::ScopedLock lock (laneLock);
        auto& from = undo ? genUndo : genRedo;
        auto& to = undo ? genRedo : genUndo;
        if (from.empty())
            return;

        entry = from.back();
        from.pop_back();

        to.push_back (captureSnapshotUnderLock());
        while ((int) to.size() > generateHistoryLimit)
            to.erase (to.begin());
        noteGenerateHistoryUnderLock();
    }
    restoreSnapshot (entry);
}

void QuorvelAudioProcessor::restoreSnapshot (const GenSnapshot& entry)
{
    struct Reload
    {
        bool needed = false;
        juce::File file;
        PreparedPtr prepared;
        BufferPtr rendered;
        double pitch = 0.0; // semitones of the render
        double tempo = 0.0; // host tempo of the render, beats per minute
        float swing = -1.0f;
        double fitBpm = 0.0; // what the stored loop was fitted to bars against
    };
    std::array<Reload, laneCount> reloads;

    for (int i = 0; i < laneCount; ++i)
    {
        const auto& stored = entry.lanes[(size_t) i];
        auto& reload = reloads[(size_t) i];
        const juce::ScopedLock lock (laneLock);
        const auto& l = lanes[(size_t) i];
        // A lane the entry does not restore is not worth decoding.
        reload.needed = ! l.hold && stored.regenerated && stored.samplePath.isNotEmpty()
                     && stored.samplePath != l.samplePath;
        // A stored path that is not absolute names no file a reload could find.
        if (reload.needed && juce::File::isAbsolutePath (stored.samplePath))
        {
            reload.file = juce::File (stored.samplePath);
            reload.fitBpm = stored.fitBpm;
        }
        else
            reload.needed = false;
    }

    // The swing the restore puts back: the reloads render for it straight away.
    const float restoredSwing = std::isfinite (entry.swing) ? juce::jlimit (0.0f, 1.0f, entry.swing) : 0.0f;

    {
        const QuorvelRaisedFlag inProgress (generateInProgress);
        runParallelFor (laneCount, [this, &reloads, restoredSwing] (int i)
        {
            auto& reload = reloads[(size_t) i];
            if (! reload.needed || closing.load())
                return;
            if (! reload.file.existsAsFile())
            {
                // The lane keeps its sample; its pattern and key still come back.
                reload.needed = false;
                return;
            }
            // Fitted to bars as it was when the entry was stored, whatever the tempo now.
            reload.prepared = prepareSample (i, reload.file, reload.fitBpm);
            if (reload.prepared != nullptr && reload.prepared->isLoop)
                reload.rendered = renderLoopForGenerate (i, *reload.prepared, reload.pitch, reload.tempo, true,
                                                         restoredSwing, &reload.swing);
        });
    }
    if (closing.load())
        return; // a render cut short must not be installed

    const juce::ScopedLock lock (laneLock);
    grooveStyle.store (juce::jlimit (0, 3, (int) entry.style));
    fillsFlag.store (entry.fills);
    swing.store (restoredSwing); // swingUser stays as the user left it
    stepCount.store (entry.stepCount == 32 ? 32 : 16);

    for (int i = 0; i < laneCount; ++i)
    {
        const auto& stored = entry.lanes[(size_t) i];
        auto& l = lanes[(size_t) i];
        if (l.hold || ! stored.regenerated)
            continue;

        const auto& reload = reloads[(size_t) i];
        if (reload.prepared != nullptr)
            commitPrepared (i, *reload.prepared, reload.rendered, reload.pitch, reload.tempo, reload.swing);

        l.searchLoop = stored.searchLoop;
        l.semitones = juce::jlimit (-12, 12, (int) stored.semitones);
        l.targetRoot = stored.targetRoot < 0 ? -1 : juce::jlimit (0, 11, (int) stored.targetRoot);
        l.steps = stored.steps;
        l.stepVel = stored.stepVel;
        l.stepDelay = stored.stepDelay;
        l.patternLength = juce::jlimit (8, stepSlots, (int) stored.patternLength);
        recomputeKeyShiftUnderLock (i);
        armVoiceUnderLock (i, l.playbackEnabled);
    }

    // The reloads rendered at the key their lanes had before the restore, a lane
    // whose file stayed keeps its old render, and a held lane's render was made
    // for the swing before the one restored: any may now be due until the loop
    // re-render pass brings it over. The pass's own test decides.
    if (anyLoopRenderDueUnderLock())
        loopRenderPending.store (true);
    publishRender();

    // This is the generation worker itself, which tests `loopRenderPending` before
    // it waits again: the notify costs nothing and takes no mutex under the lane lock.
    if (loopRenderPending.load())
        generationWake.notify_one();
}

QuorvelAudioProcessor::PackLoad QuorvelAudioProcessor::loadSamplePack (const juce::File& folder)
{
    addLibraryFolder (folder);

    int pack = -1;
    {
        const juce::ScopedLock lock (laneLock);
        for (size_t p = 0; p < libraryFolders.size(); ++p)
            if (libraryFolders[p] == folder && removedPacks.count ((int) p) == 0)
                pack = (int) p;
    }
    if (pack >= 0)
        setLibraryScope (pack);

    PackLoad result;
    {
        const juce::ScopedLock lock (laneLock);
        result.fileCount = (int) libraryFiles.size();
        for (int i = 0; i < laneCount; ++i)
        {
            result.names[(size_t) i] = lanes[(size_t) i].name;
            result.filledLanes += lanes[(size_t) i].name.isNotEmpty() ? 1 : 0;
        }
    }

    // Posted with the lane lock released: the worker's mutex never meets it.
    if (pack >= 0)
        generateAll();
    return result;
}
