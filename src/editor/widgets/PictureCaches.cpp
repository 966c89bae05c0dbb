/*
 * Holds the flag as one plain, unsynchronised variable, true at start.
 */
#include "editor/widgets/PictureCaches.h"

namespace QuorvelPictureCaches
{
namespace
{
bool keptNow = true;
}

bool kept() noexcept
{
    return keptNow;
}

void setKept (bool keep) noexcept
{
    keptNow = keep;
}
} // namespace QuorvelPictureCaches
