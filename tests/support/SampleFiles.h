#pragma once

// Sample files written at test time: synthesised audio in every format the
// plug-in reads (WAV, AIFF, FLAC and Ogg through JUCE's own writers; MP3 through
// Debian's `lame` encoder, started as a child process with an argument list),
// plus a few signals the preparation tests need.
//
// Threads: plain functions without shared state; any test thread may call them.

#include <juce_audio_formats/juce_audio_formats.h>

#include <vector>

namespace lumbrant::test
{
enum class SampleFormat { wav, aiff, flac, ogg, mp3 };

using Channels = std::vector<std::vector<float>>;

/** The file extension of a format, without the dot. */
const char* extensionOf (SampleFormat format);

/** The path of Debian's `lame` encoder, or a non-existent file when it is absent. */
juce::File lameEncoder();

/** Writes the channels (one or two of equal length) as a file of the format:
    24-bit WAV, AIFF and FLAC, quality-8 Ogg Vorbis, 192 kbit/s MP3. A positive
    `bitsPerSample` replaces the format's usual depth (MP3 ignores it; 32-bit
    WAV holds floats). False when the file could not be written (for MP3 also when
    `lame` is absent). */
bool writeSampleFile (const juce::File& file, const Channels& channels, double sampleRate, SampleFormat format,
                      int bitsPerSample = 0);

/** Writes a WAV file and returns it (fails the calling test on error is up to the caller). */
juce::File writeWav (const juce::File& file, const Channels& channels, double sampleRate);

/** A clap: 10 ms of silence, then a noise burst with a fast attack and an 80 ms
    decay, inside a file of the given length. Mono. */
std::vector<float> clapOneShot (double seconds, double sampleRate, double attackAtSeconds = 0.01);

/** A steady sine at hz and level over the whole length. Mono. */
std::vector<float> steadySine (double hz, double seconds, double sampleRate, float level = 0.3f);

/** Adds b into a sample by sample (lengths may differ; a keeps its length). */
void mixInto (std::vector<float>& a, const std::vector<float>& b);

/** A small AudioFormat whose reader delivers a 440 Hz tone of `goodFrames`
    frames and then reports a failed read, though it claims `claimedFrames`.
    It handles the given extension (".mp3", ".wav", ...). For tests of the
    short-read rule: register it alone in a format manager. */
juce::AudioFormat* makeFailingFormat (const juce::String& extension, double sampleRate,
                                      juce::int64 claimedFrames, juce::int64 goodFrames);
} // namespace lumbrant::test
