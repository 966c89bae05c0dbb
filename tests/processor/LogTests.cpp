#include "support/ProcessorHarness.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

namespace
{
// The log is written through a processor; one per test keeps each test's own HOME.
struct LogFixture : ::testing::Test
{
    lumbrant::test::ScopedTempHome home;
    std::unique_ptr<QuorvelAudioProcessor> processor = std::make_unique<QuorvelAudioProcessor>();
    juce::File log = QuorvelAudioProcessor::logFile();
};
} // namespace

TEST_F (LogFixture, LivesInTheDataFolderBesideTheIndex)
{
    EXPECT_EQ (log, home.folder().getChildFile (".config/Quorvel/lumbrant_log.txt"));
    EXPECT_EQ (log.getParentDirectory(), QuorvelAudioProcessor::libraryIndexFile().getParentDirectory());
}

TEST_F (LogFixture, CreatesItsFolderAndWritesTimedCrLfLines)
{
    log.getParentDirectory().deleteRecursively();
    processor->appendLog ("first\nsecond");
    const auto bytes = log.loadFileAsString();
    // "H:MM:SS  first\r\nsecond\r\n": the time only on the first line.
    EXPECT_TRUE (bytes.matchesWildcard ("*:??:??  first\r\nsecond\r\n", false)) << bytes;
    // Midnight's hour is a lone "0"; a padded hour would be "0" then another digit.
    EXPECT_FALSE (bytes.startsWithChar ('0') && juce::CharacterFunctions::isDigit (bytes[1]))
        << "hours carry no leading zero";
    EXPECT_EQ (bytes.indexOfChar ('\n'), bytes.indexOfChar ('\r') + 1);
}

TEST_F (LogFixture, DeletesALogLargerThanTheLimitBeforeTheNextLine)
{
    struct Case { int size; bool kept; };
    for (const auto& c : { Case { 300000, true }, Case { 300001, false } })
    {
        juce::MemoryBlock filler ((size_t) c.size, true);
        memset (filler.getData(), 'x', filler.getSize());
        ASSERT_TRUE (log.replaceWithData (filler.getData(), filler.getSize()));
        processor->appendLog ("next");
        EXPECT_EQ (log.getSize() > 300000, c.kept) << c.size;
        EXPECT_TRUE (log.loadFileAsString().endsWith ("  next\r\n"));
    }
}

TEST_F (LogFixture, AnUnwritableLogIsSilentlyLost)
{
    log.deleteFile();
    ASSERT_TRUE (log.createDirectory()); // a folder where the file should be
    processor->appendLog ("lost");
    EXPECT_TRUE (log.isDirectory());
    log.deleteRecursively();
}
