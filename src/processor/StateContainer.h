#pragma once

// The framework's binary XML container that holds a saved state and a groove
// file: the magic 0x21324356 (little-endian), the text length L (32-bit
// little-endian), L bytes of single-line XML, a zero byte.
//
// Reading trusts nothing: the block may come from another machine, an older
// version or a damaged file. Audio text (the long `data` and `clip` values) is
// left where it lies in the block and read from there, so a state of many
// megabytes is not copied into strings twice before it is decoded.
//
// Pure functions; any thread but the audio thread.

#include <juce_core/juce_core.h>

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

namespace QuorvelStateContainer
{
constexpr uint32_t magic = 0x21324356;

/** A parsed block. Its audio text points into the block, which must outlive it. */
struct Document
{
    std::unique_ptr<juce::XmlElement> root;
    std::vector<std::string_view> audioText; // cut from the text before parsing, in document order
    int skippedElements = 0;                 // elements of unknown tags cut from below the root

    /** The text of attribute `name`: the audio text its value stands for, or the
        value itself. Valid while the document and the block live. */
    std::string_view text (const juce::XmlElement& element, const char* name) const;
};

/** The document of a block; its root is null when the block is not one: fewer
    than 9 bytes, another magic, a text length that is not positive (read as
    signed), text that is not well-formed UTF-8, elements of the state's tags
    nested deeper than a state does, or text that does not parse. The text is
    min (L, size - 8) bytes, up to its first zero byte. Below the root, elements
    of other tags are left out with all they hold, however deep they nest. */
Document parse (const void* data, size_t size);
} // namespace QuorvelStateContainer
