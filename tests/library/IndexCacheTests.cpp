/*
 * Checks the index cache as text and as maps, without reading or writing a file. A cache line
 * holds size, modification time, category, loop flag and path, separated by tabs, with the path
 * last. The first test sends a map through format and parse and compares the ends, the second
 * feeds parse hand-written text, and the third merges two maps in memory.
 */
#include "library/IndexCache.h"

#include <gtest/gtest.h>

namespace
{
using QuorvelIndexCache::Entry;
using QuorvelIndexCache::Map;

// Compares the four values that a cache line stores beside the path; the path is the map key, so
// callers look it up first.
bool sameEntry (const Entry& a, const Entry& b)
{
    return a.size == b.size && a.modifiedMs == b.modifiedMs && a.category == b.category && a.isLoop == b.isLoop;
}
} // namespace

TEST (IndexCacheFormat, RoundTripsEveryEntryAndLeavesOutPathsThatWouldBreakALine)
{
    // The first four entries must survive: a size beyond 32 bits, a negative time, a path outside
    // ASCII and category -1. The other three hold a tab, line feed or carriage return in the path,
    // which would split a line, so 7 entries become 4.
    Map cache {
        { "/samples/Kick 01.wav", { 123456, 1700000000123, 0, false } },
        { "/samples/Top Loop 124.wav", { 9876543210LL, -5, 9, true } },
        { "/samples/Ünïcode/Snare.wav", { 1, 2, 10, false } },
        { "/samples/unknown.wav", { 0, 0, -1, false } },
        { "/samples/tab\there.wav", { 5, 6, 1, false } },
        { "/samples/line\nfeed.wav", { 5, 6, 1, false } },
        { "/samples/carriage\rreturn.wav", { 5, 6, 1, false } },
    };

    const auto text = QuorvelIndexCache::format (cache);
    EXPECT_EQ (text.rfind ("LMINDEX 8\n", 0), 0u);
    EXPECT_NE (text.find ("9876543210\t-5\t9\t1\t/samples/Top Loop 124.wav\n"), std::string::npos);

    Map loaded;
    ASSERT_TRUE (QuorvelIndexCache::parse (text, loaded));
    EXPECT_EQ (loaded.size(), 4u);
    for (const auto& [path, entry] : loaded)
    {
        ASSERT_EQ (cache.count (path), 1u) << path;
        EXPECT_TRUE (sameEntry (entry, cache.at (path))) << path;
    }
    EXPECT_EQ (loaded.count ("/samples/tab\there.wav"), 0u);
}

TEST (IndexCacheFormat, SkipsBadLinesAndIgnoresAForeignHeader)
{
    struct Case
    {
        const char* what;
        const char* text;
        bool accepted;
        std::vector<std::pair<std::string, Entry>> expected;
    };
    // In the numbers case "x" reads as 0, "12ab" as 12 and the flag 2 as true, and the text after
    // the path's tab is dropped.
    const Case cases[] = {
        { "older version", "LMINDEX 7\n1\t2\t0\t0\t/a.wav\n", false, {} },
        { "version with extra text", "LMINDEX 8 \n1\t2\t0\t0\t/a.wav\n", false, {} },
        { "no header", "1\t2\t0\t0\t/a.wav\n", false, {} },
        { "empty file", "", false, {} },
        { "four fields and a blank line skipped", "LMINDEX 8\n1\t2\t0\t/b.wav\n\n3\t4\t5\t1\t/c.wav\n", true,
          { { "/c.wav", { 3, 4, 5, true } } } },
        { "CR LF ends, later line wins", "LMINDEX 8\r\n1\t2\t0\t0\t/d.wav\r\n7\t8\t2\t1\t/d.wav\r\n", true,
          { { "/d.wav", { 7, 8, 2, true } } } },
        { "numbers read as far as they go", "LMINDEX 8\nx\t12ab\t-1\t2\t/e.wav\textra\n", true,
          { { "/e.wav", { 0, 12, -1, true } } } },
        { "empty path kept as a key", "LMINDEX 8\n1\t1\t1\t0\t\n", true, { { "", { 1, 1, 1, false } } } },
    };

    for (const auto& c : cases)
    {
        // Starts with one entry to show that parse adds to the map and leaves it as it was when it
        // refuses the text, hence the size + 1 below.
        Map loaded { { "/kept.wav", { 1, 1, 1, false } } };
        EXPECT_EQ (QuorvelIndexCache::parse (c.text, loaded), c.accepted) << c.what;
        EXPECT_EQ (loaded.size(), c.expected.size() + 1) << c.what;
        for (const auto& [path, entry] : c.expected)
        {
            ASSERT_EQ (loaded.count (path), 1u) << c.what;
            EXPECT_TRUE (sameEntry (loaded.at (path), entry)) << c.what;
        }
    }
}

TEST (IndexCacheFormat, AMergeUnitesTheCachesByPathAndTheNewerFileStateWins)
{
    Map mine {
        { "/a.wav", { 100, 10, 0, false } },
        { "/b.wav", { 100, 20, 1, false } },
        { "/c.wav", { 100, 30, 2, false } },
        { "/mine.wav", { 5, 5, 3, true } },
    };
    const Map theirs {
        { "/a.wav", { 120, 11, 5, true } },  // analysed after the file changed
        { "/b.wav", { 90, 19, 6, false } },  // an older state of the file
        { "/c.wav", { 101, 30, 7, false } }, // the same time: this cache's entry stays
        { "/theirs.wav", { 7, 7, 9, true } },
    };

    // The result counts changed entries: /a.wav is replaced because 11 > 10, and /theirs.wav is
    // added. /b.wav (19 < 20) and /c.wav (30 = 30) don't count.
    EXPECT_EQ (QuorvelIndexCache::merge (mine, theirs), 2u);
    ASSERT_EQ (mine.size(), 5u) << "nothing is erased";
    EXPECT_TRUE (sameEntry (mine.at ("/a.wav"), theirs.at ("/a.wav")));
    EXPECT_EQ (mine.at ("/b.wav").modifiedMs, 20);
    EXPECT_EQ (mine.at ("/c.wav").category, 2);
    EXPECT_TRUE (sameEntry (mine.at ("/theirs.wav"), theirs.at ("/theirs.wav")));
    EXPECT_EQ (mine.at ("/mine.wav").category, 3);
}
