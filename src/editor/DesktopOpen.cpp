/*
 * Starts xdg-open and hands each started child to one shared Reaper, whose thread polls the list
 * until the child has exited. Callers and the thread share that list under a mutex.
 */
#include "editor/DesktopOpen.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <vector>

namespace QuorvelDesktopOpen
{
namespace
{
/** Holds the started children and reaps each one once it has exited. */
class Reaper : private juce::Thread
{
public:
    Reaper() : juce::Thread ("xdg-open reaper") {}

    // Wakes the thread from its wait, then gives it up to 2000 ms to leave run(), which still uses
    // the mutex and the list.
    ~Reaper() override
    {
        signalThreadShouldExit();
        notify();
        stopThread (2000);
    }

    void add (std::unique_ptr<juce::ChildProcess> child)
    {
        {
            const std::lock_guard<std::mutex> lock (mutex);
            children.push_back (std::move (child));
        }
        if (! isThreadRunning())
            startThread (juce::Thread::Priority::low);
        // Comes after the child is in the list. The thread's event stays signalled until a wait
        // consumes it, so a notify just before the endless wait is not lost.
        notify();
    }

    int pending()
    {
        const std::lock_guard<std::mutex> lock (mutex);
        return (int) children.size();
    }

private:
    void run() override
    {
        while (! threadShouldExit())
        {
            bool idle = false;
            {
                const std::lock_guard<std::mutex> lock (mutex);
                // isRunning() waits for a child that has exited, which reaps it.
                children.erase (std::remove_if (children.begin(), children.end(),
                                                [] (const auto& child) { return ! child->isRunning(); }),
                                children.end());
                idle = children.empty();
            }
            // Idle, it sleeps until the next child arrives.
            wait (idle ? -1 : 50);
        }
    }

    std::mutex mutex;
    std::vector<std::unique_ptr<juce::ChildProcess>> children;
};

Reaper& reaper()
{
    // Built on first use. Construction starts no thread, so pendingCount() alone does not start
    // one.
    static Reaper instance;
    return instance;
}
} // namespace

bool open (const juce::String& target)
{
    if (target.isEmpty())
        return false;
    auto child = std::make_unique<juce::ChildProcess>();
    if (! child->start (juce::StringArray { "xdg-open", target }, 0))
        return false;
    reaper().add (std::move (child));
    return true;
}

int pendingCount()
{
    return reaper().pending();
}
} // namespace QuorvelDesktopOpen
