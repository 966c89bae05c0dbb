/*
 * Hands out item indexes through one shared atomic counter: the calling thread and any helpers run
 * the same loop, and each takes the next index until the count is reached or the abort flag is
 * seen raised. Helpers use locals of the call by reference, so all are joined before it returns.
 */
#include "library/ParallelFor.h"

#include "analysis/AbortFlag.h"

#include <algorithm>
#include <atomic>
#include <system_error>
#include <thread>
#include <vector>

void runParallelFor (int count, const std::function<void (int)>& body)
{
    if (count <= 0 || ! body)
        return;

    const int hardware = (int) std::thread::hardware_concurrency();
    const int cap = gParallelCap;
    const int width = std::min ({ hardware, cap, count });

    const std::atomic<bool>* abort = qvelAbortFlag;
    std::atomic<int> next { 0 };

    auto participate = [&]
    {
        for (;;)
        {
            const int i = next.fetch_add (1);
            if (i >= count)
                return;
            if (abort != nullptr && abort->load())
                return;
            try
            {
                body (i);
            }
            catch (...)
            {
                // The item's owner reports its own failures; this item just ends.
            }
        }
    };

    std::vector<std::thread> threads;
    // hardware_concurrency may return 0 when the number is unknown; the calling thread then runs
    // the items alone. With 8 hardware threads, a cap of 3 and 5 items, two helpers start.
    if (hardware > 0 && width >= 2)
    {
        threads.reserve ((size_t) width - 1);
        for (int t = 0; t < width - 1; ++t)
        {
            try
            {
                threads.emplace_back ([&participate, abort, cap]
                {
                    const QuorvelAbort::ScopedJob job (abort, cap);
                    participate();
                });
            }
            catch (const std::system_error&)
            {
                break; // fewer helpers: the calling thread still takes every item left
            }
        }
    }

    participate();
    for (auto& thread : threads)
        thread.join();
}
