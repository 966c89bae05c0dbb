#include "library/BackgroundWriter.h"

#include "library/LibraryThreads.h"

QuorvelBackgroundWriter::~QuorvelBackgroundWriter()
{
    std::thread finishing;
    {
        const std::lock_guard<std::mutex> lock (mutex);
        finishing = std::move (thread);
    }
    // The thread runs whatever is waiting before it returns.
    if (finishing.joinable())
        finishing.join();
}

void QuorvelBackgroundWriter::submit (std::function<void()> save)
{
    if (! save)
        return;

    std::function<void()> body = [this] { run(); }; // may throw: nothing has changed yet

    std::unique_lock<std::mutex> lock (mutex);
    pending = std::move (save);

    if (running)
        return; // the running writer takes the newest save when it is done

    // A previous writer has left its loop; it holds nothing and ends at once.
    if (thread.joinable())
        thread.join();

    running = true;
    if (QuorvelLibraryThreads::start (thread, std::move (body)))
        return;

    // No thread could be started: save here rather than lose it. The slot stays
    // owned (running), so saves handed over meanwhile run after it.
    lock.unlock();
    run();
}

void QuorvelBackgroundWriter::waitUntilIdle()
{
    std::unique_lock<std::mutex> lock (mutex);
    idle.wait (lock, [this] { return ! running && ! pending; });
}

void QuorvelBackgroundWriter::run()
{
    for (;;)
    {
        std::function<void()> save;
        {
            const std::lock_guard<std::mutex> lock (mutex);
            if (! pending)
            {
                running = false;
                idle.notify_all();
                return;
            }
            save = std::move (pending);
            pending = nullptr;
        }
        try
        {
            save();
        }
        catch (...)
        {
        }
    }
}
