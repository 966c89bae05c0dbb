#pragma once

// The text form of the library's index cache, "library_index.txt": a header line
// "LMINDEX 8", then one line per analysed file:
//   size TAB modification time (ms since 1970) TAB category TAB loop flag TAB full path LF
// The processor keeps the cache in memory (QuorvelAudioProcessor::indexCache,
// guarded by indexCacheMutex); this file holds only the pure text conversion
// and the merge of two caches.
//
// Threads: pure functions; any thread.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

namespace QuorvelIndexCache
{
/** One cached analysis result of a file, keyed by its full path (UTF-8). */
struct Entry
{
    int64_t size = 0;       // bytes, when analysed
    int64_t modifiedMs = 0; // last modification, ms since 1970, when analysed
    int category = -1;      // category or sub-code 0..15, -1 unidentified
    bool isLoop = false;
};

using Map = std::unordered_map<std::string, Entry>;

/** The first line of a current cache file, without its line feed. */
constexpr std::string_view header = "LMINDEX 8";

/** A path can be written on one line: it holds no TAB, CR or LF. Files whose
    paths cannot are analysed again by the next instance instead. */
bool pathCanBeStored (std::string_view path) noexcept;

/** The whole file text: the header and one line per storable entry, in the
    map's order. */
std::string format (const Map& cache);

/** Reads a cache file's text into cache (a later line for a path replaces an
    earlier one). Lines end in LF, CR LF or CR. Returns false, leaving cache
    untouched, when the first line is not exactly the current header; lines
    with fewer than five TAB-separated fields are skipped, and fields that are
    not numbers read as 0. */
bool parse (std::string_view text, Map& cache);

/** Unites from into into, keyed by full path, as instances sharing the file
    merge their caches: a path only from holds is added; where both hold it,
    from's entry replaces into's only when it was taken from a newer state of
    the file (a later modification time; at the same time into's entry stays).
    Nothing is erased. Returns how many entries were added or replaced. */
size_t merge (Map& into, const Map& from);
} // namespace QuorvelIndexCache
