// The prefetch of the next picks: after every request the generation worker
// draws the next generate-all's style, picks a file for every lane not on hold
// (or for the one lane just generated), prepares it and renders its loop to the
// host tempo and the lane's key. The next generate takes a slot when it still
// fits its lane and then only commits. Any posted request aborts a running
// prefetch at once, so prefetching never delays a click; so does an offline
// block's ask for loop renders, which a host's bounce waits for.
//
// Threads: prefetchNext runs on the generation worker and at most two further
// threads of runParallelFor (its cap is lowered to 3); takePrefetch on the
// generation worker only. Each prefetch thread writes only its own lane's slot
// of `prefetched`, which takePrefetch reads after the prefetch has returned, on
// the same worker thread, so the slots need no lock. `laneLock` is taken for
// short reads; `generationMutex` only at the start, never together with it.

#include "processor/PluginProcessor.h"

#include "library/ParallelFor.h"
#include "processor/LaneAccess.h"

#include <cmath>
#include <vector>

namespace
{
constexpr int prefetchWidth = 3;      // threads, the worker included
constexpr double sameTempo = 0.01;    // beats per minute
constexpr float sameSwing = 0.005f;

/** Lowers a float atomic back to -1 however the scope is left. */
struct ResetToNone
{
    explicit ResetToNone (std::atomic<float>& v) : value (v) {}
    ~ResetToNone() { value.store (-1.0f); }
    std::atomic<float>& value;
};
} // namespace

void QuorvelAudioProcessor::prefetchNext (int lane)
{
    {
        const std::lock_guard<std::mutex> lock (generationMutex);
        // An offline block waiting for loop renders comes first: the picks can
        // wait for the next request.
        if (generationStop.load() || pendingRequest.load() != requestNone
            || loopRenderAsked.load() != loopRenderAnswered.load())
            return;
        // From here on any posted request raises it again and ends this prefetch.
        generateRequested.exchange (false);
    }

    const QuorvelAbort::ScopedJob job (&generateRequested, prefetchWidth);
    const ResetToNone swingReset (prefetchSwing);

    if (nextStyle.load() < 0)
        drawNextStyle();
    prefetchSwing.store (swingUser.load() ? swing.load() : styleSwing (nextStyle.load()));

    struct Job
    {
        int lane = -1;
        juce::File file;
        int32_t categoryKey = -1;
        int32_t scopeCount = -2;
    };
    std::vector<Job> jobs;

    juce::StringArray exclusion;
    {
        const juce::ScopedLock lock (laneLock);
        for (const auto& l : lanes)
            if (l.samplePath.isNotEmpty())
                exclusion.add (l.samplePath);
    }

    for (int i = 0; i < laneCount; ++i)
    {
        if (lane != -1 && lane != i)
            continue;
        if (generateRequested.load() || closing.load())
            return;

        Job next;
        CandidateLists lists;
        {
            const juce::ScopedLock lock (laneLock);
            const auto& l = lanes[(size_t) i];
            if (l.hold)
                continue;
            next.lane = i;
            next.categoryKey = QuorvelLaneAccess::effectiveCategory (l, i) + 16 * l.subtype;
            next.scopeCount = scopeChangeCount;
            lists = gatherCandidates (i, l.samplePath, exclusion, false);
        }
        next.file = pickExistingFile (lists);
        if (! next.file.existsAsFile())
            continue;
        exclusion.add (next.file.getFullPathName());
        jobs.push_back (std::move (next));
    }

    runParallelFor ((int) jobs.size(), [this, &jobs] (int k)
    {
        const auto& pick = jobs[(size_t) k];
        if (generateRequested.load() || closing.load())
            return;
        if (prefetchJobObserver)
            prefetchJobObserver (pick.lane);

        auto prepared = prepareForGenerate (pick.lane, pick.file, false);
        if (prepared == nullptr || generateRequested.load())
            return; // the lane's slot keeps what it held

        Prefetched slot;
        slot.file = pick.file;
        slot.prepared = prepared;
        slot.hostBpm = hostBpm.load();
        slot.hostTempoKnown = hostTempoKnown.load();
        slot.swing = prefetchSwing.load();
        slot.picked = true;
        slot.valid = true;
        slot.categoryKey = pick.categoryKey;
        slot.scopeCount = pick.scopeCount;
        {
            const juce::ScopedLock lock (laneLock);
            const auto& l = lanes[(size_t) pick.lane];
            slot.targetRoot = l.targetRoot;
            slot.targetMinor = l.targetMinor;
            slot.tune = l.semitones;
        }
        if (prepared->isLoop)
            slot.rendered = renderLoopForGenerate (pick.lane, *prepared, slot.renderPitch, slot.renderBpm, true,
                                                   slot.swing);

        // A render cut short by a new request is never kept.
        if (! generateRequested.load() && ! closing.load())
            prefetched[(size_t) pick.lane] = std::move (slot);
    });
}

bool QuorvelAudioProcessor::takePrefetch (int lane, const juce::StringArray& exclusion, Prefetched& out)
{
    if (! QuorvelLaneAccess::isLane (lane))
        return false;
    auto& slot = prefetched[(size_t) lane];
    if (! slot.valid)
        return false;
    slot.valid = false; // consumed, whatever the outcome

    int32_t categoryKey = -1, targetRoot = -1, tune = 0, scopeCount = 0;
    bool targetMinor = false;
    juce::String currentPath;
    {
        const juce::ScopedLock lock (laneLock);
        const auto& l = lanes[(size_t) lane];
        categoryKey = QuorvelLaneAccess::effectiveCategory (l, lane) + 16 * l.subtype;
        targetRoot = l.targetRoot;
        targetMinor = l.targetMinor;
        tune = l.semitones;
        currentPath = l.samplePath;
        scopeCount = scopeChangeCount;
    }
    const bool keyChanged = slot.targetRoot != targetRoot || slot.targetMinor != targetMinor || slot.tune != tune;

    const auto path = slot.file.getFullPathName();
    if (slot.categoryKey != categoryKey || ! slot.picked || slot.scopeCount != scopeCount || path == currentPath
        || exclusion.contains (path) || ! slot.file.existsAsFile() || slot.prepared == nullptr)
        return false;

    out = slot;

    // A loop whose name gives no tempo is fitted to bars against the host tempo
    // when it is prepared: one fitted against another tempo than a load would use
    // now is prepared again, as the prepared-sample cache would (it keys on the
    // whole tempo).
    const bool fitHolds = ! (slot.prepared->fitBpm > 0.0) || slot.prepared->fitBpm == fitTempo (0.0);
    if (! fitHolds)
        out.prepared = nullptr;

    const bool renderFits = fitHolds && slot.hostTempoKnown == hostTempoKnown.load()
                         && std::abs (slot.hostBpm - hostBpm.load()) < sameTempo
                         && slot.swing >= 0.0f && std::abs (slot.swing - swing.load()) < sameSwing
                         && ! keyChanged;
    if (! renderFits)
    {
        // The caller renders the loop again (from the prepared sample, or from the
        // file prepared again when its fit moved).
        out.rendered = nullptr;
        out.renderPitch = 0.0;
        out.renderBpm = 0.0;
        out.swing = -1.0f;
    }
    return true;
}
