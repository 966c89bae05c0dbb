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
        { "<R><E data=\"" + audio + "\" cuts=\"0.5;\"/></R>", "E", "data", true },
        { "<R><E data = '" + audio + "'/></R>", "E", "data", true },
        { "<R><OP clip=\"" + audio + "\"/></R>", "OP", "clip", true },
        { "<R><E data=\"" + audio.substr (0, 10) + "\"/></R>", "E", "data", false },   // short: parsed
        { "<R><E data=\"" + audio + "&#65;\"/></R>", "E", "data", false },            // an entity: parsed
        { "<R><E xdata=\"" + audio + "\" data=\"1.\"/></R>", "E", "xdata", false },   // another name
        { "<R>data=\"" + audio + "\"<E data=\"#0\"/></R>", "E", "data", false },      // text, not a tag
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
        nested += "<E>";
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
        { blockOf ("<R><E></R>"), "unbalanced" },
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
