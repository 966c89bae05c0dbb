#pragma once

// Opening and decoding a sample file for preparation. The framework finds a
// reader by the file's extension only; files whose extension names no
// registered format (".wave", ".aifc") or names the wrong one get a second try
// with the content itself offered to every registered format.
//
// Threads: any thread but the audio thread. The format manager is only read,
// so several threads may open files through one manager at once as long as no
// thread registers formats meanwhile. No lock is taken.

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>

namespace QuorvelSampleReaders
{
/** The extensions the library indexes, in juce::File::hasFileExtension form
    (matched in any case). */
inline constexpr const char* indexedExtensions = "wav;wave;aif;aiff;aifc;flac;ogg";

/** The sample extensions a user's file or a library file may carry: the
    indexed ones and "mp3". */
bool hasSampleExtension (const juce::File& file);

/** A reader for the file, or null. Only a regular file is opened (see
    RegularFile.h). First the format its extension names; then,
    for a file with a sample extension, each registered format tried on the
    content (MPEG audio only when the content starts like it, since its frame
    scanner would otherwise find "frames" in any noise). */
std::unique_ptr<juce::AudioFormatReader> createSampleReader (juce::AudioFormatManager& formats,
                                                             const juce::File& file);

/** Reads the reader's first getNumSamples() frames into the buffer's one or two
    channels, from the file's first channels. The buffer is cleared first, integer
    data is converted to float even when the read reports failure (so what was
    decoded before the failure is real audio), and samples that are not finite
    read as silence. Returns whether the reader reported success. */
bool readAllFrames (juce::AudioFormatReader& reader, juce::AudioBuffer<float>& buffer);
} // namespace QuorvelSampleReaders
