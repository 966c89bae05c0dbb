#include "processor/StateAudioText.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <numeric>

namespace QuorvelStateText
{
namespace
{
const char alphabet[] = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+";

/** Character -> its 6-bit value, -1 for a character outside the alphabet. */
const std::array<int8_t, 256>& characterValues()
{
    static const std::array<int8_t, 256> table = []
    {
        std::array<int8_t, 256> t {};
        t.fill (-1);
        for (int i = 0; i < 64; ++i)
            t[(size_t) (unsigned char) alphabet[i]] = (int8_t) i;
        return t;
    }();
    return table;
}

int64_t charactersFor (int64_t bytes) noexcept
{
    return (bytes * 8 + 5) / 6;
}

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
} // namespace

int64_t encodedLength (int64_t samples) noexcept
{
    const int64_t bytes = samples * 4;
    return digitsOf (bytes) + 1 + charactersFor (bytes);
}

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
    while (dot < length && dot < 18 && p[dot] >= '0' && p[dot] <= '9')
        stated = stated * 10 + (p[dot++] - '0');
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
        if (++frame == frames && ++channel < channels)
        {
            samples = audio->getWritePointer (channel);
            frame = 0;
        }
    }
    return audio;
}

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
