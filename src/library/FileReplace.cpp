#include "library/FileReplace.h"

#include <atomic>
#include <cstdio>
#include <unistd.h>

namespace QuorvelFiles
{
namespace
{
std::atomic<unsigned> temporaryCounter { 0 };

juce::File temporarySibling (const juce::File& target)
{
    // Unique per process and call, so concurrent writers never share a file.
    return target.getSiblingFile ("." + target.getFileName() + ".part-" + juce::String ((int) ::getpid()) + "-"
                                  + juce::String (temporaryCounter.fetch_add (1)));
}
} // namespace

bool replaceWithBytes (const juce::File& target, const void* data, size_t size) noexcept
{
    try
    {
        if (target.getFullPathName().isEmpty() || ! target.getParentDirectory().createDirectory())
            return false;

        const auto temporary = temporarySibling (target);
        const auto temporaryPath = temporary.getFullPathName().toStdString();

        std::FILE* out = std::fopen (temporaryPath.c_str(), "wb");
        if (out == nullptr)
            return false;

        bool ok = size == 0 || std::fwrite (data, 1, size, out) == size;
        ok = (std::fflush (out) == 0) && ok;
        ok = (std::fclose (out) == 0) && ok;

        if (ok)
            ok = std::rename (temporaryPath.c_str(), target.getFullPathName().toRawUTF8()) == 0;

        if (! ok)
            std::remove (temporaryPath.c_str());

        return ok;
    }
    catch (...)
    {
        return false;
    }
}

bool replaceWithStream (const juce::File& target, const std::function<bool (juce::OutputStream&)>& write) noexcept
{
    juce::File temporary;
    try
    {
        if (target.getFullPathName().isEmpty() || ! target.getParentDirectory().createDirectory())
            return false;

        temporary = temporarySibling (target);
        bool ok = false;
        {
            juce::FileOutputStream out (temporary, 32768);
            if (out.openedOk())
            {
                ok = write (out);
                out.flush(); // syncs the file: a full disk shows here at the latest
                ok = ok && out.getStatus().wasOk();
            }
        }
        if (ok)
            ok = std::rename (temporary.getFullPathName().toRawUTF8(), target.getFullPathName().toRawUTF8()) == 0;
        if (! ok)
            temporary.deleteFile();
        return ok;
    }
    catch (...)
    {
        if (temporary != juce::File())
            temporary.deleteFile();
        return false;
    }
}
} // namespace QuorvelFiles
