/*
 * Replaces whole files through a temporary sibling and a rename, and appends straight to the
 * target. Each public function first has writeTargetOf classify the target, then works on the
 * resolved file rather than the path it was given. The two replace functions share prepareTarget,
 * temporarySibling and moveOver, and report errors through failWith; appendBytes returns only true
 * or false. The one piece of shared state is the atomic counter behind the temporary names.
 */
#include "library/FileReplace.h"

#include "library/WriteTarget.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace QuorvelFiles
{
namespace
{
std::atomic<unsigned> temporaryCounter { 0 };

// It lies in the target's own folder because rename cannot cross file systems. For process 812 and
// counter 3, a.txt gets ".a.txt.part-812-3".
juce::File temporarySibling (const juce::File& target)
{
    // Unique per process and call, so concurrent writers never share a file.
    return target.getSiblingFile ("." + target.getFileName() + ".part-" + juce::String ((int) ::getpid()) + "-"
                                  + juce::String (temporaryCounter.fetch_add (1)));
}

// Returns false so that callers can report and leave in one statement. An exception from the
// assignment is swallowed, since the noexcept functions also call this from their catch blocks,
// where a throw would end the process.
bool failWith (juce::String* failure, const juce::String& why)
{
    try
    {
        if (failure != nullptr)
            *failure = why;
    }
    catch (...)
    {
    }
    return false;
}

/** The target as the rule sees it; false with the reason for a refused one, or
    for a file whose folder cannot be made. */
bool prepareTarget (const juce::File& target, WriteTarget& resolved, juce::String* failure)
{
    resolved = writeTargetOf (target);
    if (resolved.kind == WriteTarget::Kind::refused)
        return failWith (failure, resolved.reason);
    // Only an absent target has its folder made; a refused one has already returned, so nothing is
    // created on its behalf.
    if (resolved.kind == WriteTarget::Kind::absent && ! resolved.file.getParentDirectory().createDirectory())
        return failWith (failure, "cannot create the folder " + resolved.file.getParentDirectory().getFullPathName());
    return true;
}

/** Renames the complete temporary file over the target. */
bool moveOver (const juce::File& temporary, const juce::File& target, juce::String* failure)
{
    if (std::rename (temporary.getFullPathName().toRawUTF8(), target.getFullPathName().toRawUTF8()) == 0)
        return true;
    // Copied before the message is built, because the calls in between may change errno.
    const juce::String why (std::strerror (errno));
    return failWith (failure, "cannot replace " + target.getFullPathName() + ": " + why);
}
} // namespace

bool replaceWithBytes (const juce::File& target, const void* data, size_t size, juce::String* failure) noexcept
{
    try
    {
        WriteTarget resolved;
        if (! prepareTarget (target, resolved, failure))
            return false;
        // A rename would put a regular file where the device or pipe was, so these are written
        // directly and get no temporary file.
        if (resolved.kind == WriteTarget::Kind::inPlace)
            return writeInPlace (resolved.file, data, size, {}, failure);

        const auto temporary = temporarySibling (resolved.file);
        const auto temporaryPath = temporary.getFullPathName().toStdString();

        std::FILE* out = std::fopen (temporaryPath.c_str(), "wb");
        if (out == nullptr)
        {
            const juce::String why (std::strerror (errno));
            return failWith (failure, "cannot write in " + resolved.file.getParentDirectory().getFullPathName() + ": "
                                          + why);
        }

        // A size of 0 skips fwrite, so data is not touched and the target ends up as an empty
        // file.
        bool ok = size == 0 || std::fwrite (data, 1, size, out) == size;
        // The call stands left of && so that it runs even after a failed write; the same holds for
        // fclose below, which must run to free the stream.
        ok = (std::fflush (out) == 0) && ok;
        const int writeError = errno;
        ok = (std::fclose (out) == 0) && ok;

        if (! ok)
            failWith (failure, "cannot write " + resolved.file.getFullPathName() + ": "
                                   + juce::String (std::strerror (writeError)));
        else
            ok = moveOver (temporary, resolved.file, failure);

        if (! ok)
            std::remove (temporaryPath.c_str());
        return ok;
    }
    catch (...)
    {
        return failWith (failure, "out of memory");
    }
}

bool replaceWithStream (const juce::File& target, const std::function<bool (juce::OutputStream&)>& write,
                        juce::String* failure) noexcept
{
    // Declared outside the try so that the catch block can delete it. While it still equals an
    // empty File, no temporary name was chosen and there is nothing to delete.
    juce::File temporary;
    try
    {
        WriteTarget resolved;
        if (! prepareTarget (target, resolved, failure))
            return false;

        if (resolved.kind == WriteTarget::Kind::inPlace)
        {
            juce::MemoryOutputStream content;
            if (! write (content))
                return failWith (failure, "the content for " + resolved.file.getFullPathName() + " could not be made");
            return writeInPlace (resolved.file, content.getData(), content.getDataSize(), {}, failure);
        }

        temporary = temporarySibling (resolved.file);
        bool ok = false;
        juce::String why;
        {
            // The enclosing block ends before moveOver, so the stream is closed by the time the
            // file is renamed or deleted.
            juce::FileOutputStream out (temporary, 32768);
            if (! out.openedOk())
                why = "cannot write in " + resolved.file.getParentDirectory().getFullPathName() + ": "
                    + out.getStatus().getErrorMessage();
            else
            {
                ok = write (out);
                out.flush(); // syncs the file: a full disk shows here at the latest
                if (! out.getStatus().wasOk())
                    why = "cannot write " + resolved.file.getFullPathName() + ": " + out.getStatus().getErrorMessage();
                else if (! ok)
                    why = "the content for " + resolved.file.getFullPathName() + " could not be made";
                // A true from write is not enough: the writer may not notice a failed stream, so
                // the status after the flush has the last word.
                ok = ok && out.getStatus().wasOk();
            }
        }
        if (! ok)
            failWith (failure, why);
        else
            ok = moveOver (temporary, resolved.file, failure);
        if (! ok)
            temporary.deleteFile();
        return ok;
    }
    catch (...)
    {
        if (temporary != juce::File())
            temporary.deleteFile();
        return failWith (failure, "out of memory, or the writer failed");
    }
}

bool appendBytes (const juce::File& target, const void* data, size_t size, juce::int64 restartAbove) noexcept
{
    try
    {
        // Unlike the replace functions this does not make a missing folder; the open below then
        // fails and the result is false.
        const auto resolved = writeTargetOf (target);
        if (resolved.kind == WriteTarget::Kind::refused)
            return false;
        // A log line never waits for a pipe's reader.
        if (resolved.kind == WriteTarget::Kind::inPlace)
            return writeInPlace (resolved.file, data, size, { 0, 0 }, nullptr);

        // Emptied, not deleted: a link to the file keeps leading to it.
        const auto path = resolved.file.getFullPathName();
        // O_APPEND puts each write at the current end of the file, so several writers do not
        // overwrite one another. O_NOFOLLOW makes the open fail if the resolved path has become a
        // link since.
        int flags = O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK;
        struct stat info {};
        // The limit itself is still allowed: with restartAbove at 1000, a file of 1000 bytes grows
        // and one of 1001 is emptied.
        if (resolved.kind == WriteTarget::Kind::regular && ::stat (path.toRawUTF8(), &info) == 0
            && (juce::int64) info.st_size > restartAbove)
            flags |= O_TRUNC;

        const int descriptor = ::open (path.toRawUTF8(), flags, 0644);
        if (descriptor < 0)
            return false;
        const auto* next = static_cast<const char*> (data);
        size_t left = size;
        while (left > 0)
        {
            // write may take less than it was offered: of 100 bytes, 60 may go first and the
            // remaining 40 on the next pass. A signal that interrupts it only causes another try.
            const auto written = ::write (descriptor, next, left);
            if (written < 0 && errno == EINTR)
                continue;
            if (written <= 0)
                break;
            next += written;
            left -= (size_t) written;
        }
        // close comes first so that it runs after a partial write too. Bytes already appended stay
        // in the file even when the result is false.
        return ::close (descriptor) == 0 && left == 0;
    }
    catch (...)
    {
        return false;
    }
}
} // namespace QuorvelFiles
