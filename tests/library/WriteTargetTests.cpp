// Every writer of the product over targets that are no regular file: a named
// pipe gets the bytes, a null device stays a device, a link stays the same link
// while its file gets the new bytes, a full device and a folder make the write
// fail (and a writer that reports says so) without being replaced. The device
// nodes are made in the test's own folder; the machine's devices are never used.

#include "library/FileReplace.h"
#include "library/WriteTarget.h"

#include "common/EditorSnapshot.h"
#include "common/WavOutput.h"
#include "editor/ExportActions.h"
#include "support/FakeSeam.h"
#include "support/PlaybackRig.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <cmath>
#include <iostream>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

using namespace lumbrant::test;

namespace
{
/** The folder the targets go in, then (made by start(), once the target stands,
    since the processor writes its log and library list as it starts) a
    processor with a bass line on lane 5 (notes for the MIDI export) and the
    editor's export actions on a fake seam, for the stems. */
struct Rig
{
    ScopedTempHome home;
    juce::File folder = home.folder().getChildFile ("targets");
    std::unique_ptr<QuorvelAudioProcessor> processor;
    FakeSeam seam;
    ExportActions::Rows rows;
    std::unique_ptr<ExportActions> actions;

    Rig() { folder.createDirectory(); }

    void start()
    {
        processor = quietProcessor();
        const char* tags[] = { "KICK", "BASS", "HI_HAT", "CLAP", "PERC_1", "PERC_2", "SYNTH", "VOCAL", "TOP_LOOP" };
        for (int r = 0; r < 9; ++r)
            rows.tags[(size_t) r] = tags[r];
        actions = std::make_unique<ExportActions> (*processor, seam, [this] { return rows; });
        processor->setStepCount (16);
        processor->hostBpm.store (120.0);
        loadLane (*processor, 5, makeSample (1, 88200, [] (int, int i)
        {
            const double hz = i < 44100 ? 110.0 : 146.8;
            return (float) (0.3 * std::sin (6.283185307179586 * hz * (i % 44100) / 44100.0));
        }), 44100.0, true, 1);
    }

    /** The writer's target with nothing at it yet (its folder made). */
    juce::File clear (const juce::File& target)
    {
        target.getParentDirectory().createDirectory();
        target.deleteFile();
        return target;
    }
};

/** One writer: where it writes, how it is made to write there (true when it
    reported success; a writer that reports nothing answers true), and a text its
    bytes hold. */
struct Writer
{
    const char* name;
    std::function<juce::File (Rig&)> target;
    std::function<bool (Rig&, const juce::File&)> write;
    bool reports;
    const char* marker;
};

const Writer writers[] = {
    { "groove save", [] (Rig& r) { return r.folder.getChildFile ("groove.lmgroove"); },
      [] (Rig& r, const juce::File& f) { return r.processor->saveGrooveToFile (f); }, true, "QUORVEL_LIBRARY" },
    { "state", [] (Rig& r) { return r.folder.getChildFile ("session.state"); },
      [] (Rig& r, const juce::File& f)
      {
          // As the render tool's --state-out saves it: the host's state bytes.
          juce::MemoryBlock state;
          r.processor->getStateInformation (state);
          return QuorvelFiles::replaceWithBytes (f, state.getData(), state.getSize());
      }, true, "QUORVEL_LIBRARY" },
    { "WAV export", [] (Rig& r) { return r.folder.getChildFile ("mix.wav"); },
      [] (Rig& r, const juce::File& f) { return r.processor->exportWav (f, -1); }, true, "RIFF" },
    { "MIDI export", [] (Rig& r) { return r.folder.getChildFile ("bass.mid"); },
      [] (Rig& r, const juce::File& f) { return r.processor->exportMidi (f, 5, nullptr, nullptr); }, true, "MThd" },
    { "stems", [] (Rig& r) { return r.folder.getChildFile ("1_KICK.wav"); },
      [] (Rig& r, const juce::File&)
      {
          r.actions->exportStems (r.folder);
          if (! r.seam.questions.empty())
              r.seam.answerQuestion (true); // "Replace files?"
          return r.seam.notices.empty();
      }, true, "RIFF" },
    { "render output", [] (Rig& r) { return r.folder.getChildFile ("render.wav"); },
      [] (Rig&, const juce::File& f)
      {
          juce::AudioBuffer<float> audio (2, 4410);
          audio.clear();
          return lumbrant::wav::writeWav (f, audio, 44100.0, 32).isEmpty();
      }, true, "RIFF" },
    { "editor picture", [] (Rig& r) { return r.folder.getChildFile ("editor.png"); },
      [] (Rig&, const juce::File& f)
      { return lumbrant::snapshot::writePng (juce::Image (juce::Image::ARGB, 8, 8, true), f).isEmpty(); },
      true, "PNG" },
    { "library list", [] (Rig&) { return dataFolder().getChildFile ("library.xml"); },
      [] (Rig& r, const juce::File&)
      {
          r.processor->saveGlobalLibrary();
          r.processor->libraryListWriter.waitUntilIdle();
          return true;
      }, false,
      "QUORVEL_GLOBAL_LIBRARY" },
    { "index cache", [] (Rig&) { return QuorvelAudioProcessor::libraryIndexFile(); },
      [] (Rig& r, const juce::File&)
      {
          r.processor->saveIndexCache();
          r.processor->indexCacheWriter.waitUntilIdle();
          return true;
      }, false, "LMINDEX" },
    { "library report", [] (Rig&) { return QuorvelAudioProcessor::libraryIndexFile().getSiblingFile ("library_report.txt"); },
      [] (Rig& r, const juce::File&) { r.processor->writeLibraryReport(); return true; }, false, "library report" },
    { "log", [] (Rig&) { return QuorvelAudioProcessor::logFile(); },
      [] (Rig& r, const juce::File&) { r.processor->appendLog ("a line for the writers' table"); return true; }, false,
      "a line for the writers' table" },
};

/** Reads a named pipe on its own thread from before the write until told to stop. */
class PipeReader
{
public:
    explicit PipeReader (const juce::File& fifo)
        : descriptor (::open (fifo.getFullPathName().toRawUTF8(), O_RDONLY | O_NONBLOCK)),
          thread ([this] { run(); })
    {
    }

    ~PipeReader()
    {
        if (thread.joinable())
            finish();
    }

    /** Everything the pipe received, once the writer has finished. */
    juce::MemoryBlock finish()
    {
        writerDone = true;
        thread.join();
        if (descriptor >= 0)
            ::close (descriptor);
        descriptor = -1;
        return received;
    }

private:
    void run()
    {
        char buffer[65536];
        for (;;)
        {
            const bool last = writerDone.load(); // read before the drain: nothing comes after it
            const auto n = descriptor >= 0 ? ::read (descriptor, buffer, sizeof (buffer)) : 0;
            if (n > 0)
            {
                received.append (buffer, (size_t) n);
                continue;
            }
            if (last)
                return;
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
        }
    }

    int descriptor;
    std::atomic<bool> writerDone { false };
    juce::MemoryBlock received;
    std::thread thread;
};

bool contains (const juce::MemoryBlock& bytes, const char* marker)
{
    const auto text = std::string (static_cast<const char*> (bytes.getData()), bytes.getSize());
    return bytes.getSize() > 0 && text.find (marker) != std::string::npos;
}

juce::MemoryBlock bytesOf (const juce::File& file)
{
    juce::MemoryBlock bytes;
    file.loadFileAsData (bytes);
    return bytes;
}

struct stat statOf (const juce::File& file, bool followLinks)
{
    struct stat info {};
    const auto path = file.getFullPathName().toRawUTF8();
    if ((followLinks ? ::stat (path, &info) : ::lstat (path, &info)) != 0)
        info.st_mode = 0;
    return info;
}

/** A character device node like the machine's null (1, 3) or full (1, 7)
    device, made at `file`; false where the test may not make one. */
bool makeDevice (const juce::File& file, unsigned minor)
{
    if (::mknod (file.getFullPathName().toRawUTF8(), S_IFCHR | 0666, makedev (1, minor)) != 0)
        return false;
    const int probe = ::open (file.getFullPathName().toRawUTF8(), O_WRONLY | O_NONBLOCK);
    if (probe < 0) // a file system mounted without devices
    {
        file.deleteFile();
        return false;
    }
    ::close (probe);
    return true;
}
} // namespace

TEST (WriteTarget, EveryWriterWritesDevicesAndPipesInPlaceAndReplacesALinksFile)
{
    bool devicesMade = true;
    for (const auto& writer : writers)
    {
        SCOPED_TRACE (writer.name);

        {
            Rig rig;
            const auto target = rig.clear (writer.target (rig));
            ASSERT_EQ (::mkfifo (target.getFullPathName().toRawUTF8(), 0644), 0);
            PipeReader reader (target);
            rig.start();
            const bool reported = writer.write (rig, target);
            const auto received = reader.finish();
            EXPECT_TRUE (reported);
            EXPECT_TRUE (S_ISFIFO (statOf (target, false).st_mode)) << "the pipe stays a pipe";
            EXPECT_TRUE (contains (received, writer.marker)) << received.getSize() << " bytes through the pipe";
        }

        {
            Rig rig;
            const auto target = rig.clear (writer.target (rig));
            const auto real = target.getSiblingFile ("real-" + target.getFileName());
            ASSERT_TRUE (real.replaceWithText ("old"));
            ASSERT_EQ (::symlink (real.getFileName().toRawUTF8(), target.getFullPathName().toRawUTF8()), 0);
            rig.start();
            EXPECT_TRUE (writer.write (rig, target));
            EXPECT_TRUE (target.isSymbolicLink()) << "the link stays a link";
            EXPECT_EQ (target.getLinkedTarget().getFullPathName(), real.getFullPathName()) << "to the same file";
            EXPECT_TRUE (contains (bytesOf (real), writer.marker)) << "its file holds the new bytes";
        }

        {
            Rig rig;
            const auto target = rig.clear (writer.target (rig));
            devicesMade = devicesMade && makeDevice (target, 3);
            if (devicesMade)
            {
                rig.start();
                EXPECT_TRUE (writer.write (rig, target));
                const auto after = statOf (target, false);
                EXPECT_TRUE (S_ISCHR (after.st_mode) && after.st_rdev == makedev (1, 3)) << "the null device stays one";

                // A device that refuses the bytes: a failure, and still the device.
                ASSERT_TRUE (target.deleteFile());
                ASSERT_TRUE (makeDevice (target, 7));
                const bool reported = writer.write (rig, target);
                if (writer.reports)
                    EXPECT_FALSE (reported) << "a full device is no success";
                EXPECT_TRUE (S_ISCHR (statOf (target, false).st_mode));
            }
        }

        {
            Rig rig;
            const auto target = rig.clear (writer.target (rig));
            ASSERT_TRUE (target.getChildFile ("inside.txt").create());
            rig.start();
            const bool reported = writer.write (rig, target);
            if (writer.reports)
                EXPECT_FALSE (reported) << "a folder is refused";
            EXPECT_TRUE (target.getChildFile ("inside.txt").existsAsFile()) << "and stays as it was";
        }
    }
    // Without a device the pipe, link and folder targets still hold the rule: the
    // test passes on them and says what it could not make.
    if (! devicesMade)
        std::cout << "[ note     ] no device node could be made here (no CAP_MKNOD, or a file system without "
                     "devices): the pipe, link and folder targets were checked" << std::endl;
}

TEST (WriteTarget, ALinkChainIsFollowedAndALoopRefused)
{
    const auto folder = freshFolder ("links");
    const auto real = folder.getChildFile ("sub/real.txt");
    ASSERT_TRUE (real.create());
    // first -> ../second (through a linked folder) -> sub/real.txt
    ASSERT_EQ (::symlink (folder.getChildFile ("sub").getFullPathName().toRawUTF8(),
                          folder.getChildFile ("alias").getFullPathName().toRawUTF8()), 0);
    ASSERT_EQ (::symlink ("sub/real.txt", folder.getChildFile ("second").getFullPathName().toRawUTF8()), 0);
    ASSERT_EQ (::symlink ("../second", folder.getChildFile ("alias/first").getFullPathName().toRawUTF8()), 0);

    const auto resolved = QuorvelFiles::writeTargetOf (folder.getChildFile ("alias/first"));
    EXPECT_EQ (resolved.kind, QuorvelFiles::WriteTarget::Kind::regular);
    EXPECT_EQ (resolved.file.getFullPathName(), real.getFullPathName());
    EXPECT_TRUE (QuorvelFiles::replaceWithBytes (folder.getChildFile ("alias/first"), "new", 3));
    EXPECT_EQ (real.loadFileAsString(), "new");

    ASSERT_EQ (::symlink ("loop-b", folder.getChildFile ("loop-a").getFullPathName().toRawUTF8()), 0);
    ASSERT_EQ (::symlink ("loop-a", folder.getChildFile ("loop-b").getFullPathName().toRawUTF8()), 0);
    juce::String failure;
    EXPECT_FALSE (QuorvelFiles::replaceWithBytes (folder.getChildFile ("loop-a"), "new", 3, &failure));
    EXPECT_TRUE (failure.contains ("leads nowhere")) << failure;
    EXPECT_TRUE (folder.getChildFile ("loop-a").isSymbolicLink());

    // A link to nothing yet: the file it names is made, the link stays.
    ASSERT_EQ (::symlink ("made.txt", folder.getChildFile ("ahead").getFullPathName().toRawUTF8()), 0);
    EXPECT_TRUE (QuorvelFiles::replaceWithBytes (folder.getChildFile ("ahead"), "new", 3));
    EXPECT_EQ (folder.getChildFile ("made.txt").loadFileAsString(), "new");
    EXPECT_TRUE (folder.getChildFile ("ahead").isSymbolicLink());
}

TEST (WriteTarget, APipeNobodyReadsFailsWithinItsPatience)
{
    const auto fifo = freshFolder ("pipe").getChildFile ("unread");
    ASSERT_EQ (::mkfifo (fifo.getFullPathName().toRawUTF8(), 0644), 0);
    juce::String failure;
    EXPECT_FALSE (QuorvelFiles::writeInPlace (fifo, "bytes", 5, { 50, 50 }, &failure));
    EXPECT_TRUE (failure.contains ("no program reads")) << failure;

    // A reader that takes a little and then goes: the rest fails, the process lives on.
    const int reader = ::open (fifo.getFullPathName().toRawUTF8(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE (reader, 0);
    std::thread leaving ([reader]
    {
        pollfd ready { reader, POLLIN, 0 };
        char some[16];
        if (::poll (&ready, 1, 10000) > 0)
            [[maybe_unused]] const auto taken = ::read (reader, some, sizeof (some));
        ::close (reader);
    });
    const std::vector<char> many ((size_t) 1 << 20, 'x');
    EXPECT_FALSE (QuorvelFiles::writeInPlace (fifo, many.data(), many.size(), { 2000, 5000 }, &failure));
    leaving.join();
    EXPECT_TRUE (failure.contains ("closed")) << failure;
}
