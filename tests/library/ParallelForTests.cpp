// runParallelFor: its width, the cap a caller sets, the abort flag its threads
// take over, and the items it starts.

#include "analysis/AbortFlag.h"
#include "library/ParallelFor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

namespace
{
/** Holds the first `width` items until all of them have started: the run can
    only get past it with `width` participants at once. A participant more
    shows as a further thread id, one fewer as a timed-out wait. */
struct StartLine
{
    explicit StartLine (int w) : width (w) {}

    void arrive (int item)
    {
        std::unique_lock<std::mutex> lock (mutex);
        threads.insert (std::this_thread::get_id());
        items.push_back (item);
        if (++arrived <= width)
        {
            wake.notify_all();
            // Only a broken run waits this long; a passing one never does.
            if (! wake.wait_for (lock, std::chrono::seconds (20), [this] { return arrived >= width; }))
                timedOut = true;
        }
    }

    const int width;
    std::mutex mutex;
    std::condition_variable wake;
    int arrived = 0;
    bool timedOut = false;
    std::set<std::thread::id> threads;
    std::vector<int> items;
};
} // namespace

TEST (ParallelFor, WidthIsTheSmallestOfHardwareCapAndItems)
{
    const int hardware = std::max (1, (int) std::thread::hardware_concurrency());
    struct Case
    {
        int cap, count;
    };
    const Case cases[] = { { 8, 9 }, { 3, 9 }, { 8, 2 }, { 1, 9 }, { 8, 1 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE ("cap " + std::to_string (c.cap) + ", " + std::to_string (c.count) + " items");
        const int width = std::min ({ hardware, c.cap, c.count });
        StartLine line (width);
        std::atomic<bool> stop { false };
        std::vector<int> caps ((size_t) c.count, 0);
        std::vector<const std::atomic<bool>*> flags ((size_t) c.count, nullptr);
        {
            const QuorvelAbort::ScopedJob job (&stop, c.cap);
            runParallelFor (c.count, [&] (int i)
            {
                caps[(size_t) i] = gParallelCap;
                flags[(size_t) i] = qvelAbortFlag;
                line.arrive (i);
            });
        }
        EXPECT_FALSE (line.timedOut);
        EXPECT_EQ ((int) line.threads.size(), width);
        EXPECT_EQ (line.threads.count (std::this_thread::get_id()), 1u) << "the caller takes part";

        auto items = line.items;
        std::sort (items.begin(), items.end());
        for (int i = 0; i < c.count; ++i)
        {
            ASSERT_EQ (items[(size_t) i], i) << "every item runs once";
            EXPECT_EQ (caps[(size_t) i], c.cap) << "threads take over the caller's cap";
            EXPECT_EQ (flags[(size_t) i], &stop) << "threads take over the caller's abort flag";
        }
        if (width == 1)
            EXPECT_TRUE (std::is_sorted (line.items.begin(), line.items.end())) << "one after another, in order";
    }
}

TEST (ParallelFor, ARaisedAbortFlagStartsNoFurtherItem)
{
    std::atomic<bool> stop { true };
    {
        const QuorvelAbort::ScopedJob job (&stop, 8);
        int ran = 0;
        runParallelFor (9, [&] (int) { ++ran; });
        EXPECT_EQ (ran, 0) << "raised before the run";
    }

    // Raised by item 3 on a single participant: item 3 finishes, 4 to 8 never start.
    stop = false;
    std::vector<int> ran;
    {
        const QuorvelAbort::ScopedJob job (&stop, 1);
        runParallelFor (9, [&] (int i)
        {
            if (i == 3)
                stop = true;
            ran.push_back (i);
        });
    }
    EXPECT_EQ (ran, (std::vector<int> { 0, 1, 2, 3 }));
    EXPECT_EQ (qvelAbortFlag, nullptr) << "the caller's own flag is back";
    EXPECT_EQ (gParallelCap, 8);
}

TEST (ParallelFor, AnItemThatThrowsEndsAloneAndNothingIsAskedOfNoItems)
{
    const QuorvelAbort::ScopedJob job (nullptr, 1);
    std::vector<int> ran;
    runParallelFor (4, [&] (int i)
    {
        if (i == 1)
            throw std::runtime_error ("bad item");
        ran.push_back (i);
    });
    EXPECT_EQ (ran, (std::vector<int> { 0, 2, 3 }));

    int calls = 0;
    runParallelFor (0, [&] (int) { ++calls; });
    runParallelFor (-3, [&] (int) { ++calls; });
    EXPECT_EQ (calls, 0);
}
