#include "processor/StateContainer.h"

#include "processor/StateAudioText.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <string>

namespace QuorvelStateContainer
{
namespace
{
constexpr int documentDepthLimit = 16; // a state nests four deep

constexpr size_t audioTextLeast = 64;  // shorter values stay in the text

bool isBlank (char c) noexcept
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

/** The elements a state is made of. Below its root, an element of another tag
    (written by a later version, or by no version at all) is cut from the text
    with everything inside it: no reader of this version would look at it, so its
    depth cannot refuse the state, and the parser never descends into it. */
const char* const stateTags[] = { "QUORVEL_LIBRARY", "PACK", "TUNE", "TSHAPER", "FX",
                                  "EQBAND", "EDITED_AUDIO", "EDIT_LOG", "OP" };

bool isNameEnd (char c) noexcept
{
    return isBlank (c) || c == '/' || c == '>';
}

/** The tag starting at `name` (just after its "<") is one of the state's. */
bool isStateTag (const char* name, size_t available) noexcept
{
    size_t length = 0;
    while (length < available && ! isNameEnd (name[length]))
        ++length;
    for (const char* tag : stateTags)
        if (std::strlen (tag) == length && std::memcmp (tag, name, length) == 0)
            return true;
    return false;
}

/** The quote at `quote` opens the value of an attribute named `data` or `clip`
    (blanks allowed around the "=", as the parser allows them). */
bool opensAudioAttribute (const char* text, size_t quote)
{
    size_t i = quote;
    while (i > 0 && isBlank (text[i - 1]))
        --i;
    if (i == 0 || text[--i] != '=')
        return false;
    while (i > 0 && isBlank (text[i - 1]))
        --i;
    if (i < 5 || ! isBlank (text[i - 5]))
        return false;
    return std::memcmp (text + i - 4, "data", 4) == 0 || std::memcmp (text + i - 4, "clip", 4) == 0;
}

/** One pass over the text: the depth check, the cut of elements of unknown tags
    below the root (with everything inside them), and the text with every long
    audio value inside a start tag replaced by "#k" (k its index in `audio`). The
    framework's parser descends recursively, so a document nested thousands deep
    would exhaust a host thread's stack; the count is generous (quoted values are
    skipped, only an obvious end of an element lowers it) and covers all the text
    the parser will see. Only values made of audio-text characters alone are cut,
    so the parse sees what it would have seen. False when the nesting of what is
    kept goes past `depthLimit`. */
bool scanText (const char* text, size_t length, int depthLimit, std::string& rest, std::vector<std::string_view>& audio,
               int& skippedElements)
{
    int depth = 0;
    bool cutting = false; // inside an element being cut, up to the ">" that ends it
    int cutDepth = 0;     // how deep inside it, counted as `depth` is
    bool inTag = false, opening = false;
    char previous = 0;
    size_t copiedUpTo = 0;
    for (size_t i = 0; i < length; previous = text[i++])
    {
        const char c = text[i];
        if (inTag)
        {
            if (c == '"' || c == '\'')
            {
                // Values are most of the text (audio among them): on to the closing quote.
                const void* close = std::memchr (text + i + 1, c, length - i - 1);
                if (close == nullptr)
                    break;
                const size_t end = (size_t) (static_cast<const char*> (close) - text);
                const size_t valueLength = end - i - 1;
                if (! cutting && valueLength >= audioTextLeast && opensAudioAttribute (text, i)
                    && QuorvelStateText::isAudioTextAlphabet (text + i + 1, valueLength))
                {
                    rest.append (text + copiedUpTo, i + 1 - copiedUpTo);
                    rest += "#" + std::to_string (audio.size());
                    audio.emplace_back (text + i + 1, valueLength);
                    copiedUpTo = end;
                }
                i = end;
            }
            else if (c == '>')
            {
                inTag = false;
                const bool selfClosing = opening && previous == '/';
                if (cutting)
                {
                    if (selfClosing)
                        --cutDepth;
                    if (cutDepth == 0)
                    {
                        cutting = false; // the cut element ends here
                        copiedUpTo = i + 1;
                    }
                }
                else if (selfClosing)
                {
                    --depth;
                }
            }
            continue;
        }
        if (c != '<')
            continue;

        inTag = true;
        const char next = i + 1 < length ? text[i + 1] : 0;
        opening = next != '/' && next != '?' && next != '!';
        if (cutting)
        {
            cutDepth += opening ? 1 : (next == '/' ? -1 : 0);
            continue;
        }
        if (next == '/')
            --depth;
        else if (opening && depth > 0 && ! isStateTag (text + i + 1, length - i - 1))
        {
            rest.append (text + copiedUpTo, i - copiedUpTo);
            cutting = true;
            cutDepth = 1;
            ++skippedElements;
        }
        else if (opening && ++depth > depthLimit)
            return false;
    }
    if (! cutting)
        rest.append (text + copiedUpTo, length - copiedUpTo);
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

std::string_view Document::text (const juce::XmlElement& element, const char* name) const
{
    const auto& value = element.getStringAttribute (name);
    const char* raw = value.toRawUTF8();
    if (raw[0] == '#' && raw[1] >= '0' && raw[1] <= '9')
    {
        size_t index = 0;
        for (const char* p = raw + 1; *p >= '0' && *p <= '9' && index < audioText.size(); ++p)
            index = index * 10 + (size_t) (*p - '0');
        if (index < audioText.size() && juce::String ("#") + juce::String ((juce::int64) index) == value)
            return audioText[index];
    }
    return { raw, value.getNumBytesAsUTF8() };
}

Document parse (const void* data, size_t size)
{
    Document document;
    if (data == nullptr || size < 9 || size > (size_t) std::numeric_limits<int32_t>::max() + 8)
        return document;
    const auto* bytes = static_cast<const char*> (data);
    if (juce::ByteOrder::littleEndianInt (bytes) != magic)
        return document;
    const auto stated = (int32_t) juce::ByteOrder::littleEndianInt (bytes + 4);
    if (stated <= 0)
        return document;

    const size_t available = size - 8;
    size_t length = std::min ((size_t) stated, available);
    const char* text = bytes + 8;

    // The text ends at its first zero byte (the container's own, or one inside).
    if (const void* zero = std::memchr (text, 0, length))
        length = (size_t) (static_cast<const char*> (zero) - text);
    if (length == 0)
        return document;

    std::string rest;
    if (! scanText (text, length, documentDepthLimit, rest, document.audioText, document.skippedElements)
        || ! isStrictUtf8 (reinterpret_cast<const unsigned char*> (rest.data()), rest.size()))
    {
        document.audioText.clear();
        return document;
    }
    document.root = juce::XmlDocument (juce::String::fromUTF8 (rest.data(), (int) rest.size())).getDocumentElement();
    if (document.root == nullptr)
        document.audioText.clear();
    return document;
}
} // namespace QuorvelStateContainer
