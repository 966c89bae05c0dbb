#pragma once

// The framework's binary XML container that holds a saved state and a groove
// file: the magic 0x21324356 (little-endian), the text length L (32-bit
// little-endian), L bytes of single-line XML, a zero byte.
//
// Reading trusts nothing: the block may come from another machine, an older
// version or a damaged file. Pure functions; any thread but the audio thread.

#include <juce_core/juce_core.h>

#include <cstdint>
#include <memory>

namespace QuorvelStateContainer
{
constexpr uint32_t magic = 0x21324356;

/** The document of a block, or null when the block is not one: at least 9
    bytes, the magic, a positive text length (read as signed), text that parses
    and nests no deeper than a state does. The text is min (L, size - 8) bytes. */
std::unique_ptr<juce::XmlElement> parse (const void* data, size_t size);
} // namespace QuorvelStateContainer
