/*
 * Takes an exclusive flock in the constructor and gives it up in the destructor. The constructor
 * reports failure through held and why instead of throwing, so callers must ask isHeld before
 * relying on the lock.
 */
#include "library/FileLock.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
constexpr auto retryPeriod = std::chrono::milliseconds (5);
}

QuorvelFileLock::QuorvelFileLock (const juce::File& lockFile, int waitMs)
{
    try
    {
        if (! lockFile.getParentDirectory().createDirectory())
        {
            why = "cannot create the folder " + lockFile.getParentDirectory().getFullPathName();
            return;
        }

        // Not through a link, and never waiting on a pipe someone put there. The
        // descriptor is ours from here: the destructor closes it however we leave.
        descriptor = ::open (lockFile.getFullPathName().toRawUTF8(),
                             O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0644);
        if (descriptor < 0)
        {
            why = "cannot open the lock file " + lockFile.getFullPathName() + ": " + juce::String (std::strerror (errno));
            return;
        }
        // The open descriptor is examined, not the path, so the answer concerns the very file that
        // will be locked.
        struct stat info {};
        if (::fstat (descriptor, &info) != 0 || ! S_ISREG (info.st_mode))
        {
            why = "the lock file " + lockFile.getFullPathName() + " is not a regular file";
            return;
        }

        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds (juce::jmax (0, waitMs));
        for (;;)
        {
            // A blocking flock could not be given a time limit, hence the non-blocking attempts
            // with short sleeps between them.
            if (::flock (descriptor, LOCK_EX | LOCK_NB) == 0)
            {
                held = true;
                return;
            }
            if (errno != EWOULDBLOCK && errno != EINTR)
            {
                why = "cannot lock " + lockFile.getFullPathName() + ": " + juce::String (std::strerror (errno));
                return;
            }
            // Checked after an attempt, so a waitMs of 0, or a negative one, still gets one try.
            if (std::chrono::steady_clock::now() >= deadline)
            {
                why = lockFile.getFullPathName() + " stayed locked by another instance for " + juce::String (waitMs)
                    + " ms";
                return;
            }
            std::this_thread::sleep_for (retryPeriod);
        }
    }
    catch (...)
    {
        // Because nothing leaves the constructor, the object counts as built and its destructor
        // will close an opened descriptor. held is still false here.
        why = {};
    }
}

QuorvelFileLock::~QuorvelFileLock()
{
    // Closing the open file releases the lock.
    if (descriptor >= 0)
        ::close (descriptor);
}

juce::File QuorvelFileLock::besideFile (const juce::File& target)
{
    return target.getSiblingFile (target.getFileName() + ".lock");
}
