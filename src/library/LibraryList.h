#pragma once

// The library list "library.xml": the pack folders to index at start (PACK) and
// the folders the user removed (REMOVED), each by full path. Several instances
// share the file, so an instance never writes its own list over it: it applies
// the changes it made since it last read or wrote the file (packs added, packs
// removed, removed packs the user added again) to the list as the file holds it
// now, and writes the result. A removal stays until a user adds the folder
// again; an automatic add (a restore) never brings a removed folder back.
//
// Threads: plain values and pure functions; any thread. The processor keeps its
// Changes under `laneLock` (QuorvelAudioProcessor::libraryListChanges).

#include <juce_core/juce_core.h>

#include <optional>
#include <vector>

namespace QuorvelLibraryList
{
/** The file's content: full paths in file order, each at most once. */
struct List
{
    juce::StringArray packs;
    juce::StringArray removed;
};

enum class Change
{
    added,       // registered by a restore: listed unless some instance removed it
    addedByUser, // chosen by the user: listed, and no longer removed
    removed,     // removed by the user: unlisted and kept as removed
};

struct PathChange
{
    juce::String path;
    Change change;
};

/** An instance's changes not yet written, oldest first, one per path. */
using Changes = std::vector<PathChange>;

/** Notes a change of path; it replaces an earlier change of the same path and
    goes last. */
void record (Changes& changes, const juce::String& path, Change change);

/** Returns changes that could not be written to the front of the ones made
    since; a path changed again meanwhile keeps its newer change. */
void putBack (Changes& changes, const Changes& unwritten);

/** Applies the changes, in order, to a list as the file holds it. New packs go
    after the listed ones, in the order they were added. */
void apply (List& list, const Changes& changes);

/** The list a file's text holds; nothing when the text is not XML or its root
    is not "QUORVEL_GLOBAL_LIBRARY". Elements without a path are skipped. */
std::optional<List> parse (const juce::String& text);

/** The file's text: every PACK, then every REMOVED, in the framework's default
    XML text format. */
juce::String format (const List& list);

/** How many entries of merged the instance's own list does not hold: what
    other instances wrote and the merge kept. */
int countOthers (const List& merged, const List& own);
} // namespace QuorvelLibraryList
