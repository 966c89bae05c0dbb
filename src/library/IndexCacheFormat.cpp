/*
 * Turns the cache map into text and back, touching neither files nor locks. format writes the
 * fields in the order parseLine reads them, so a change of layout concerns both, and the header
 * with them. parse tests the header before it hands any line to parseLine, which stores straight
 * into the caller's map; that order keeps the map untouched when the header is refused.
 */
#include "library/IndexCache.h"

#include <type_traits>

namespace QuorvelIndexCache
{
namespace
{
// The leading integer of a field the way the framework reads one: blanks
// skipped, an optional minus, then digits up to the first other character.
template <typename Int>
Int leadingInteger (std::string_view text) noexcept
{
    using Unsigned = std::make_unsigned_t<Int>;
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r')))
        ++i;

    const bool negative = i < text.size() && text[i] == '-';
    if (negative)
        ++i;

    // Collected unsigned, so too many digits wrap around, where a signed type would overflow with
    // undefined behaviour. For "-12" this holds 12, and 0 - 12 below wraps to the value that
    // converts to -12.
    Unsigned value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
        value = (Unsigned) (value * 10u + (Unsigned) (text[i] - '0'));

    return negative ? (Int) (Unsigned) (0u - value) : (Int) value;
}

void parseLine (std::string_view line, Map& cache)
{
    std::string_view fields[5];
    int count = 0;
    size_t start = 0;
    while (count < 5)
    {
        const size_t tab = line.find ('\t', start);
        if (tab == std::string_view::npos)
        {
            // The rest of the line is the last piece. A line without a TAB, such as an empty one,
            // leaves here with count 1 and is dropped below.
            fields[count++] = line.substr (start);
            break;
        }
        fields[count++] = line.substr (start, tab - start);
        start = tab + 1;
    }

    if (count < 5)
        return;

    // Pieces after the fifth are ignored: the path ends at the next TAB.
    Entry entry;
    entry.size = leadingInteger<int64_t> (fields[0]);
    entry.modifiedMs = leadingInteger<int64_t> (fields[1]);
    entry.category = leadingInteger<int> (fields[2]);
    entry.isLoop = leadingInteger<int> (fields[3]) != 0;
    cache[std::string (fields[4])] = entry;
}
} // namespace

bool pathCanBeStored (std::string_view path) noexcept
{
    return path.find_first_of ("\t\r\n") == std::string_view::npos;
}

std::string format (const Map& cache)
{
    std::string text;
    text.reserve (64 + 140 * cache.size());
    text.append (header).push_back ('\n');

    for (const auto& [path, entry] : cache)
    {
        // A TAB in the path would cut it short on reading, and a CR or LF would break the entry
        // over two lines.
        if (! pathCanBeStored (path))
            continue;

        text.append (std::to_string (entry.size)).push_back ('\t');
        text.append (std::to_string (entry.modifiedMs)).push_back ('\t');
        text.append (std::to_string (entry.category)).push_back ('\t');
        text.push_back (entry.isLoop ? '1' : '0');
        text.push_back ('\t');
        text.append (path).push_back ('\n');
    }
    return text;
}

bool parse (std::string_view text, Map& cache)
{
    // A signature some editors add is not part of the text.
    if (text.substr (0, 3) == "\xEF\xBB\xBF")
        text.remove_prefix (3);

    bool first = true;
    size_t start = 0;
    while (start < text.size())
    {
        size_t end = text.find_first_of ("\r\n", start);
        const auto line = text.substr (start, end == std::string_view::npos ? std::string_view::npos : end - start);

        if (first)
        {
            if (line != header)
                return false;
            first = false;
        }
        else
        {
            parseLine (line, cache);
        }

        if (end == std::string_view::npos)
            break;
        // For the characters a, CR, LF, b, `end` is 1 and `start` becomes 3: the pair is one line
        // end.
        start = end + ((text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n') ? 2 : 1);
    }
    // Empty text never enters the loop, so it too returns false.
    return ! first;
}
} // namespace QuorvelIndexCache
