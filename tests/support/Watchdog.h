#pragma once

// Bounds a concurrency test: when the guarded scope is not left within the time
// given, the process stops with a message instead of hanging the test run.

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>

namespace lumbrant::test
{
class Watchdog
{
public:
    Watchdog (std::chrono::milliseconds limit, const char* what)
        : thread ([this, limit, what]
          {
              std::unique_lock<std::mutex> lock (mutex);
              if (! wake.wait_for (lock, limit, [this] { return done; }))
              {
                  std::fprintf (stderr, "WATCHDOG: %s did not finish in time\n", what);
                  std::abort();
              }
          })
    {
    }

    ~Watchdog()
    {
        {
            const std::lock_guard<std::mutex> lock (mutex);
            done = true;
        }
        wake.notify_all();
        thread.join();
    }

private:
    std::mutex mutex;
    std::condition_variable wake;
    bool done = false;
    std::thread thread;
};
} // namespace lumbrant::test
