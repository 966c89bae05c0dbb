#pragma once

// Audio as text inside the saved state: a buffer's samples, planar (every frame
// of channel 0, then channel 1), each a 32-bit little-endian float, written in the
// framework's memory-block text form: the byte count in decimal, a ".", then one
// character per 6 bits of the bytes read as one little-endian bit stream, from
// the alphabet ".ABC...XYZabc...xyz0123456789+". The text is byte for byte what
// juce::MemoryBlock::toBase64Encoding writes for the same bytes.
//
// The reader trusts nothing: the stated byte count must equal channels x frames x
// 4 (in 64-bit arithmetic), the text must have exactly the length that count
// gives, and every character must belong to the alphabet; anything else is
// refused before a sample buffer is allocated.
//
// Each audio text travels with a checksum attribute (`dataCrc`, `clipCrc`): the
// CRC-32 of the bytes the text holds, so a reader can tell audio damaged on the
// way (one flipped bit can turn a sample into thousands) from audio as written.
// A state without it is still read; the value checks of the restore stand alone.
//
// Pure functions without shared state; any thread but the audio thread (they
// allocate).

#include <juce_audio_basics/juce_audio_basics.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

namespace QuorvelStateText
{
/** Characters of the text of `samples` 32-bit samples, count and dot included. */
int64_t encodedLength (int64_t samples) noexcept;

/** Writes the buffer's samples as text to `out`: exactly
    encodedLength (channels x frames) characters, no terminator. */
void writeAudioText (const juce::AudioBuffer<float>& audio, char* out) noexcept;

/** The buffer's samples as text. Throws std::bad_alloc when memory runs out. */
juce::String encodeAudio (const juce::AudioBuffer<float>& audio);

/** A buffer of `channels` x `frames` read back from text, or null when the text
    does not hold exactly that many samples in the form above. Throws
    std::bad_alloc when memory runs out. */
std::shared_ptr<const juce::AudioBuffer<float>> decodeAudio (std::string_view text, int channels, int frames);

/** Every character is one the audio text uses (the alphabet, which holds the
    digits and the dot of the count too). */
bool isAudioTextAlphabet (const char* text, size_t length) noexcept;

/** CRC-32 as zlib and PNG compute it (ISO-HDLC: reflected polynomial 0xEDB88320,
    initial value 0xffffffff, final XOR 0xffffffff) of `size` bytes, continued
    from `crc` (0 to start). "123456789" gives 0xcbf43926. */
uint32_t crc32 (const void* bytes, size_t size, uint32_t crc = 0) noexcept;

/** The CRC-32 of the bytes the audio text of `audio` holds: every sample planar
    (all frames of channel 0, then channel 1), each as 4 little-endian bytes. The
    same value whichever machine computes it. */
uint32_t audioChecksum (const juce::AudioBuffer<float>& audio) noexcept;

/** A checksum as its attribute holds it: 8 lowercase hexadecimal digits. */
juce::String checksumText (uint32_t checksum);

/** The checksum an attribute holds: exactly 8 hexadecimal digits (either case),
    else nothing (a damaged value). */
std::optional<uint32_t> readChecksum (std::string_view text) noexcept;

/** Which payloads to leave out so that the rest stays within `budget`
    characters: the largest first, until the sum of the kept ones fits. Returns
    their indexes into `lengths`, largest first. */
std::vector<size_t> payloadsToLeaveOut (const std::vector<int64_t>& lengths, int64_t budget);
} // namespace QuorvelStateText
