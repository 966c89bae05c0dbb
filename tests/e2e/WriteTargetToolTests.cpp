// lumbrant-render's outputs onto targets that are no regular file, run as a user
// would (`--out /dev/null` to keep only the printed lines): a null device made in
// the test's folder stays a device, a pipe's reader gets the export, and links
// stay links while their files get the state and the groove. The machine's own
// devices are never used.

#include "e2e/ToolRun.h"
#include "support/SampleFiles.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

using namespace lumbrant::test;

TEST (WriteTargetTool, DevicesAndPipesAreWrittenInPlaceAndLinksStay)
{
    const auto home = freshFolder ("targets-home");
    const auto work = freshFolder ("targets");
    const auto tone = work.getChildFile ("tone.wav");
    ASSERT_TRUE (writeSampleFile (tone, { steadySine (440.0, 1.0, 44100.0) }, 44100.0, SampleFormat::wav));

    // A null device where one may be made, else a second pipe.
    const auto out = work.getChildFile ("null");
    const bool device = ::mknod (out.getFullPathName().toRawUTF8(), S_IFCHR | 0666, makedev (1, 3)) == 0
                     && ::access (out.getFullPathName().toRawUTF8(), W_OK) == 0;
    if (! device)
    {
        out.deleteFile();
        ASSERT_EQ (::mkfifo (out.getFullPathName().toRawUTF8(), 0644), 0);
    }
    const auto pipe = work.getChildFile ("export.wav");
    ASSERT_EQ (::mkfifo (pipe.getFullPathName().toRawUTF8(), 0644), 0);
    const auto state = work.getChildFile ("state"), realState = work.getChildFile ("real.state");
    const auto groove = work.getChildFile ("take.lmgroove"), realGroove = work.getChildFile ("real.lmgroove");
    for (const auto& [link, real] : { std::pair (state, realState), std::pair (groove, realGroove) })
    {
        ASSERT_TRUE (real.replaceWithText ("old"));
        ASSERT_EQ (::symlink (real.getFileName().toRawUTF8(), link.getFullPathName().toRawUTF8()), 0);
    }

    // Readers for the pipes, open before the tool starts and drained while it runs.
    std::atomic<bool> finished { false };
    std::vector<juce::MemoryBlock> received (2);
    std::vector<std::thread> readers;
    const juce::File pipes[] = { pipe, out };
    for (int i = 0; i < (device ? 1 : 2); ++i)
        readers.emplace_back ([&, i, fd = ::open (pipes[i].getFullPathName().toRawUTF8(), O_RDONLY | O_NONBLOCK)]
        {
            char buffer[65536];
            for (;;)
            {
                const bool last = finished.load();
                const auto n = ::read (fd, buffer, sizeof (buffer));
                if (n > 0)
                    received[(size_t) i].append (buffer, (size_t) n);
                else if (last)
                    break;
                else
                    std::this_thread::sleep_for (std::chrono::milliseconds (1));
            }
            ::close (fd);
        });

    const auto run = runRenderTool ({ "--lane", "0=" + tone.getFullPathName(), "--bars", "1", "--out",
                                      out.getFullPathName(), "--export-wav", pipe.getFullPathName(), "--state-out",
                                      state.getFullPathName(), "--groove-save", groove.getFullPathName() },
                                    home, 120000);
    finished = true;
    for (auto& reader : readers)
        reader.join();
    ASSERT_EQ (run.exitCode, 0) << run.output;

    struct stat info {};
    ASSERT_EQ (::lstat (out.getFullPathName().toRawUTF8(), &info), 0);
    if (device)
        EXPECT_TRUE (S_ISCHR (info.st_mode) && info.st_rdev == makedev (1, 3)) << "the null device stays one";
    else
    {
        EXPECT_TRUE (S_ISFIFO (info.st_mode));
        EXPECT_EQ (juce::String::fromUTF8 (static_cast<const char*> (received[1].getData()), 4), "RIFF");
    }

    ASSERT_EQ (::lstat (pipe.getFullPathName().toRawUTF8(), &info), 0);
    EXPECT_TRUE (S_ISFIFO (info.st_mode)) << "the pipe stays a pipe";
    ASSERT_GT (received[0].getSize(), 44u);
    EXPECT_EQ (juce::String::fromUTF8 (static_cast<const char*> (received[0].getData()), 4), "RIFF");

    for (const auto& [link, real] : { std::pair (state, realState), std::pair (groove, realGroove) })
    {
        EXPECT_TRUE (link.isSymbolicLink()) << link.getFileName() << " stays a link";
        EXPECT_EQ (link.getLinkedTarget().getFullPathName(), real.getFullPathName());
        juce::MemoryBlock bytes;
        ASSERT_TRUE (real.loadFileAsData (bytes));
        const std::string text (static_cast<const char*> (bytes.getData()), bytes.getSize());
        EXPECT_NE (text.find ("QUORVEL_LIBRARY"), std::string::npos) << real.getFileName() << " holds the state";
    }
    EXPECT_TRUE (run.output.contains ("wrote " + out.getFullPathName())) << run.output;
}
