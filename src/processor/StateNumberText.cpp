#include "processor/StateNumberText.h"

#include <charconv>
#include <cmath>

namespace QuorvelStateText
{
namespace
{
/** Decimals the framework writes for a value of this magnitude that is not
    whole and lies between 1e-5 and 1e6. */
int decimalsFor (double magnitude) noexcept
{
    if (magnitude < 1.0)
    {
        if (magnitude >= 1.0e-3)
            return magnitude >= 1.0e-1 ? 16 : magnitude >= 1.0e-2 ? 17 : 18;
        return magnitude >= 1.0e-4 ? 19 : 20;
    }
    if (magnitude < 1.0e3)
        return magnitude < 1.0e1 ? 15 : magnitude < 1.0e2 ? 14 : 13;
    return magnitude < 1.0e4 ? 12 : magnitude < 1.0e5 ? 11 : 10;
}

/** The framework's trim of a number's text: trailing zeros of the fraction go
    (one stays after the point), and so do an exponent's "+" sign and leading
    zeros, or the whole exponent when it is zero. Same steps, same result. */
std::string trimmed (const char* start, const char* end)
{
    const char* trimStart = end;
    const char* trimEnd = trimStart;
    const char* exponentTrimStart = end;
    const char* exponentTrimEnd = exponentTrimStart;
    char current = '\0';

    for (const char* c = end - 1; c > start; --c)
    {
        current = *c;
        if (current == '0' && c + 1 == trimStart)
        {
            --trimStart;
        }
        else if (current == '.')
        {
            if (trimStart == c + 1 && trimStart != end && *trimStart == '0')
                ++trimStart;
            break;
        }
        else if (current == 'e' || current == 'E')
        {
            const char* next = c + 1;
            if (next != end)
            {
                if (*next == '-')
                    ++next;
                exponentTrimStart = next;
                if (next != end && *next == '+')
                    ++next;
                exponentTrimEnd = next;
            }
            while (next != end && *next++ == '0')
                exponentTrimEnd = next;
            if (exponentTrimEnd == end)
                exponentTrimStart = c;
            trimStart = c;
            trimEnd = trimStart;
        }
    }

    if ((trimStart != trimEnd && current == '.') || exponentTrimStart != exponentTrimEnd)
    {
        if (trimStart == trimEnd)
            return std::string (start, exponentTrimStart) + std::string (exponentTrimEnd, end);
        if (exponentTrimStart == exponentTrimEnd)
            return std::string (start, trimStart) + std::string (trimEnd, end);
        if (trimEnd == exponentTrimStart)
            return std::string (start, trimStart) + std::string (exponentTrimEnd, end);
        return std::string (start, trimStart) + std::string (trimEnd, exponentTrimStart)
             + std::string (exponentTrimEnd, end);
    }
    return std::string (start, end);
}
} // namespace

std::string realText (double value)
{
    // to_chars writes the digits printf writes (correctly rounded, in the
    // classic locale), which is what the framework's stream gives.
    char text[64];
    const double magnitude = std::abs (value);

    if (magnitude >= 1.0e6 || magnitude <= 1.0e-5)
    {
        const auto written = std::to_chars (text, text + sizeof (text), value, std::chars_format::scientific, 15);
        return trimmed (text, written.ptr);
    }
    if (! std::isfinite (value))
    {
        // Only NaN comes here; the framework writes it with 10 decimals, untrimmed.
        const auto written = std::to_chars (text, text + sizeof (text), value, std::chars_format::fixed, 10);
        return std::string (text, written.ptr);
    }
    if ((double) (int) value == value)
    {
        const auto written = std::to_chars (text, text + sizeof (text), value, std::chars_format::fixed, 1);
        return std::string (text, written.ptr);
    }
    const auto written = std::to_chars (text, text + sizeof (text), value, std::chars_format::fixed, decimalsFor (magnitude));
    return trimmed (text, written.ptr);
}

void setRealAttribute (juce::XmlElement& element, const char* name, double value)
{
    const auto text = realText (value);
    element.setAttribute (name, juce::String::fromUTF8 (text.data(), (int) text.size()));
}
} // namespace QuorvelStateText
