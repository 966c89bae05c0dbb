// Reading the state container: what is refused before the XML parser sees it,
// and audio text read in place giving exactly what the parser would have given.

#include "processor/StateContainer.h"

#include <gtest/gtest.h>

#include <optional>

#include <juce_audio_processors/juce_audio_processors.h>

namespace
{
juce::MemoryBlock blockOf (const std::string& text, std::optional<int32_t> statedLength = {})
{
    juce::MemoryBlock block;
    const uint32_t header[2] = { QuorvelStateContainer::magic, (uint32_t) statedLength.value_or ((int32_t) text.size()) };
    block.append (header, sizeof (header));
    block.append (text.data(), text.size());
    block.append ("", 1);
    return block;
}

const std::string audio (100, 'A'); // long enough to be read in place
} // namespace

TEST (StateContainer, ReadsAudioTextInPlaceAsTheParserWouldReadIt)
{
    struct Case { std::string text; const char* element; const char* attribute; bool inPlace; };
    const Case cases[] = {
        { "<R><EDITED_AUDIO data=\"" + audio + "\" cuts=\"0.5;\"/></R>", "EDITED_AUDIO", "data", true },
        { "<R><EDITED_AUDIO data = '" + audio + "'/></R>", "EDITED_AUDIO", "data", true },
        { "<R><OP clip=\"" + audio + "\"/></R>", "OP", "clip", true },
        { "<R><EDITED_AUDIO data=\"" + audio.substr (0, 10) + "\"/></R>", "EDITED_AUDIO", "data", false },   // short: parsed
        { "<R><EDITED_AUDIO data=\"" + audio + "&#65;\"/></R>", "EDITED_AUDIO", "data", false },            // an entity: parsed
        { "<R><EDITED_AUDIO xdata=\"" + audio + "\" data=\"1.\"/></R>", "EDITED_AUDIO", "xdata", false },   // another name
        { "<R>data=\"" + audio + "\"<EDITED_AUDIO data=\"#0\"/></R>", "EDITED_AUDIO", "data", false },      // text, not a tag
    };
    for (const auto& c : cases)
    {
        const auto block = blockOf (c.text);
        const auto framework = juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());
        ASSERT_NE (framework, nullptr) << c.text;
        const auto ours = QuorvelStateContainer::parse (block.getData(), block.getSize());
        ASSERT_NE (ours.root, nullptr) << c.text;
        EXPECT_EQ (ours.audioText.size(), c.inPlace ? 1u : 0u) << c.text;

        const auto* expected = framework->getChildByName (c.element);
        const auto* element = ours.root->getChildByName (c.element);
        ASSERT_NE (element, nullptr);
        const auto text = ours.text (*element, c.attribute);
        EXPECT_EQ (juce::String::fromUTF8 (text.data(), (int) text.size()), expected->getStringAttribute (c.attribute))
            << c.text;
    }
}

TEST (StateContainer, RefusesWhatIsNotAWellFormedState)
{
    struct Case { juce::MemoryBlock block; const char* why; };
    auto nested = std::string();
    for (int i = 0; i < 20; ++i)
        nested += "<TUNE>";
    const Case cases[] = {
        { juce::MemoryBlock ("\x56\x43\x32\x21\x01\0\0", 8), "8 bytes" },
        { [] { auto b = blockOf ("<R/>"); static_cast<char*> (b.getData())[0] = 0; return b; }(), "magic" },
        { blockOf ("<R/>", 0), "length 0" },
        { blockOf ("<R/>", -4), "negative length" },
        { blockOf ("<R a=\"\xc0\x80\"/>"), "overlong NUL" },
        { blockOf ("<R a=\"\xed\xa0\x80\"/>"), "surrogate" },
        { blockOf ("<R a=\"\xf4\x90\x80\x80\"/>"), "beyond U+10FFFF" },
        { blockOf ("<R a=\"\xe2\x82\"/>"), "cut-off character" },
        { blockOf ("<R a=\"\xff\"/>"), "not UTF-8 at all" },
        { blockOf (nested), "nested 20 deep" },
        { blockOf ("<R><TUNE></R>"), "unbalanced" },
        { blockOf (std::string ("\0<R/>", 5), 5), "a zero where the text starts" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (QuorvelStateContainer::parse (c.block.getData(), c.block.getSize()).root, nullptr) << c.why;

    // A stated length beyond the block takes what the block holds.
    const auto longer = blockOf ("<R a=\"\xc3\xa9\"/>", 1000);
    const auto parsed = QuorvelStateContainer::parse (longer.getData(), longer.getSize());
    ASSERT_NE (parsed.root, nullptr);
    EXPECT_EQ (parsed.root->getStringAttribute ("a"), juce::String::fromUTF8 ("\xc3\xa9"));
}

TEST (StateContainer, LeavesOutElementsOfOtherTagsHoweverDeepTheyNest)
{
    // Below the root, an element of a tag no state is made of goes with all it
    // holds; the nesting limit counts only what the parser is given.
    const auto deep = [] (const std::string& tag, int levels)
    {
        std::string text;
        for (int i = 0; i < levels; ++i)
            text += "<" + tag + " k=\"" + std::to_string (i) + "\">";
        for (int i = 0; i < levels; ++i)
            text += "</" + tag + ">";
        return text;
    };
    struct Case { std::string inside; bool parses; int skipped; };
    const Case cases[] = {
        { "<FUTURE>" + deep ("X", 5000) + "</FUTURE>", true, 1 },
        { "<FUTURE a='>'/><LATER b=\"/>\"><X/></LATER>", true, 2 },
        { "<FUTURE>" + deep ("TUNE", 40) + "</FUTURE>", true, 1 },     // state tags inside it go too
        { "<X data=\"" + audio + "\"/>", true, 1 },                    // its audio text with it
        { deep ("TUNE", 15), true, 0 },                                // root + 15: within the limit
        { deep ("TUNE", 16), false, 0 },                               // state tags nested too deep
        { "<TUNE>" + deep ("OP", 20) + "</TUNE>", false, 0 },
        { "<FUTURE><X>", false, 1 },                                   // never closed: takes the root's end
    };
    for (const auto& c : cases)
    {
        const auto block = blockOf ("<QUORVEL_LIBRARY v=\"1\"><PACK path=\"/a\"/>" + c.inside
                                    + "<TUNE channel=\"3\"/></QUORVEL_LIBRARY>");
        const auto parsed = QuorvelStateContainer::parse (block.getData(), block.getSize());
        const auto what = c.inside.substr (0, 60);
        ASSERT_EQ (parsed.root != nullptr, c.parses) << what;
        if (! c.parses)
            continue;
        EXPECT_EQ (parsed.skippedElements, c.skipped) << what;
        EXPECT_TRUE (parsed.audioText.empty()) << what;
        // What is left is the state around the cut elements, in order.
        const int children = parsed.root->getNumChildElements();
        EXPECT_EQ (children, c.skipped > 0 ? 2 : 3) << what;
        EXPECT_TRUE (parsed.root->getFirstChildElement()->hasTagName ("PACK")) << what;
        const auto* last = parsed.root->getChildElement (children - 1);
        EXPECT_TRUE (last->hasTagName ("TUNE") && last->getIntAttribute ("channel") == 3) << what;
    }
}
