/*
 * Starts threads that are counted while their bodies run, and turns a failed start into a false
 * return. start() raises the count first; the new thread lowers it through CountedExit, or the
 * outer catch does when no thread came into being.
 */
#include "library/LibraryThreads.h"

#include <atomic>
#include <system_error>

namespace QuorvelLibraryThreads
{
namespace
{
std::atomic<int> liveThreads { 0 };
std::atomic<int> refusals { 0 };

struct CountedExit
{
    ~CountedExit() { liveThreads.fetch_sub (1); }
};

bool takeRefusal() noexcept
{
    int left = refusals.load();
    while (left > 0)
        if (refusals.compare_exchange_weak (left, left - 1))
            return true;
    return false;
}
} // namespace

bool start (std::thread& slot, std::function<void()> body) noexcept
{
    if (takeRefusal())
        return false;

    // Counted before the thread exists, so running() cannot miss a body that has already begun.
    liveThreads.fetch_add (1);
    try
    {
        slot = std::thread ([task = std::move (body)]
        {
            const CountedExit exit;
            try
            {
                task();
            }
            catch (...)
            {
                // A library thread never takes the process down.
            }
        });
        return true;
    }
    catch (...)
    {
        liveThreads.fetch_sub (1);
        return false;
    }
}

int running() noexcept
{
    return liveThreads.load();
}

void refuseNextStarts (int count) noexcept
{
    refusals.store (count > 0 ? count : 0);
}
} // namespace QuorvelLibraryThreads
