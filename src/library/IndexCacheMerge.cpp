/*
 * Unites two caches in one pass over `from`; repeating the same merge returns 0.
 */
#include "library/IndexCache.h"

namespace QuorvelIndexCache
{
size_t merge (Map& into, const Map& from)
{
    size_t taken = 0;
    for (const auto& [path, entry] : from)
    {
        // try_emplace leaves an existing entry as it is, so `found` still shows the time to
        // compare.
        const auto [found, added] = into.try_emplace (path, entry);
        if (added)
            ++taken;
        else if (entry.modifiedMs > found->second.modifiedMs)
        {
            found->second = entry;
            ++taken;
        }
    }
    return taken;
}
} // namespace QuorvelIndexCache
