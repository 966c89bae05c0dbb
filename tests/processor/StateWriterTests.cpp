// The saved state: the container, the exact text of a fresh instance, the packs
// and scope, when edited audio and edit clips are written, and the size budget.

#include "processor/PluginProcessor.h"
#include "support/ProcessorHarness.h"
#include "support/StateFixtures.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

using namespace lumbrant::test;

namespace
{
juce::File goldenFile (const char* name)
{
    return juce::File (LUMBRANT_TEST_DATA).getChildFile (name);
}

// Finds a lane's TUNE by its channel attribute, not by its position. The default of -1 keeps a
// TUNE without the attribute from passing for lane 0. The pointer belongs to the tree under root,
// so the document must outlive it; a lane that is absent gives null.
const juce::XmlElement* laneElement (const juce::XmlElement& root, int lane)
{
    for (auto* tune : root.getChildWithTagNameIterator ("TUNE"))
        if (tune->getIntAttribute ("channel", -1) == lane)
            return tune;
    return nullptr;
}

/** A processor of its own data folder, so no pack of another test shows. */
struct FreshProcessor
{
    // Declared before the processor, so the folder exists when the processor is constructed and
    // goes away after it; members are destroyed in reverse order.
    ScopedTempHome home;
    QuorvelAudioProcessor processor;
};
} // namespace

TEST (StateWriter, WritesAFreshInstanceByteForByte)
{
    FreshProcessor fresh;
    const auto block = savedState (fresh.processor);

    // Four marker bytes, four length bytes and a closing zero make 9. Stopping here keeps the
    // reads below inside the block and the unsigned subtraction of 9 from wrapping round.
    ASSERT_GE (block.getSize(), 9u);
    const auto* bytes = static_cast<const uint8_t*> (block.getData());
    EXPECT_EQ (bytes[0], 0x56);
    EXPECT_EQ (bytes[1], 0x43);
    EXPECT_EQ (bytes[2], 0x32);
    EXPECT_EQ (bytes[3], 0x21);
    // The stored length counts the text alone, without the eight header bytes and the final zero:
    // a block of 109 bytes stores 100.
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (bytes + 4), (uint32_t) block.getSize() - 9);
    EXPECT_EQ (bytes[block.getSize() - 1], 0);

    const auto text = stateText (block);
    const auto golden = goldenFile ("fresh_state.xml").loadFileAsString();
    // A missing file loads as an empty string, so this tells a lost golden from a changed state.
    ASSERT_TRUE (golden.isNotEmpty());
    // Attribute order and the digits of the numbers count too, so a changed default or a new
    // attribute needs a new golden.
    EXPECT_EQ (text, golden);

    // The values a reader checks first, in the golden as in the state.
    for (const char* piece :
         { "<?xml version=\"1.0\" encoding=\"UTF-8\"?> <QUORVEL_LIBRARY stateVersion=\"14\" grooveStyle=\"0\" "
           "masterGain=\"1.0\" generateQuantize=\"3\" swing=\"0.0\" swingUser=\"0\" stepCount=\"32\" "
           "rowOrder=\"0,5,2,1,3,4,6,7,8\" scope=\"-1\" scopes=\"\"><TUNE channel=\"0\" samplePath=\"\" ",
           "steps=\"10001000100010001000100010001000\"", "volume=\"0.3162277638912201\"",
           "<TUNE channel=\"5\" samplePath=\"\" semitones=\"0\" locked=\"1\" targetRoot=\"9\" targetMinor=\"1\"",
           "pumpDepth=\"0.6000000238418579\"", "<TUNE channel=\"8\"", "category=\"9\"" })
        EXPECT_TRUE (text.contains (piece)) << piece;
    EXPECT_TRUE (text.endsWith ("</TUNE></QUORVEL_LIBRARY>"));
    EXPECT_FALSE (text.containsChar ('\n'));
}

TEST (StateWriter, PacksTheAudioExactlyAsTheFrameworkWould)
{
    FreshProcessor fresh;
    buildEditedSession (fresh.processor, writeSessionFiles (freshFolder ("state-session")));
    const auto block = savedState (fresh.processor);
    const auto document = stateDocument (block);
    ASSERT_NE (document, nullptr);
    // Packs the parsed document again and expects the same bytes, so the header, the attribute
    // order and the number text must all survive the round trip.
    EXPECT_TRUE (stateBlock (*document) == block);

    const auto* clap = laneElement (*document, 1);
    ASSERT_NE (clap, nullptr);
    const auto* edited = clap->getChildByName ("EDITED_AUDIO");
    ASSERT_NE (edited, nullptr);
    EXPECT_EQ (edited->getStringAttribute ("cuts"), "0.25000000;0.50000000;");
    // The data opens with its size in bytes before the dot: frames times channels times 4 bytes
    // per float, so 1000 stereo frames would begin with 8000. The product is taken in 64 bits, as
    // large audio could overflow an int.
    EXPECT_TRUE (edited->getStringAttribute ("data").startsWith (
        juce::String ((juce::int64) edited->getIntAttribute ("frames") * edited->getIntAttribute ("channels") * 4)
        + "."));
}

TEST (StateWriter, NumbersPacksDenselyAndSavesTheScopeByThem)
{
    struct Case { std::vector<int> scope; bool removeSecond; int packs; int scopeValue; const char* scopes; };
    // The first case registers nothing. The second registers packs 0, 1 and 2 and removes 1: two
    // remain, and pack 2 is now the second of them, so its scope is saved as 1. With two packs in
    // scope, scope falls back to -1 and scopes carries the list.
    const Case cases[] = {
        { {}, false, 0, -1, "" },
        { { 2 }, true, 2, 1, "1" },
        { { 0, 2 }, false, 3, -1, "0,2" },
    };
    for (const auto& c : cases)
    {
        FreshProcessor fresh;
        auto& p = fresh.processor;
        if (c.packs > 0 || c.removeSecond)
            for (int i = 0; i < 3; ++i)
                p.registerLibraryFolder (freshFolder ("state-pack"));
        if (c.removeSecond)
            p.removeLibraryPack (1);
        p.setLibraryScopeSet (c.scope);

        const auto document = stateDocument (savedState (p));
        ASSERT_NE (document, nullptr);
        int packs = 0;
        for (auto* pack : document->getChildWithTagNameIterator ("PACK"))
        {
            juce::ignoreUnused (pack);
            ++packs;
        }
        EXPECT_EQ (packs, c.packs);
        EXPECT_EQ (document->getIntAttribute ("scope"), c.scopeValue);
        EXPECT_EQ (document->getStringAttribute ("scopes"), c.scopes);
    }
}

TEST (StateWriter, WritesEditedAudioOnlyWhereTheFileCannotGiveIt)
{
    FreshProcessor fresh;
    auto& p = fresh.processor;
    auto source = std::make_shared<juce::AudioBuffer<float>> (1, 1000);
    source->clear();
    {
        // The lane fields are written under the lane lock, and the braces release it before the
        // state is saved.
        const juce::ScopedLock lock (p.getLaneLock());
        // Lane 2: the file's audio with cuts only. Lane 4: too large to keep.
        p.lanes[2].current = source;
        // Both pointers share one buffer, so the audio is unedited and the cuts alone call for an
        // EDITED_AUDIO element.
        p.lanes[2].unedited = source;
        p.lanes[2].cuts = { 0.25f, 0.5f };
        auto huge = std::make_shared<juce::AudioBuffer<float>> (1, 16777217);
        p.lanes[4].unedited = source;
        p.lanes[4].current = huge;
        // One op with no clip, counted as applied by active, so the lane has a log to save even
        // when its audio is dropped.
        p.lanes[4].editLog.push_back ({ 1, 0.0, 0.5, 0.0, 0, -1, nullptr });
        p.lanes[4].active = 1;
    }
    const auto document = stateDocument (savedState (p));
    ASSERT_NE (document, nullptr);

    EXPECT_EQ (laneElement (*document, 0)->getChildByName ("EDITED_AUDIO"), nullptr);
    EXPECT_EQ (laneElement (*document, 0)->getChildByName ("EDIT_LOG"), nullptr);

    const auto* cutOnly = laneElement (*document, 2)->getChildByName ("EDITED_AUDIO");
    ASSERT_NE (cutOnly, nullptr);
    EXPECT_EQ (cutOnly->getIntAttribute ("frames"), 1000);
    EXPECT_EQ (cutOnly->getStringAttribute ("cuts"), "0.25000000;0.50000000;");

    EXPECT_EQ (laneElement (*document, 4)->getChildByName ("EDITED_AUDIO"), nullptr);
    EXPECT_NE (laneElement (*document, 4)->getChildByName ("EDIT_LOG"), nullptr);
}

TEST (StateWriter, StoresAnEditClipOnlyWhereNoEarlierStageHoldsIt)
{
    FreshProcessor fresh;
    buildEditedSession (fresh.processor, writeSessionFiles (freshFolder ("state-session")));
    const auto document = stateDocument (savedState (fresh.processor));
    ASSERT_NE (document, nullptr);
    const auto* log = laneElement (*document, 1)->getChildByName ("EDIT_LOG");
    ASSERT_NE (log, nullptr);
    // Three ops follow although active is 2, so the op beyond the active ones is saved as well.
    EXPECT_EQ (log->getIntAttribute ("active"), 2);
    EXPECT_EQ (log->getIntAttribute ("clipCount"), 1);
    EXPECT_EQ (log->getStringAttribute ("clipA"), "0.125");

    std::vector<const juce::XmlElement*> ops;
    for (auto* op : log->getChildWithTagNameIterator ("OP"))
        ops.push_back (op);
    ASSERT_EQ (ops.size(), 3u);
    EXPECT_FALSE (ops[0]->hasAttribute ("clip"));                     // no clip at all
    EXPECT_EQ (ops[1]->getIntAttribute ("clipFrames"), 400);          // src -1 with a clip
    const int bytes = 400 * ops[1]->getIntAttribute ("clipChannels") * 4;
    EXPECT_TRUE (ops[1]->getStringAttribute ("clip").startsWith (juce::String (bytes) + "."));
    EXPECT_FALSE (ops[2]->hasAttribute ("clipFrames"));               // src 0: stage 0 holds it
    // Read as text because the seed does not fit in 32 bits.
    EXPECT_EQ (ops[2]->getStringAttribute ("seed"), "-1234567890123");
}

TEST (StateWriter, LeavesOutTheLargestAudioWhenTheStateWouldGrowTooLarge)
{
    FreshProcessor fresh;
    auto& p = fresh.processor;
    buildEditedSession (p, writeSessionFiles (freshFolder ("state-session")));
    // A first save under the starting budget supplies the clip's text, whose length then sets the
    // tight budget.
    const auto full = stateDocument (savedState (p));
    ASSERT_NE (full, nullptr);
    // The first OP has no clip, so the paste is the element after it.
    const auto clipText = laneElement (*full, 1)->getChildByName ("EDIT_LOG")->getChildByName ("OP")
                              ->getNextElement()->getStringAttribute ("clip");

    // Room for the small edit clip, not for the clap's edited audio.
    clearLog();
    // The budget is set from the length of the encoded text. Ten characters to spare let the clip
    // through, while the larger edited audio has to go.
    p.stateAudioBudget.store (clipText.length() + 10);
    const auto block = savedState (p);
    const auto document = stateDocument (block);
    ASSERT_NE (document, nullptr);

    const auto* edited = laneElement (*document, 1)->getChildByName ("EDITED_AUDIO");
    ASSERT_NE (edited, nullptr);
    EXPECT_FALSE (edited->hasAttribute ("data"));
    EXPECT_EQ (edited->getStringAttribute ("cuts"), "0.25000000;0.50000000;"); // the cuts stay
    const auto* paste = laneElement (*document, 1)->getChildByName ("EDIT_LOG")->getChildByName ("OP")->getNextElement();
    EXPECT_EQ (paste->getStringAttribute ("clip"), clipText);
    EXPECT_TRUE (logLines().joinIntoString ("\n").contains ("STATE audio left out (state too large): lane 1 edited audio"));
    EXPECT_TRUE (stateBlock (*document) == block);
}
