#pragma once

// Which files of a pack folder the library indexes, and the audio formats its
// analysis threads read them with.
//
// Threads: plain functions over the file system; any thread may call them. No
// lock is taken and nothing is shared between calls.

#include <juce_audio_formats/juce_audio_formats.h>

#include <atomic>
#include <optional>
#include <string>
#include <vector>

namespace QuorvelLibraryListing
{
/** The file is a sample the library takes: its name does not begin with "._",
    its extension is one of wav, wave, aif, aiff, aifc, flac or ogg (any case),
    and its full path holds no "__MACOSX". */
bool isIndexedSample (const juce::File& file);

/** Every indexed sample below folder, depth first in the order the file system
    lists each folder, hidden files and folders included. Symbolic links are
    followed, but no real folder is listed twice, so a link cycle ends the
    descent, and a link to the root or another path of three characters or
    fewer is not followed. Only regular files are listed (links followed): an
    entry with a sample's name that is a named pipe, socket, device or broken
    link goes to `skipped` instead, when given, since opening it could block
    the library. Returns early with stopped set when stop is raised. */
std::vector<juce::File> listPack (const juce::File& folder, const std::atomic<bool>& stop, bool& stopped,
                                  std::vector<juce::File>* skipped = nullptr);

/** The path the file or folder resolves to with every link followed, as the
    file system spells it (UTF-8 bytes), or nothing when it does not resolve. */
std::optional<std::string> resolvedPath (const juce::File& file);

/** Registers the basic formats so that the WAV reader also takes ".wave" files
    and the AIFF reader ".aifc" files, as the listing does. */
void registerIndexFormats (juce::AudioFormatManager& manager);
} // namespace QuorvelLibraryListing
