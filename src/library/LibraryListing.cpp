#include "library/LibraryListing.h"

#include "analysis/RegularFile.h"
#include "analysis/SampleReaders.h"

#include <climits>
#include <cstdlib>
#include <set>
#include <sys/stat.h>
#include <utility>

namespace QuorvelLibraryListing
{
namespace
{
using FolderId = std::pair<dev_t, ino_t>;

bool folderId (const juce::File& folder, FolderId& id)
{
    struct stat info {};
    if (::stat (folder.getFullPathName().toRawUTF8(), &info) != 0 || ! S_ISDIR (info.st_mode))
        return false;
    id = { info.st_dev, info.st_ino };
    return true;
}

// A link inside a pack to the root (or another very short path) would turn the
// walk into a scan of the whole system: such links are not followed.
bool isFitLinkedFolder (const juce::File& link)
{
    const auto resolved = resolvedPath (link);
    return resolved.has_value() && resolved->size() > 3;
}

struct Walk
{
    std::set<FolderId> seen;
    std::vector<juce::File> files;
    std::vector<juce::File>* skipped = nullptr;
    const std::atomic<bool>& stop;
    bool stopped = false;
};

void walk (const juce::File& folder, Walk& w)
{
    FolderId id;
    // A folder reached a second time (through a link back up, or a second link
    // to it) is not listed again: this is what ends a cycle.
    if (! folderId (folder, id) || ! w.seen.insert (id).second)
        return;

    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFilesAndDirectories))
    {
        if (w.stop.load (std::memory_order_relaxed))
        {
            w.stopped = true;
            return;
        }

        if (entry.isDirectory())
        {
            if (entry.getFile().isSymbolicLink() && ! isFitLinkedFolder (entry.getFile()))
                continue;

            walk (entry.getFile(), w);
            if (w.stopped)
                return;
        }
        else if (isIndexedSample (entry.getFile()))
        {
            if (QuorvelFiles::isRegularFile (entry.getFile()))
                w.files.push_back (entry.getFile());
            else if (w.skipped != nullptr)
                w.skipped->push_back (entry.getFile());
        }
    }
}

struct WavOrWave : juce::WavAudioFormat
{
    juce::StringArray getFileExtensions() const override { return { ".wav", ".wave", ".bwf" }; }
};

struct AiffOrAifc : juce::AiffAudioFormat
{
    juce::StringArray getFileExtensions() const override { return { ".aiff", ".aif", ".aifc" }; }
};
} // namespace

bool isIndexedSample (const juce::File& file)
{
    return ! file.getFileName().startsWith ("._")
        && file.hasFileExtension (QuorvelSampleReaders::indexedExtensions)
        && ! file.getFullPathName().contains ("__MACOSX");
}

std::optional<std::string> resolvedPath (const juce::File& file)
{
    char resolved[PATH_MAX];
    if (::realpath (file.getFullPathName().toRawUTF8(), resolved) == nullptr)
        return std::nullopt;
    return std::string (resolved);
}

std::vector<juce::File> listPack (const juce::File& folder, const std::atomic<bool>& stop, bool& stopped,
                                  std::vector<juce::File>* skipped)
{
    Walk w { {}, {}, skipped, stop };
    walk (folder, w);
    stopped = w.stopped;
    return std::move (w.files);
}

void registerIndexFormats (juce::AudioFormatManager& manager)
{
    // The basic formats, in their usual order, with two readers taking one more
    // extension each.
    manager.registerFormat (new WavOrWave(), true);
    manager.registerFormat (new AiffOrAifc(), false);
   #if JUCE_USE_FLAC
    manager.registerFormat (new juce::FlacAudioFormat(), false);
   #endif
   #if JUCE_USE_OGGVORBIS
    manager.registerFormat (new juce::OggVorbisAudioFormat(), false);
   #endif
   #if JUCE_USE_MP3AUDIOFORMAT
    manager.registerFormat (new juce::MP3AudioFormat(), false);
   #endif
}
} // namespace QuorvelLibraryListing
