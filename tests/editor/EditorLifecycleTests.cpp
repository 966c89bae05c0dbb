// Opening and closing the window: the log line, the processor's row order taken
// over, repeated cycles, and asynchronous answers that arrive after closing.

#include "support/EditorRig.h"
#include "support/ProcessorHarness.h"

#include <regex>

using namespace lumbrant::test;

namespace
{
// The tests open editor windows on a processor, close them by leaving a scope or by an explicit
// close, and then judge the result from the log, the desktop's component count and the processor's
// own values. The log outlives a window, so a test that reads it clears it first and searches it
// once the window's scope has ended. This helper adds one for a log line with the opening marker,
// which serves both the single opening and the fifty cycles.
int openedLines()
{
    int n = 0;
    for (const auto& line : logLines())
        n += line.contains ("EDITOR OPENED") ? 1 : 0;
    return n;
}
} // namespace

TEST (EditorLifecycle, LogsOneOpenedLineAndTakesTheSavedRowOrder)
{
    clearLog();
    QuorvelAudioProcessor processor;
    // A fully reversed order makes a row and its lane differ everywhere but in the middle. Row 0
    // shows lane 8 and row 8 shows lane 0, so the clamped rows -3 and 12 must give 8 and 0.
    const std::array<int, 9> order { { 8, 7, 6, 5, 4, 3, 2, 1, 0 } };
    processor.setRowOrder (order);
    {
        lumbrant::snapshot::EditorWindow window (processor);
        ASSERT_TRUE (window.isOpen());
        EXPECT_EQ (window.editor().getRowOrderCopy(), order);
        EXPECT_EQ (window.editor().getSelectedRow(), 0);
        EXPECT_EQ (window.editor().uiToEngineLane (0), 8);
        EXPECT_EQ (window.editor().uiToEngineLane (-3), 8) << "rows are clamped";
        EXPECT_EQ (window.editor().uiToEngineLane (12), 0);
        // The LOAD buttons keep the colours of their screen rows.
        EXPECT_EQ (window.editor().row (0).loadButton.accent, juce::Colour (QuorvelAudioProcessorEditor::laneRgb[0]));
    }

    juce::File log = QuorvelAudioProcessor::logFile();
    juce::MemoryBlock bytes;
    ASSERT_TRUE (log.loadFileAsData (bytes));
    const std::string text (static_cast<const char*> (bytes.getData()), bytes.getSize());
    // The group at the front pins the time to the start of a line, so a match can't begin inside
    // another entry. The two spaces and the closing \r\n are fixed, which is why the raw bytes are
    // searched.
    const std::regex opened (R"((^|\n)\d{1,2}:\d\d:\d\d  EDITOR OPENED  size 1536x787  anim=1\r\n)");
    EXPECT_TRUE (std::regex_search (text, opened)) << text;
    EXPECT_EQ (openedLines(), 1);
}

TEST (EditorLifecycle, LogsOneClosedLineWithTheTicksItGot)
{
    clearLog();
    {
        EditorRig rig; // a manual clock: 30 ticks are exactly one second
        rig.tick (30);
    }
    juce::MemoryBlock bytes;
    ASSERT_TRUE (QuorvelAudioProcessor::logFile().loadFileAsData (bytes));
    const std::string text (static_cast<const char*> (bytes.getData()), bytes.getSize());
    const std::regex closed (R"((^|\n)\d{1,2}:\d\d:\d\d  EDITOR CLOSED  ticks 30 in 1\.00 s\r\n)");
    EXPECT_TRUE (std::regex_search (text, closed)) << text;
}

TEST (EditorLifecycle, FiftyCyclesLogFiftyLinesAndLeaveNothingRunning)
{
    clearLog();
    QuorvelAudioProcessor processor;
    // Taken before the first window, so a component left on the desktop by a cycle shows as a
    // higher count at the end.
    const int windowsBefore = juce::Desktop::getInstance().getNumComponents();
    for (int cycle = 0; cycle < 50; ++cycle)
    {
        lumbrant::snapshot::EditorWindow window (processor);
        ASSERT_TRUE (window.isOpen()) << cycle;
        window.tick();
    }
    EXPECT_EQ (openedLines(), 50);
    EXPECT_EQ (processor.getActiveEditor(), nullptr);
    EXPECT_EQ (juce::Desktop::getInstance().getNumComponents(), windowsBefore);
    // A timer left behind would call into freed memory now (AddressSanitizer stops).
    juce::MessageManager::getInstance()->runDispatchLoopUntil (100);
}

TEST (EditorLifecycle, AMenuAnsweredAfterClosingDoesNothing)
{
    EditorRig rig;
    const int lane = rig.editor().uiToEngineLane (2);
    // The row is turned into a lane while the editor still exists. After the close the processor
    // alone is asked, by that lane.
    const int before = rig.processor.getChannelMenuCode (lane);
    rig.editor().row (2).categoryButton.onClick(); // opens the category menu asynchronously
    rig.close();
    // Whatever the menu does with its dismissal now, no editor is there to act.
    juce::PopupMenu::dismissAllActiveMenus();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    EXPECT_EQ (rig.processor.getChannelMenuCode (lane), before);
}

TEST (EditorLifecycle, FileTagsComeFromTheRowNames)
{
    EditorRig rig;
    auto& e = rig.editor();
    struct Case { const char* name; const char* tag; };
    const Case cases[] = { { "HI-HAT", "HI_HAT" }, { "PERC 1", "PERC_1" }, { "SUB / 808", "SUB_808" },
                           { "PAD / CHORD", "PAD_CHORD" } };
    for (const auto& c : cases)
    {
        // Row 12 is clamped to the last row, 8, so the label is set there. The three characters of
        // " / " give one underscore.
        e.row (8).nameLabel.setText (c.name, juce::dontSendNotification);
        EXPECT_EQ (e.fileTagForRow (12), c.tag);
    }
    e.row (0).nameLabel.setText ("KICK", juce::dontSendNotification);
    EXPECT_EQ (e.fileTagForRow (-3), "KICK");
}
