/*
 * Keeps pending edits to a list of packs and removed folders, and replays them onto that list as
 * read from its XML text. record and putBack hold the edits to one per path; parse, apply and
 * format, called in that order, then turn the old text plus the edits into the new text. No lock
 * is taken and no file is touched here, so callers guard the Changes they pass in.
 */
#include "library/LibraryList.h"

#include <algorithm>

namespace QuorvelLibraryList
{
namespace
{
const char* const rootTag = "QUORVEL_GLOBAL_LIBRARY";

Changes::iterator find (Changes& changes, const juce::String& path)
{
    return std::find_if (changes.begin(), changes.end(), [&path] (const PathChange& c) { return c.path == path; });
}

int countMissing (const juce::StringArray& paths, const juce::StringArray& known)
{
    int missing = 0;
    for (const auto& path : paths)
        missing += known.contains (path) ? 0 : 1;
    return missing;
}
} // namespace

void record (Changes& changes, const juce::String& path, Change change)
{
    // Erasing before appending keeps find's first match the only one: recording A, B, then A again
    // leaves B, A.
    if (const auto earlier = find (changes, path); earlier != changes.end())
        changes.erase (earlier);
    changes.push_back ({ path, change });
}

void putBack (Changes& changes, const Changes& unwritten)
{
    // Built aside and swapped in last, so an allocation that throws leaves changes as it was. With
    // A and B unwritten and A changed since, the result is B, then the newer A.
    Changes merged;
    merged.reserve (unwritten.size() + changes.size());
    for (const auto& change : unwritten)
        if (find (changes, change.path) == changes.end())
            merged.push_back (change);
    merged.insert (merged.end(), changes.begin(), changes.end());
    changes.swap (merged);
}

void apply (List& list, const Changes& changes)
{
    // Paths compare exactly, as the pack list compares them.
    for (const auto& c : changes)
    {
        switch (c.change)
        {
            case Change::added:
                // When list comes from the file, this also honours a removal that another instance
                // wrote.
                if (! list.removed.contains (c.path))
                    list.packs.addIfNotAlreadyThere (c.path);
                break;
            case Change::addedByUser:
                list.removed.removeString (c.path);
                list.packs.addIfNotAlreadyThere (c.path);
                break;
            case Change::removed:
                list.packs.removeString (c.path);
                list.removed.addIfNotAlreadyThere (c.path);
                break;
        }
    }
}

std::optional<List> parse (const juce::String& text)
{
    const auto root = juce::XmlDocument::parse (text);
    if (root == nullptr || ! root->hasTagName (rootTag))
        return std::nullopt;

    List list;
    // A path repeated in the text keeps its first position.
    for (auto* pack : root->getChildWithTagNameIterator ("PACK"))
        if (const auto path = pack->getStringAttribute ("path"); path.isNotEmpty())
            list.packs.addIfNotAlreadyThere (path);
    for (auto* removed : root->getChildWithTagNameIterator ("REMOVED"))
        if (const auto path = removed->getStringAttribute ("path"); path.isNotEmpty())
            list.removed.addIfNotAlreadyThere (path);
    return list;
}

juce::String format (const List& list)
{
    juce::XmlElement root (rootTag);
    for (const auto& path : list.packs)
        root.createNewChildElement ("PACK")->setAttribute ("path", path);
    for (const auto& path : list.removed)
        root.createNewChildElement ("REMOVED")->setAttribute ("path", path);
    return root.toString();
}

int countOthers (const List& merged, const List& own)
{
    // Packs and removals are compared separately, so a path that own lists as a pack but merged
    // holds as removed counts as one.
    return countMissing (merged.packs, own.packs) + countMissing (merged.removed, own.removed);
}
} // namespace QuorvelLibraryList
