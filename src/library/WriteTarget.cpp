#include "library/WriteTarget.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

namespace QuorvelFiles
{
namespace
{
constexpr int linkLimit = 40; // as the system's own path lookup: a longer chain is a loop

juce::String errnoText (int code)
{
    return juce::String (std::strerror (code));
}

/** The folder a relative link is read from, with its own links resolved, so that
    ".." in the link climbs from where the link really lies. */
juce::File realFolderOf (const juce::File& link)
{
    const auto folder = link.getParentDirectory();
    if (char* real = ::realpath (folder.getFullPathName().toRawUTF8(), nullptr))
    {
        const auto resolved = juce::File (juce::String::fromUTF8 (real));
        std::free (real);
        return resolved;
    }
    return folder;
}

/** The text of the link at `path`; false when it cannot be read. */
bool readLink (const juce::String& path, juce::String& text)
{
    std::vector<char> buffer (PATH_MAX + 1);
    const auto length = ::readlink (path.toRawUTF8(), buffer.data(), buffer.size() - 1);
    if (length <= 0)
        return false;
    text = juce::String::fromUTF8 (buffer.data(), (int) length);
    return true;
}

/** Keeps SIGPIPE from ending the process while this thread writes into a pipe
    whose reader may go away: the signal is blocked for the thread and one it
    raised is taken back before the old mask returns. */
class PipeSignalGuard
{
public:
    PipeSignalGuard()
    {
        sigemptyset (&pipeOnly);
        sigaddset (&pipeOnly, SIGPIPE);
        sigset_t pending;
        sigemptyset (&pending);
        wasPending = sigpending (&pending) == 0 && sigismember (&pending, SIGPIPE) == 1;
        blocked = pthread_sigmask (SIG_BLOCK, &pipeOnly, &previous) == 0;
    }

    ~PipeSignalGuard()
    {
        if (! blocked)
            return;
        sigset_t pending;
        sigemptyset (&pending);
        if (! wasPending && sigpending (&pending) == 0 && sigismember (&pending, SIGPIPE) == 1)
        {
            const timespec none {};
            while (sigtimedwait (&pipeOnly, nullptr, &none) < 0 && errno == EINTR)
            {
            }
        }
        pthread_sigmask (SIG_SETMASK, &previous, nullptr);
    }

private:
    sigset_t pipeOnly {}, previous {};
    bool wasPending = false, blocked = false;

    JUCE_DECLARE_NON_COPYABLE (PipeSignalGuard)
};

bool isDeviceOrPipe (mode_t mode)
{
    return S_ISCHR (mode) || S_ISFIFO (mode);
}

double millisecondsSince (std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - start).count();
}
} // namespace

WriteTarget writeTargetOf (const juce::File& target)
{
    using Kind = WriteTarget::Kind;
    WriteTarget result;
    if (target.getFullPathName().isEmpty())
    {
        result.reason = "no file name was given";
        return result;
    }

    auto current = target;
    for (int hop = 0;; ++hop)
    {
        const auto path = current.getFullPathName();
        struct stat info {};
        if (::lstat (path.toRawUTF8(), &info) != 0)
        {
            // Nothing there (or a folder on the way that is missing or closed):
            // the writer creates the file, and its own open says what went wrong.
            result.kind = Kind::absent;
            result.file = current;
            return result;
        }

        if (S_ISLNK (info.st_mode))
        {
            juce::String link;
            if (hop >= linkLimit || ! readLink (path, link))
            {
                result.reason = "the link " + target.getFullPathName() + " leads nowhere (a loop or an unreadable link)";
                return result;
            }
            current = link.startsWithChar ('/') ? juce::File (link) : realFolderOf (current).getChildFile (link);
            continue;
        }

        result.file = current;
        if (S_ISREG (info.st_mode))
            result.kind = Kind::regular;
        else if (isDeviceOrPipe (info.st_mode))
            result.kind = Kind::inPlace;
        else
            result.reason = path
                          + (S_ISDIR (info.st_mode)    ? " is a folder, not a file"
                             : S_ISBLK (info.st_mode)  ? " is a block device: it is not written"
                             : S_ISSOCK (info.st_mode) ? " is a socket, not a file"
                                                       : " is not a file that can be written");
        return result;
    }
}

bool writeInPlace (const juce::File& file, const void* data, size_t size, PipePatience patience,
                   juce::String* failure) noexcept
{
    int descriptor = -1;
    try
    {
        const auto path = file.getFullPathName();
        const auto fail = [&] (const juce::String& why)
        {
            if (failure != nullptr)
                *failure = why;
            if (descriptor >= 0)
                ::close (descriptor);
            descriptor = -1;
            return false;
        };

        // Never a blocking open: on a pipe it would wait for ever for a reader.
        // Without one the open fails at once (ENXIO) and is tried again until
        // the patience runs out.
        const auto opening = std::chrono::steady_clock::now();
        for (;;)
        {
            descriptor = ::open (path.toRawUTF8(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
            if (descriptor >= 0)
                break;
            const int code = errno;
            if (code == EINTR)
                continue;
            if (code != ENXIO)
                return fail ("cannot open " + path + ": " + errnoText (code));
            if (millisecondsSince (opening) >= patience.readerMs)
                return fail ("no program reads the pipe " + path);
            std::this_thread::sleep_for (std::chrono::milliseconds (10));
        }

        // The path may have been swapped between the look and the open.
        struct stat info {};
        if (::fstat (descriptor, &info) != 0 || ! isDeviceOrPipe (info.st_mode))
            return fail (path + " is no longer a device or pipe");

        const PipeSignalGuard guard;
        const auto* next = static_cast<const char*> (data);
        size_t left = size;
        auto progress = std::chrono::steady_clock::now();
        while (left > 0)
        {
            const auto written = ::write (descriptor, next, std::min (left, (size_t) 1 << 20));
            if (written > 0)
            {
                next += written;
                left -= (size_t) written;
                progress = std::chrono::steady_clock::now();
                continue;
            }
            const int code = written < 0 ? errno : EIO;
            if (code == EINTR)
                continue;
            if (code == EAGAIN || code == EWOULDBLOCK)
            {
                // The pipe is full: wait for the reader to take more, but not for ever.
                const auto waitMs = (double) patience.stallMs - millisecondsSince (progress);
                if (waitMs <= 0.0)
                    return fail ("the reader of " + path + " stopped taking the bytes");
                pollfd ready { descriptor, POLLOUT, 0 };
                ::poll (&ready, 1, (int) std::ceil (waitMs));
                continue;
            }
            if (code == EPIPE)
                return fail ("the reader closed " + path + " before all bytes were written");
            return fail ("cannot write " + path + ": " + errnoText (code));
        }

        const int closed = ::close (descriptor);
        descriptor = -1;
        if (closed != 0 && errno != EINTR)
            return fail ("cannot write " + path + ": " + errnoText (errno));
        return true;
    }
    catch (...)
    {
        if (descriptor >= 0)
            ::close (descriptor);
        try
        {
            if (failure != nullptr)
                *failure = "out of memory";
        }
        catch (...)
        {
        }
        return false;
    }
}
} // namespace QuorvelFiles
