// The two generate operations the generation worker runs: generate all (every
// lane not on hold, one undoable step) and generate one lane. Picks are drawn
// lane by lane, prepared and rendered on parallel threads outside the lane
// lock, then committed under it in one pass and handed to the audio thread with
// one render snapshot; the new samples enter at the next sync point.
//
// Threads: the generation worker only, so the two never overlap each other, the
// generate undo or the prefetch. `laneLock` is taken for short reads and for the
// whole commit; decoding, analysis and loop renders run without it. Each
// parallel item writes only its own lane's slots of the per-lane arrays, which
// are read after the join.

#include "processor/PluginProcessor.h"

#include "library/Candidates.h"
#include "library/ParallelFor.h"
#include "library/RaisedFlag.h"
#include "library/ThreadRandom.h"
#include "processor/LaneAccess.h"

#include <array>
#include <atomic>
#include <utility>
#include <vector>

namespace
{
/** One lane's part of a generate-all. */
struct Job
{
    bool picked = false;
    bool held = false;
    juce::File file;
    QuorvelAudioProcessor::CandidateLists lists; // kept for the fallback picks
    QuorvelAudioProcessor::PreparedPtr prepared;
    QuorvelAudioProcessor::BufferPtr rendered;
    double shift = 0.0; // semitones of the render
    double tempo = 0.0; // host tempo of the render, beats per minute
    float swing = -1.0f; // swing of the render; negative: none made
};
} // namespace

float QuorvelAudioProcessor::styleSwing (int style) noexcept
{
    switch (style)
    {
        case 1:  return 0.18f;
        case 2:  return 0.30f;
        case 3:  return 0.27f;
        default: return 0.22f;
    }
}

void QuorvelAudioProcessor::drawNextStyle()
{
    auto& random = qvelThreadRandom();
    const float r = random.nextFloat();
    const int style = r < 0.70f ? 3 : r < 0.82f ? 0 : r < 0.92f ? 1 : 2;
    nextStyle.store (style);
    nextFills.store (random.nextFloat() < 0.4f);
}

void QuorvelAudioProcessor::performGenerateAll()
{
    if (closing.load())
        return;
    const double started = juce::Time::getMillisecondCounterHiRes();

    {
        // The library job count is the pending-jobs counter: the job queue's own
        // mutex is never taken under the lane lock.
        juce::String text;
        {
            const juce::ScopedLock lock (laneLock);
            text << "GENERATE ALL start  scopePacks=" << (int) libraryScope.size() << "  files="
                 << (int) libraryFiles.size() << "  folders=" << (int) libraryFolders.size()
                 << "  libraryJobs=" << pendingLibraryJobs.load();
            for (int i = 0; i < laneCount; ++i)
            {
                const auto& l = lanes[(size_t) i];
                text << "\n   lane " << i << " cat=" << (int) l.category << " sub=" << (int) l.subtype
                     << " loop=" << (l.searchLoop ? 1 : 0) << " locked=" << (l.hold ? 1 : 0) << " now=" << l.name;
            }
        }
        appendLog (text);
    }

    {
        const juce::ScopedLock lock (laneLock);
        pushGenerateUndoUnderLock();
    }

    int style = nextStyle.exchange (-1);
    if (style < 0)
    {
        drawNextStyle();
        style = nextStyle.exchange (-1);
    }
    style = juce::jlimit (0, 3, style);
    grooveStyle.store (style);
    fillsFlag.store (nextFills.load());
    if (! swingUser.load())
        swing.store (styleSwing (style));
    stepCount.store (32);

    std::array<Job, laneCount> jobs;
    juce::StringArray exclusion;
    for (int i = 0; i < laneCount; ++i)
    {
        auto& job = jobs[(size_t) i];
        juce::String currentPath;
        {
            const juce::ScopedLock lock (laneLock);
            const auto& l = lanes[(size_t) i];
            if (l.hold)
            {
                if (l.samplePath.isNotEmpty())
                    exclusion.addIfNotAlreadyThere (l.samplePath);
                job.held = true;
                continue;
            }
            currentPath = l.samplePath;
            job.lists = gatherCandidates (i, currentPath, exclusion, false);
        }
        job.picked = true;

        Prefetched ready;
        if (takePrefetch (i, exclusion, ready))
        {
            job.file = ready.file;
            job.prepared = ready.prepared;
            job.rendered = ready.rendered;
            job.shift = ready.renderPitch;
            job.tempo = ready.renderBpm;
            job.swing = ready.swing;
            // A pick prepared for another tempo is prepared again with the others;
            // its candidates stay for a fallback draw should that fail.
            if (job.prepared != nullptr)
                job.lists = {};
        }
        else
        {
            job.file = pickExistingFile (job.lists);
        }

        if (job.file.existsAsFile())
            exclusion.addIfNotAlreadyThere (job.file.getFullPathName());
        else
            job.picked = false;
    }

    {
        juce::String text ("GENERATE ALL picks:");
        for (int i = 0; i < laneCount; ++i)
        {
            const auto& job = jobs[(size_t) i];
            text << "\n   lane " << i
                 << (job.held ? juce::String (" HOLD")
                              : job.picked ? " -> " + job.file.getFileName() : juce::String (" NO CANDIDATE"));
        }
        appendLog (text);
    }

    int preRendered = 0;
    std::vector<int> unready; // lanes whose pick still needs preparing or rendering
    for (int i = 0; i < laneCount; ++i)
    {
        const auto& job = jobs[(size_t) i];
        if (job.rendered != nullptr)
            ++preRendered;
        else if (job.picked && (job.prepared == nullptr || job.prepared->isLoop))
            unready.push_back (i);
    }

    {
        // Preparation and renders of the picks, in parallel, then the fallback
        // draws for the lanes whose pick failed, on this thread. Picks the
        // prefetch left ready start no thread at all.
        const QuorvelRaisedFlag inProgress (generateInProgress);
        runParallelFor ((int) unready.size(), [this, &jobs, &unready] (int k)
        {
            const int i = unready[(size_t) k];
            auto& job = jobs[(size_t) i];
            if (! job.picked || closing.load())
                return;
            if (job.prepared == nullptr)
            {
                job.prepared = prepareForGenerate (i, job.file, false);
                if (job.prepared == nullptr)
                    return;
            }
            if (job.rendered == nullptr && job.prepared->isLoop)
                job.rendered = renderLoopForGenerate (i, *job.prepared, job.shift, job.tempo, true, -1.0f, &job.swing);
        });

        for (int i = 0; i < laneCount; ++i)
        {
            auto& job = jobs[(size_t) i];
            if (! job.picked || job.prepared != nullptr)
                continue;
            QuorvelCandidates::removeFile (job.lists, job.file);
            juce::File tried;
            job.prepared = pickAndPrepare (i, job.lists, tried);
            if (job.prepared == nullptr)
                continue;
            job.file = tried;
            exclusion.addIfNotAlreadyThere (job.prepared->path);
            job.rendered = nullptr;
            job.shift = job.tempo = 0.0;
            job.swing = -1.0f;
            if (job.prepared->isLoop)
                job.rendered = renderLoopForGenerate (i, *job.prepared, job.shift, job.tempo, true, -1.0f, &job.swing);
        }
    }

    const juce::ScopedLock lock (laneLock);
    for (int i = 0; i < laneCount; ++i)
    {
        const auto& job = jobs[(size_t) i];
        if (! job.held && ! lanes[(size_t) i].hold)
            commitGeneratedLaneUnderLock (i, job.prepared, job.rendered, job.shift, job.tempo, job.swing);
    }
    publishRender();

    const auto elapsed = (juce::int64) (juce::Time::getMillisecondCounterHiRes() - started);
    appendLog ("GENERATE ALL ready in " + juce::String (elapsed) + " ms  (" + juce::String (preRendered)
               + " of 9 loops were pre-rendered)");
}

void QuorvelAudioProcessor::generateChannelInternal (int lane, bool)
{
    if (! QuorvelLaneAccess::isLane (lane))
        return;

    auto otherLanesPaths = [this, lane]
    {
        juce::StringArray exclusion;
        for (int i = 0; i < laneCount; ++i)
            if (i != lane)
                exclusion.add (lanes[(size_t) i].samplePath);
        return exclusion;
    };

    CandidateLists lists;
    {
        const juce::ScopedLock lock (laneLock);
        if (lanes[(size_t) lane].hold)
            return;
        lists = gatherCandidates (lane, lanes[(size_t) lane].samplePath, otherLanesPaths(), false);
    }

    juce::StringArray exclusion;
    {
        const juce::ScopedLock lock (laneLock);
        exclusion = otherLanesPaths();
    }

    PreparedPtr prepared;
    BufferPtr rendered;
    double shift = 0.0, tempo = 0.0;
    float renderSwing = -1.0f; // what the render was made for

    Prefetched ready;
    if (takePrefetch (lane, exclusion, ready))
    {
        // A pick prepared for another tempo is prepared again; one that no longer
        // prepares gives way to a fresh pick below, from the other candidates.
        prepared = ready.prepared != nullptr ? ready.prepared : prepareForGenerate (lane, ready.file, false);
        if (prepared == nullptr)
            QuorvelCandidates::removeFile (lists, ready.file);
        rendered = ready.rendered;
        shift = ready.renderPitch;
        tempo = ready.renderBpm;
        renderSwing = ready.swing;
        if (prepared != nullptr && prepared->isLoop && rendered == nullptr)
            rendered = renderLoopForGenerate (lane, *prepared, shift, tempo, true, -1.0f, &renderSwing);
    }
    if (prepared == nullptr)
    {
        juce::File tried;
        prepared = pickAndPrepare (lane, lists, tried);
        if (prepared != nullptr)
        {
            const QuorvelRaisedFlag inProgress (generateInProgress);
            rendered = renderLoopForGenerate (lane, *prepared, shift, tempo, false, -1.0f, &renderSwing);
        }
    }

    const juce::ScopedLock lock (laneLock);
    if (! lanes[(size_t) lane].hold)
        commitGeneratedLaneUnderLock (lane, prepared, std::move (rendered), shift, tempo, renderSwing);
    stepCount.store (32);
    publishRender();
}
