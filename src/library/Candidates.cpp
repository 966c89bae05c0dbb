// Which library files a lane may draw from, and the random draw among them.
// Candidates are the indexed loops in the pack scope whose category fits the
// lane's category and sub-code, in three tiers: files no other lane uses, files
// another lane holds or has just picked, and the lane's own current file.
//
// Threads: gatherCandidates runs with `laneLock` held by its caller and returns
// copies, used after the lock is gone. hasCategorySamples takes the lock itself
// and checks the disk after releasing it. pickExistingFile takes no lock and
// draws from the calling thread's own random generator.

#include "library/Candidates.h"

#include "library/NameClassifier.h"
#include "library/SampleCategory.h"
#include "library/ThreadRandom.h"
#include "processor/LaneAccess.h"

#include <algorithm>

using QuorvelLaneAccess::isLane;

int QuorvelAudioProcessor::libraryMatchRank (int laneCategory, int subCode, int fileCategory) noexcept
{
    if (subCode == 0)
    {
        const int parent = subCategoryBase (fileCategory);
        // The second percussion lane draws from percussion files too.
        if (parent == laneCategory || (laneCategory == SampleCategory::perc2 && parent == SampleCategory::perc))
            return 2;
        return 0;
    }
    // With a sub-code the file's own code is compared unmapped.
    if (fileCategory == subCode)
        return 2;
    if (fileCategory == subCategoryBase (subCode))
        return 1;
    return 0;
}

QuorvelAudioProcessor::CandidateLists QuorvelAudioProcessor::gatherCandidates (int lane, const juce::String& currentPath,
                                                                               const juce::StringArray& exclusion, bool)
{
    CandidateLists lists;
    if (! isLane (lane))
        return lists;

    const juce::ScopedLock lock (laneLock); // recursive: the caller holds it already
    const auto& l = lanes[(size_t) lane];
    const int c = QuorvelLaneAccess::effectiveCategory (l, lane);
    const int s = l.subtype;

    auto collect = [&] (int minimumRank)
    {
        for (const auto& entry : libraryFiles)
        {
            if (! entry.isLoop)
                continue;
            if (! isInLibraryScopeUnderLock (entry))
                continue;
            if (c == SampleCategory::topLoop && s == 0 && ! QuorvelName::isNamedTopLoop (entry.file))
                continue;
            if (libraryMatchRank (c, s, entry.category) < minimumRank)
                continue;

            const auto path = entry.file.getFullPathName();
            if (path == currentPath)
                lists.current.push_back (entry.file);
            else if (exclusion.contains (path)) // case-sensitive
                lists.taken.push_back (entry.file);
            else
                lists.fresh.push_back (entry.file);
        }
    };

    collect (2);
    if (lists.fresh.empty() && lists.taken.empty() && lists.current.empty() && s != 0)
        collect (1);
    return lists;
}

bool QuorvelAudioProcessor::hasCategorySamples (int lane) const
{
    if (! isLane (lane))
        return false;

    std::vector<juce::File> matching;
    {
        const juce::ScopedLock lock (laneLock);
        const auto& l = lanes[(size_t) lane];
        const int c = QuorvelLaneAccess::effectiveCategory (l, lane);
        const int s = l.subtype;
        for (const auto& entry : libraryFiles)
        {
            if (! isInLibraryScopeUnderLock (entry) || libraryMatchRank (c, s, entry.category) <= 0)
                continue;
            if (c == SampleCategory::topLoop && (! entry.isLoop || ! QuorvelName::isNamedTopLoop (entry.file)))
                continue;
            matching.push_back (entry.file);
        }
    }

    // The disk is asked only after the lane lock is gone.
    for (const auto& file : matching)
        if (file.existsAsFile())
            return true;
    return false;
}

juce::File QuorvelAudioProcessor::pickExistingFile (const CandidateLists& lists)
{
    auto& random = qvelThreadRandom();
    for (const auto* tier : { &lists.fresh, &lists.taken, &lists.current })
    {
        auto copy = *tier;
        while (! copy.empty())
        {
            const int index = random.nextInt ((int) copy.size());
            if (copy[(size_t) index].existsAsFile())
                return copy[(size_t) index];
            copy.erase (copy.begin() + index);
        }
    }
    return {};
}

namespace QuorvelCandidates
{
void removeFile (QuorvelAudioProcessor::CandidateLists& lists, const juce::File& file)
{
    for (auto* tier : { &lists.fresh, &lists.taken, &lists.current })
        tier->erase (std::remove (tier->begin(), tier->end(), file), tier->end());
}
} // namespace QuorvelCandidates
