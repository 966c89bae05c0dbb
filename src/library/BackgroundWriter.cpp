#include "library/BackgroundWriter.h"

#include "library/FileReplace.h"
#include "library/LibraryThreads.h"

QuorvelBackgroundWriter::~QuorvelBackgroundWriter()
{
    std::thread finishing;
    {
        const std::lock_guard<std::mutex> lock (mutex);
        finishing = std::move (thread);
    }
    // The thread writes whatever is waiting before it returns.
    if (finishing.joinable())
        finishing.join();
}

void QuorvelBackgroundWriter::submit (const juce::File& target, std::string text)
{
    std::unique_lock<std::mutex> lock (mutex);
    pendingTarget = target;
    pendingText = std::move (text);
    hasPending = true;

    if (running)
        return; // the running writer takes the newest text when it is done

    // A previous writer has left its loop; it holds nothing and ends at once.
    if (thread.joinable())
        thread.join();

    std::function<void()> body = [this] { run(); }; // may throw: nothing has changed yet
    running = true;
    if (QuorvelLibraryThreads::start (thread, std::move (body)))
        return;

    // No thread could be started: write here rather than lose the text. The slot
    // stays owned (running), so texts handed over meanwhile are written after it.
    lock.unlock();
    run();
}

void QuorvelBackgroundWriter::waitUntilIdle()
{
    std::unique_lock<std::mutex> lock (mutex);
    idle.wait (lock, [this] { return ! running && ! hasPending; });
}

void QuorvelBackgroundWriter::run()
{
    for (;;)
    {
        juce::File file;
        std::string bytes;
        {
            const std::lock_guard<std::mutex> lock (mutex);
            if (! hasPending)
            {
                running = false;
                idle.notify_all();
                return;
            }
            file = pendingTarget;
            bytes = std::move (pendingText);
            pendingText.clear();
            hasPending = false;
        }
        // A failed write is not reported: the next save writes the then complete text.
        QuorvelFiles::replaceWithBytes (file, bytes.data(), bytes.size());
    }
}
