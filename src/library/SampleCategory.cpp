/*
 * Looks up a code's report name in a table whose order must follow the code values 0 to 15.
 */
#include "library/SampleCategory.h"

namespace SampleCategory
{
const char* name (int code) noexcept
{
    static const char* const names[] = {
        "KICK", "CLAP", "HI-HAT", "PERC", "PERC 2", "BASS", "SYNTH", "VOCAL", "FX", "TOP LOOP",
        "SNARE", "OPEN HAT", "SHAKER", "SUB / 808", "PAD / CHORD", "RISER / IMPACT",
    };

    if (code < 0 || code > lastSubCode)
        return "";

    return names[code];
}
} // namespace SampleCategory
