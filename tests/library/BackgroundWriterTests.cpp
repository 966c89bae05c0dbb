/*
 * Checks that queued saves reach the disk with the newest text last, and that replacing a file's
 * bytes works completely or changes nothing. The writer tests go through submitText, whose jobs
 * call the same replace function that the last test calls directly. The refusal count for thread
 * starts is shared by the whole process, so the test that sets it also puts it back.
 */
#include "library/BackgroundWriter.h"
#include "library/FileReplace.h"
#include "library/LibraryThreads.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

namespace
{
/** A save that replaces target with text, as the processor's saves end. */
void submitText (QuorvelBackgroundWriter& writer, const juce::File& target, std::string text)
{
    // The job may run after this function has returned, so the closure owns the path and the text;
    // captured references would dangle.
    writer.submit ([target, bytes = std::move (text)] { QuorvelFiles::replaceWithBytes (target, bytes.data(), bytes.size()); });
}
} // namespace

TEST (BackgroundWriter, TheNewestTextIsAlwaysTheLastWritten)
{
    const auto target = lumbrant::test::freshFolder ("writer").getChildFile ("sub/out.txt");
    {
        QuorvelBackgroundWriter writer;
        // The lengths cycle from 0 to 6000 dashes, so a short text sometimes follows a long one:
        // "text 196" has none, "text 195" has 6000.
        for (int i = 0; i <= 200; ++i)
            submitText (writer, target, "text " + std::to_string (i) + std::string ((size_t) (i % 7) * 1000, '-'));
        // Without this wait the file could still hold an earlier text.
        writer.waitUntilIdle();
        EXPECT_EQ (target.loadFileAsString().upToFirstOccurrenceOf ("-", false, false), "text 200");

        // A save handed over just before the owner goes is still written.
        submitText (writer, target, "last");
    }
    // No wait precedes this read: the writer's destructor must have finished the job.
    EXPECT_EQ (target.loadFileAsString(), "last");
    EXPECT_EQ (QuorvelLibraryThreads::running(), 0);

    const auto temporaries = target.getParentDirectory().findChildFiles (juce::File::findFiles, false, ".*");
    EXPECT_TRUE (temporaries.isEmpty()) << "no temporary file is left behind";
}

TEST (BackgroundWriter, WritesOnTheCallingThreadWhenNoThreadCanStart)
{
    const auto target = lumbrant::test::freshFolder ("writer").getChildFile ("out.txt");
    QuorvelBackgroundWriter writer;
    // Set before the submit, so that the thread start it needs is refused.
    QuorvelLibraryThreads::refuseNextStarts (1);
    submitText (writer, target, "written anyway");
    EXPECT_EQ (target.loadFileAsString(), "written anyway");
    QuorvelLibraryThreads::refuseNextStarts (0);
}

TEST (FileReplace, ReplacesWholeOrNotAtAllAndLeavesNoTemporaryFile)
{
    const auto folder = lumbrant::test::freshFolder ("replace");
    // Searches subfolders at the time of the call, so a/b is covered too.
    const auto hiddenFiles = [&] { return folder.findChildFiles (juce::File::findFiles, true, ".*").size(); };

    const auto target = folder.getChildFile ("a/b/list.xml");
    EXPECT_TRUE (QuorvelFiles::replaceWithBytes (target, "new", 3)) << "creates the folders on the way";
    EXPECT_EQ (target.loadFileAsString(), "new");
    // Zero bytes is a valid content and empties the file.
    EXPECT_TRUE (QuorvelFiles::replaceWithBytes (target, "", 0));
    EXPECT_EQ (target.getSize(), 0);

    // The rename cannot replace a folder: the folder and its content stay.
    const auto occupied = folder.getChildFile ("occupied.txt");
    // Creating the inner file makes occupied.txt a folder, despite its name.
    ASSERT_TRUE (occupied.getChildFile ("inner.txt").create());
    EXPECT_FALSE (QuorvelFiles::replaceWithBytes (occupied, "text", 4));
    EXPECT_TRUE (occupied.getChildFile ("inner.txt").existsAsFile());

    // A file where the folder should be.
    ASSERT_TRUE (folder.getChildFile ("blocker").replaceWithText ("x"));
    EXPECT_FALSE (QuorvelFiles::replaceWithBytes (folder.getChildFile ("blocker/list.xml"), "text", 4));
    EXPECT_FALSE (QuorvelFiles::replaceWithBytes (juce::File(), "text", 4));

    EXPECT_EQ (hiddenFiles(), 0);
}
