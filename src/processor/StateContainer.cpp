#include "processor/StateContainer.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace QuorvelStateContainer
{
namespace
{
constexpr int documentDepthLimit = 16; // a state nests four deep

/** Nesting depth of the document stays within `limit`. The framework's parser
    descends recursively, so a document nested thousands deep would exhaust a
    host thread's stack. Counts generously: quoted values are skipped, and only
    an obvious end of an element lowers the count. */
bool nestingWithin (const char* text, size_t length, int limit)
{
    int depth = 0;
    bool inTag = false, opening = false;
    char quote = 0, previous = 0;
    for (size_t i = 0; i < length; previous = text[i++])
    {
        const char c = text[i];
        if (quote != 0)
        {
            // Values are most of the text (audio among them): skip to the closing quote.
            const void* end = std::memchr (text + i, quote, length - i);
            if (end == nullptr)
                return true;
            i = (size_t) (static_cast<const char*> (end) - text);
            quote = 0;
            continue;
        }
        if (inTag)
        {
            if (c == '"' || c == '\'')
                quote = c;
            else if (c == '>')
            {
                inTag = false;
                if (opening && previous == '/')
                    --depth;
            }
            continue;
        }
        if (c != '<')
            continue;

        inTag = true;
        const char next = i + 1 < length ? text[i + 1] : 0;
        opening = next != '/' && next != '?' && next != '!';
        if (next == '/')
            --depth;
        else if (opening && ++depth > limit)
            return false;
    }
    return true;
}

/** Well-formed UTF-8 only: no overlong forms, no surrogates, nothing past
    U+10FFFF, no cut-off character. The framework's strings assume it: some of
    their copies size a buffer by decoding and then copy the raw bytes, so an
    overlong character would write past the buffer. */
bool isStrictUtf8 (const unsigned char* text, size_t length)
{
    for (size_t i = 0; i < length;)
    {
        // Plain ASCII, eight bytes at a time.
        uint64_t eight;
        if (length - i >= 8 && (std::memcpy (&eight, text + i, 8), (eight & 0x8080808080808080ull) == 0))
        {
            i += 8;
            continue;
        }
        const unsigned char lead = text[i];
        if (lead < 0x80)
        {
            ++i;
            continue;
        }
        int extra = 0;
        uint32_t code = 0, least = 0;
        if ((lead & 0xe0) == 0xc0) { extra = 1; code = lead & 0x1fu; least = 0x80; }
        else if ((lead & 0xf0) == 0xe0) { extra = 2; code = lead & 0x0fu; least = 0x800; }
        else if ((lead & 0xf8) == 0xf0) { extra = 3; code = lead & 0x07u; least = 0x10000; }
        else return false;

        if (length - i <= (size_t) extra)
            return false;
        for (int k = 1; k <= extra; ++k)
        {
            const unsigned char next = text[i + (size_t) k];
            if ((next & 0xc0) != 0x80)
                return false;
            code = (code << 6) | (next & 0x3fu);
        }
        if (code < least || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff))
            return false;
        i += (size_t) extra + 1;
    }
    return true;
}
} // namespace

std::unique_ptr<juce::XmlElement> parse (const void* data, size_t size)
{
    if (data == nullptr || size < 9 || size > (size_t) std::numeric_limits<int32_t>::max() + 8)
        return nullptr;
    const auto* bytes = static_cast<const char*> (data);
    if (juce::ByteOrder::littleEndianInt (bytes) != magic)
        return nullptr;
    const auto stated = (int32_t) juce::ByteOrder::littleEndianInt (bytes + 4);
    if (stated <= 0)
        return nullptr;

    const size_t available = size - 8;
    size_t length = std::min ((size_t) stated, available);
    const char* text = bytes + 8;

    // The text ends at its first zero byte (the container's own, or one inside).
    if (const void* zero = std::memchr (text, 0, length))
        length = (size_t) (static_cast<const char*> (zero) - text);
    if (length == 0 || ! isStrictUtf8 (reinterpret_cast<const unsigned char*> (text), length))
        return nullptr;
    if (! nestingWithin (text, length, documentDepthLimit))
        return nullptr;
    return juce::XmlDocument (juce::String::fromUTF8 (text, (int) length)).getDocumentElement();
}
} // namespace QuorvelStateContainer
