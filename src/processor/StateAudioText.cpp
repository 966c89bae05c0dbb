/*
 * Turns float audio into text and back bit for bit, with checksum and size-budget helpers
 * alongside. The text is a decimal byte count, a dot, then the samples, channel after channel, as
 * 6-bit characters. Encoding computes the exact length first and fills one preallocated string;
 * decoding checks count, length and alphabet against the expected shape before it allocates audio.
 * Both directions share one alphabet and one bit order, so changing either makes existing text
 * unreadable.
 */
#include "processor/StateAudioText.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <numeric>

namespace QuorvelStateText
{
namespace
{
// A character's position is its value, so the order is part of the format: '.' is 0, 'A' is 1, '+'
// is 63. A zero sample therefore becomes a run of dots.
const char alphabet[] = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+";

/** Character -> its 6-bit value, -1 for a character outside the alphabet. */
const std::array<int8_t, 256>& characterValues()
{
    static const std::array<int8_t, 256> table = []
    {
        std::array<int8_t, 256> t {};
        // Zero is a real value here ('.'), so unused entries need -1 to be told apart.
        t.fill (-1);
        for (int i = 0; i < 64; ++i)
            t[(size_t) (unsigned char) alphabet[i]] = (int8_t) i;
        return t;
    }();
    return table;
}

// Rounds up to whole characters: 4 bytes are 32 bits and take 6 characters, 12 bytes are 96 bits
// and take exactly 16.
int64_t charactersFor (int64_t bytes) noexcept
{
    return (bytes * 8 + 5) / 6;
}

// Expects a value that is not negative; 0 counts as one digit, 400 as three.
int digitsOf (int64_t value) noexcept
{
    int digits = 1;
    while (value >= 10)
    {
        value /= 10;
        ++digits;
    }
    return digits;
}

// Copies the representation instead of converting the number, so negative zero and NaN payloads
// are kept.
uint32_t bitsOf (float value) noexcept
{
    uint32_t bits;
    std::memcpy (&bits, &value, sizeof (bits));
    return bits;
}

float floatOf (uint32_t bits) noexcept
{
    float value;
    std::memcpy (&value, &bits, sizeof (value));
    return value;
}

/** Tables of the CRC-32 eight bytes at a time: table k gives the effect of a byte
    followed by k zero bytes, so eight lookups stand for eight steps of the
    byte-wise loop. */
using CrcTables = std::array<std::array<uint32_t, 256>, 8>;

const CrcTables& crcTables()
{
    static const CrcTables tables = []
    {
        CrcTables t {};
        for (uint32_t i = 0; i < 256; ++i)
        {
            uint32_t c = i;
            for (int bit = 0; bit < 8; ++bit)
                c = (c & 1u) != 0 ? 0xedb88320u ^ (c >> 1) : c >> 1;
            t[0][i] = c;
        }
        // Each table extends the previous one by one more zero byte, so the tables must be filled
        // in ascending order.
        for (size_t k = 1; k < 8; ++k)
            for (size_t i = 0; i < 256; ++i)
                t[k][i] = (t[k - 1][i] >> 8) ^ t[0][t[k - 1][i] & 0xffu];
        return t;
    }();
    return tables;
}

/** One more stretch of bytes for a CRC kept inverted (as the loop runs it). */
uint32_t crcUpdate (uint32_t crc, const unsigned char* p, size_t size) noexcept
{
    const auto& t = crcTables();
    for (; size >= 8; size -= 8, p += 8)
    {
        // Assembling the word from single bytes gives the same result on either byte order and
        // needs no alignment. p[0] has seven bytes after it, hence table 7, while p[7] has none
        // and uses table 0.
        const uint32_t a = crc ^ ((uint32_t) p[0] | (uint32_t) p[1] << 8 | (uint32_t) p[2] << 16 | (uint32_t) p[3] << 24);
        crc = t[7][a & 0xffu] ^ t[6][(a >> 8) & 0xffu] ^ t[5][(a >> 16) & 0xffu] ^ t[4][a >> 24]
            ^ t[3][p[4]] ^ t[2][p[5]] ^ t[1][p[6]] ^ t[0][p[7]];
    }
    for (; size > 0; --size)
        crc = t[0][(crc ^ *p++) & 0xffu] ^ (crc >> 8);
    return crc;
}
} // namespace

// Must agree with what writeAudioText emits, because encodeAudio sizes its string by it. One
// sample gives 1 digit + 1 dot + 6 characters = 8.
int64_t encodedLength (int64_t samples) noexcept
{
    const int64_t bytes = samples * 4;
    return digitsOf (bytes) + 1 + charactersFor (bytes);
}

// Writes exactly encodedLength characters and no terminator; the caller provides the room.
void writeAudioText (const juce::AudioBuffer<float>& audio, char* out) noexcept
{
    const int channels = std::max (0, audio.getNumChannels());
    const int frames = std::max (0, audio.getNumSamples());
    const auto count = juce::String ((int64_t) channels * frames * 4) + ".";
    const auto countLength = count.getNumBytesAsUTF8();
    std::memcpy (out, count.toRawUTF8(), countLength);
    out += countLength;

    // The bytes are one little-endian bit stream; every 6 bits make a character.
    uint64_t pending = 0;
    // Up to 5 bits wait when the next 32 arrive, so 37 can be pending and a 32-bit accumulator
    // would lose some.
    int pendingBits = 0;
    for (int c = 0; c < channels; ++c)
    {
        const float* samples = audio.getReadPointer (c);
        for (int i = 0; i < frames; ++i)
        {
            pending |= (uint64_t) bitsOf (samples[i]) << pendingBits;
            pendingBits += 32;
            while (pendingBits >= 6)
            {
                *out++ = alphabet[pending & 63];
                pending >>= 6;
                pendingBits -= 6;
            }
        }
    }
    // After the last sample 0, 2 or 4 bits remain; the missing high bits of the final character
    // are zero.
    if (pendingBits > 0)
        *out = alphabet[pending & 63];
}

juce::String encodeAudio (const juce::AudioBuffer<float>& audio)
{
    const auto length = (size_t) encodedLength ((int64_t) audio.getNumChannels() * audio.getNumSamples());
    juce::String text;
    text.preallocateBytes (length + 1);
    char* out = text.getCharPointer().getAddress();
    writeAudioText (audio, out);
    out[length] = 0;
    return text;
}

bool isAudioTextAlphabet (const char* text, size_t length) noexcept
{
    const auto& values = characterValues();
    for (size_t i = 0; i < length; ++i)
        if (values[(unsigned char) text[i]] < 0)
            return false;
    return true;
}

// Returns null for any mismatch, so a caller never receives partly decoded audio.
std::shared_ptr<const juce::AudioBuffer<float>> decodeAudio (std::string_view text, int channels, int frames)
{
    if (channels <= 0 || frames <= 0)
        return nullptr;

    const int64_t bytes = (int64_t) channels * (int64_t) frames * 4;
    const char* p = text.data();
    const size_t length = text.size();

    // The stated byte count: digits only, and exactly the count the shape needs.
    size_t dot = 0;
    int64_t stated = 0;
    // Stopping at 18 digits keeps the sum within int64_t.
    while (dot < length && dot < 18 && p[dot] >= '0' && p[dot] <= '9')
        stated = stated * 10 + (p[dot++] - '0');
    // Refusing a leading zero leaves one valid spelling per count: "8." passes for two samples,
    // "08." does not.
    if (dot == 0 || (dot > 1 && p[0] == '0') || dot >= length || p[dot] != '.' || stated != bytes)
        return nullptr;

    const char* encoded = p + dot + 1;
    const int64_t characters = (int64_t) (length - dot - 1);
    if (characters != charactersFor (bytes))
        return nullptr;

    if (! isAudioTextAlphabet (encoded, (size_t) characters))
        return nullptr;
    const auto& values = characterValues();

    auto audio = std::make_shared<juce::AudioBuffer<float>> (channels, frames);
    uint64_t pending = 0;
    int pendingBits = 0;
    int channel = 0, frame = 0;
    float* samples = audio->getWritePointer (0);
    for (int64_t i = 0; i < characters; ++i)
    {
        pending |= (uint64_t) values[(unsigned char) encoded[i]] << pendingBits;
        pendingBits += 6;
        if (pendingBits < 32)
            continue;

        // The last character's spare bits never complete a sample.
        samples[frame] = floatOf ((uint32_t) pending);
        pending >>= 32;
        pendingBits -= 32;
        // Past the last channel the pointer stays put; the exact character count leaves fewer than
        // 32 bits by then, so no further write follows.
        if (++frame == frames && ++channel < channels)
        {
            samples = audio->getWritePointer (channel);
            frame = 0;
        }
    }
    return audio;
}

// The inversions on entry and exit cancel between calls, so passing an earlier result as crc
// continues it over the next stretch of bytes.
uint32_t crc32 (const void* bytes, size_t size, uint32_t crc) noexcept
{
    return ~crcUpdate (~crc, static_cast<const unsigned char*> (bytes), size);
}

// Covers the same byte sequence that writeAudioText encodes. The shape is not included: two
// channels of four frames and one channel of eight give the same sum for the same samples.
uint32_t audioChecksum (const juce::AudioBuffer<float>& audio) noexcept
{
    uint32_t crc = ~0u;
    for (int c = 0; c < audio.getNumChannels(); ++c)
    {
        const float* samples = audio.getReadPointer (c);
        const int frames = std::max (0, audio.getNumSamples());
#if JUCE_LITTLE_ENDIAN
        crc = crcUpdate (crc, reinterpret_cast<const unsigned char*> (samples), (size_t) frames * 4);
#else
        for (int i = 0; i < frames; ++i)
        {
            const uint32_t bits = juce::ByteOrder::swapIfBigEndian (bitsOf (samples[i]));
            crc = crcUpdate (crc, reinterpret_cast<const unsigned char*> (&bits), 4);
        }
#endif
    }
    return ~crc;
}

juce::String checksumText (uint32_t checksum)
{
    // Widening to 64 bits keeps a value with its top bit set positive. Padding matters because
    // readChecksum insists on eight digits: 0x1f becomes "0000001f".
    return juce::String::toHexString ((juce::int64) checksum).paddedLeft ('0', 8);
}

std::optional<uint32_t> readChecksum (std::string_view text) noexcept
{
    if (text.size() != 8)
        return std::nullopt;
    uint32_t value = 0;
    for (char c : text)
    {
        const int digit = c >= '0' && c <= '9' ? c - '0'
                        : c >= 'a' && c <= 'f' ? c - 'a' + 10
                        : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                               : -1;
        if (digit < 0)
            return std::nullopt;
        value = value << 4 | (uint32_t) digit;
    }
    return value;
}

// Returns indices in the order dropped, not in document order. Lengths 5, 9, 9, 2 with budget 10
// total 25; dropping index 1 leaves 16, dropping index 2 leaves 7, so the result is 1, 2.
std::vector<size_t> payloadsToLeaveOut (const std::vector<int64_t>& lengths, int64_t budget)
{
    std::vector<size_t> order (lengths.size());
    std::iota (order.begin(), order.end(), size_t { 0 });
    // Largest first; equal lengths in their document order, so the choice is stable.
    std::stable_sort (order.begin(), order.end(), [&] (size_t a, size_t b) { return lengths[a] > lengths[b]; });

    int64_t total = std::accumulate (lengths.begin(), lengths.end(), int64_t { 0 });
    std::vector<size_t> leftOut;
    for (size_t index : order)
    {
        if (total <= budget)
            break;
        total -= lengths[index];
        leftOut.push_back (index);
    }
    return leftOut;
}
} // namespace QuorvelStateText
