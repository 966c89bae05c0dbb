// Audio as text in the saved state: the framework's memory-block text, read back
// only when it holds exactly the audio its element states.

#include "processor/StateAudioText.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <optional>

namespace
{
// Samples lie in [-1, 1): nextFloat gives [0, 1), doubled and shifted down by one. The same seed
// gives the same audio again, so a failing case can be repeated.
juce::AudioBuffer<float> noiseBuffer (int channels, int frames, uint32_t seed)
{
    juce::AudioBuffer<float> audio (channels, frames);
    juce::Random random ((juce::int64) seed);
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < frames; ++i)
            audio.setSample (c, i, random.nextFloat() * 2.0f - 1.0f);
    return audio;
}

/** What the framework writes for the same planar little-endian floats. */
juce::String frameworkText (const juce::AudioBuffer<float>& audio)
{
    // writeFloat puts out little-endian bytes on any host, and the outer loop runs over the
    // channels, so one channel's frames are complete before the next begins.
    juce::MemoryOutputStream bytes;
    for (int c = 0; c < audio.getNumChannels(); ++c)
        for (int i = 0; i < audio.getNumSamples(); ++i)
            bytes.writeFloat (audio.getSample (c, i));
    // The framework's text is the byte count in decimal, a dot, then one character for each 6
    // bits, in an alphabet of its own and without padding.
    return bytes.getMemoryBlock().toBase64Encoding();
}
} // namespace

TEST (StateAudioText, WritesWhatTheFrameworkWritesForEveryShape)
{
    struct Case { int channels, frames; };
    // One, two and three floats are 32, 64 and 96 bits: 6, 11 and 16 characters. They leave 2, 4
    // and 0 bits over after the last full character, so each kind of tail is met.
    const Case cases[] = { { 1, 1 }, { 1, 2 }, { 1, 3 }, { 2, 1 }, { 2, 5 }, { 1, 1000 }, { 2, 4097 } };
    for (const auto& c : cases)
    {
        const auto audio = noiseBuffer (c.channels, c.frames, (uint32_t) (c.channels * 7919 + c.frames));
        const auto text = QuorvelStateText::encodeAudio (audio);
        EXPECT_EQ (text, frameworkText (audio)) << c.channels << " x " << c.frames;
        // encodedLength takes a count of samples, not bytes, and includes the count and its dot.
        EXPECT_EQ ((int64_t) text.length(), QuorvelStateText::encodedLength ((int64_t) c.channels * c.frames));

        const auto back = QuorvelStateText::decodeAudio (text.toStdString(), c.channels, c.frames);
        ASSERT_NE (back, nullptr);
        for (int ch = 0; ch < c.channels; ++ch)
            for (int i = 0; i < c.frames; ++i)
                ASSERT_EQ (back->getSample (ch, i), audio.getSample (ch, i));
    }
}

TEST (StateAudioText, KeepsEveryBitOfTheSamples)
{
    juce::AudioBuffer<float> audio (1, 6);
    // Values that a comparison or a conversion could hide: -0.0 equals 0.0 under ==, and the
    // smallest subnormal becomes 0 if it is flushed. The infinity shows that decoding itself does
    // not refuse samples that are not finite.
    const float values[] = { -0.0f, std::numeric_limits<float>::denorm_min(), std::numeric_limits<float>::max(),
                             -std::numeric_limits<float>::infinity(), 1.0f, -1.0f };
    for (int i = 0; i < 6; ++i)
        audio.setSample (0, i, values[i]);
    const auto back = QuorvelStateText::decodeAudio (QuorvelStateText::encodeAudio (audio).toStdString(), 1, 6);
    ASSERT_NE (back, nullptr);
    // Compared as bytes, because == would let a lost sign of zero pass.
    EXPECT_EQ (std::memcmp (back->getReadPointer (0), audio.getReadPointer (0), 6 * sizeof (float)), 0);
}

TEST (StateAudioText, RefusesTextThatIsNotExactlyTheStatedAudio)
{
    const auto audio = noiseBuffer (2, 10, 3);
    const auto good = QuorvelStateText::encodeAudio (audio); // "80." and 107 characters
    ASSERT_TRUE (good.startsWith ("80."));

    struct Case { juce::String text; int channels, frames; const char* why; };
    // The count must be the very text the writer would put there: "080." names the right number
    // and is refused all the same. Stating 11 frames asks for 88 bytes against a count of 80, and
    // one channel asks for 40.
    const Case cases[] = {
        { good, 2, 11, "more frames stated than the text holds" },
        { good, 1, 10, "fewer channels stated" },
        { good.replaceSection (0, 3, "84."), 2, 10, "a count that lies" },
        { good.replaceSection (0, 3, "-80."), 2, 10, "a negative count" },
        { good.replaceSection (0, 3, "080."), 2, 10, "a padded count" },
        { good.dropLastCharacters (1), 2, 10, "a text one character short" },
        { good + "A", 2, 10, "a text one character long" },
        { good.replaceSection (20, 1, "="), 2, 10, "a character outside the alphabet" },
        { good.replaceSection (20, 1, "\xc3\xa9"), 2, 10, "a character beyond ASCII" },
        { "80", 2, 10, "no dot" },
        { "", 2, 10, "no text" },
        { "99999999999999999999999999.", 2, 10, "a count beyond 64 bits" },
        { good, 0, 10, "no channels" },
        { good, 2, 0, "no frames" },
        { good, 2, -10, "negative frames" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (QuorvelStateText::decodeAudio (c.text.toStdString(), c.channels, c.frames), nullptr) << c.why;
}

TEST (StateAudioText, StatedSizesAreMultipliedInSixtyFourBits)
{
    // 2 x 1073741824 x 4 bytes overflows 32 bits to 0; the count "0." must not pass.
    EXPECT_EQ (QuorvelStateText::decodeAudio ("0.", 2, 1073741824), nullptr);
    EXPECT_EQ (QuorvelStateText::encodedLength (0), 2);
    // Three floats are 12 bytes or 96 bits, so 16 characters follow the three of "12.".
    EXPECT_EQ (QuorvelStateText::encodedLength (3), (int64_t) std::string ("12.").size() + 16);
}

TEST (StateAudioText, LeavesOutTheLargestPayloadsFirst)
{
    struct Case { std::vector<int64_t> lengths; int64_t budget; std::vector<size_t> leftOut; };
    // The result lists indices in the order they are dropped, until the rest fits the budget. With
    // 29, dropping 30 leaves 10 + 20 = 30, still too much, so 20 goes as well. Of two equal
    // lengths the earlier goes first: 90 - 40 = 50 fits a budget of 50 but not 49.
    const Case cases[] = {
        { { 10, 20, 30 }, 60, {} },
        { { 10, 20, 30 }, 59, { 2 } },
        { { 10, 20, 30 }, 29, { 2, 1 } },
        { { 10, 20, 30 }, 0, { 2, 1, 0 } },
        { { 5, 40, 40, 5 }, 50, { 1 } },
        { { 5, 40, 40, 5 }, 49, { 1, 2 } },
        { {}, 0, {} },
    };
    for (const auto& c : cases)
        EXPECT_EQ (QuorvelStateText::payloadsToLeaveOut (c.lengths, c.budget), c.leftOut) << c.budget;
}

TEST (StateAudioText, ChecksumsTheBytesTheTextHolds)
{
    // The zlib CRC-32: its check value, and over audio the planar little-endian
    // bytes the text encodes, whatever the length of the tail.
    EXPECT_EQ (QuorvelStateText::crc32 ("123456789", 9), 0xcbf43926u);
    EXPECT_EQ (QuorvelStateText::crc32 ("", 0), 0u);
    // The third argument carries on from an earlier result, so data checked in pieces gives the
    // checksum of the whole.
    EXPECT_EQ (QuorvelStateText::crc32 ("6789", 4, QuorvelStateText::crc32 ("12345", 5)), 0xcbf43926u);
    for (int frames : { 1, 2, 3, 1001 })
    {
        const auto audio = noiseBuffer (2, frames, (uint32_t) frames);
        juce::MemoryOutputStream bytes;
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < frames; ++i)
                bytes.writeFloat (audio.getSample (c, i));
        // The expected value comes from the same crc32, which the fixed values above have already
        // pinned down.
        const auto expected = QuorvelStateText::crc32 (bytes.getData(), bytes.getDataSize());
        EXPECT_EQ (QuorvelStateText::audioChecksum (audio), expected) << frames;
    }

    struct Case { const char* text; std::optional<uint32_t> value; };
    // Exactly eight hex digits of either case are read. The empty optional keeps text that is no
    // checksum apart from "00000000", which is a real value of 0.
    const Case cases[] = {
        { "cbf43926", 0xcbf43926u }, { "CBF43926", 0xcbf43926u }, { "00000000", 0u }, { "0000000", {} },
        { "cbf439260", {} }, { "cbf4392g", {} }, { " bf43926", {} }, { "", {} },
    };
    for (const auto& c : cases)
        EXPECT_EQ (QuorvelStateText::readChecksum (c.text), c.value) << c.text;
    // Leading zeros are written out, since readChecksum refuses fewer than eight digits.
    EXPECT_EQ (QuorvelStateText::checksumText (0x0000beefu), "0000beef");
}
