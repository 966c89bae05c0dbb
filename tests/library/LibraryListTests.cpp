/*
 * Covers the library list as plain values, with no list file or processor involved. A List holds
 * two path arrays, packs and removed. record and putBack keep an ordered set of Changes, apply
 * merges them into a List that may have been altered meanwhile, and format and parse turn a List
 * into XML text and back. Lists are compared as whole strings, so order counts as much as content.
 */
#include "library/LibraryList.h"

#include <gtest/gtest.h>

namespace
{
using namespace QuorvelLibraryList;

// Flattens both arrays into one string, so a single comparison covers membership, order and which
// array holds a path, and a failure prints the whole list.
juce::String shown (const List& list)
{
    return "packs [" + list.packs.joinIntoString (", ") + "] removed [" + list.removed.joinIntoString (", ") + "]";
}
} // namespace

TEST (LibraryList, AnInstancesChangesApplyToTheListAsTheFileHoldsIt)
{
    struct Case
    {
        const char* what;
        List onDisk;
        Changes changes;
        List expected;
    };
    const Case cases[] = {
        { "new packs go after the listed ones, in the order added", { { "/A" }, {} },
          { { "/C", Change::added }, { "/B", Change::addedByUser } }, { { "/A", "/C", "/B" }, {} } },
        { "a pack listed already stays in its place", { { "/A", "/B" }, {} }, { { "/A", Change::addedByUser } },
          { { "/A", "/B" }, {} } },
        { "a removal unlists the pack and keeps it as removed", { { "/A", "/B" }, {} }, { { "/A", Change::removed } },
          { { "/B" }, { "/A" } } },
        { "a restore never brings back what another instance removed", { { "/B" }, { "/A" } },
          { { "/A", Change::added } }, { { "/B" }, { "/A" } } },
        { "the user's add does", { { "/B" }, { "/A" } }, { { "/A", Change::addedByUser } }, { { "/B", "/A" }, {} } },
        { "a removal of a pack the file no longer lists is still kept", { {}, {} }, { { "/A", Change::removed } },
          { {}, { "/A" } } },
    };

    for (const auto& c : cases)
    {
        // apply edits its argument in place, so it works on a copy of the const case.
        auto list = c.onDisk;
        apply (list, c.changes);
        EXPECT_EQ (shown (list), shown (c.expected)) << c.what;
    }
}

TEST (LibraryList, ALaterChangeReplacesAnEarlierOneAndUnwrittenChangesGoBackInFront)
{
    Changes changes;
    record (changes, "/A", Change::addedByUser);
    record (changes, "/B", Change::removed);
    record (changes, "/A", Change::removed); // added, then removed before a save
    // Recording /A again drops its first entry and appends the new one, which leaves /B in front.
    // The ASSERT guards the indexing below.
    ASSERT_EQ (changes.size(), 2u);
    EXPECT_EQ (changes[0].path, "/B");
    EXPECT_EQ (changes[1].path, "/A");
    EXPECT_EQ (changes[1].change, Change::removed);

    // The save of these failed; meanwhile the user added /A again and added /C.
    Changes newer;
    record (newer, "/A", Change::addedByUser);
    record (newer, "/C", Change::added);
    // The old changes are /B, /A and the newer ones /A, /C. Only the old /B goes in front, because
    // the old /A has a newer entry.
    putBack (newer, changes);
    ASSERT_EQ (newer.size(), 3u);
    EXPECT_EQ (newer[0].path, "/B");
    EXPECT_EQ (newer[1].path, "/A");
    EXPECT_EQ (newer[1].change, Change::addedByUser) << "the newer change of a path wins";
    EXPECT_EQ (newer[2].path, "/C");
}

TEST (LibraryList, ReadsOnlyAListAndWritesItBackWhole)
{
    // Quotes, the ampersand and angle brackets need escaping in XML attributes, so the round trip
    // covers that on both sides.
    const List list { { "/Drums", "/Keys & \"Pads\"" }, { "/Old <Pack>" } };
    const auto text = format (list);
    EXPECT_TRUE (text.contains ("<QUORVEL_GLOBAL_LIBRARY>")) << text;
    const auto read = parse (text);
    ASSERT_TRUE (read.has_value());
    EXPECT_EQ (shown (*read), shown (list));

    struct Case
    {
        const char* text;
        bool isList;
    };
    const Case cases[] = {
        { "<<<garbage", false },
        { "", false },
        { "<OTHER><PACK path=\"/A\"/></OTHER>", false },
        { "<QUORVEL_GLOBAL_LIBRARY><PACK path=\"\"/><PACK path=\"/A\"/><PACK path=\"/A\"/></QUORVEL_GLOBAL_LIBRARY>", true },
    };
    for (const auto& c : cases)
    {
        // Text that is no list gives no value, which callers can tell apart from a list without
        // packs.
        const auto parsed = parse (c.text);
        EXPECT_EQ (parsed.has_value(), c.isList) << c.text;
        if (parsed.has_value())
            EXPECT_EQ (parsed->packs, juce::StringArray ("/A")) << "no empty path, each path once";
    }
}
