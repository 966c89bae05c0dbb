// The plug-in window: its size rules, its notice card, repeated opening and
// closing, and the snapshot harness the --editor-png option runs.

#include "common/EditorSnapshot.h"
#include "editor/EditorClock.h"
#include "editor/PluginEditor.h"
#include "support/TempHome.h"
#include "support/TestWindow.h"

#include <gtest/gtest.h>

#include <sstream>

using namespace lumbrant::test;

TEST (PluginEditor, OpensAt1536By787AndResizesWithinItsLimits)
{
    QuorvelAudioProcessor processor;
    lumbrant::snapshot::EditorWindow window (processor);
    ASSERT_TRUE (window.isOpen());
    auto& editor = window.editor();
    EXPECT_EQ (editor.getWidth(), 1536);
    EXPECT_EQ (editor.getHeight(), 787);
    EXPECT_TRUE (editor.isResizable());
    EXPECT_NE (editor.resizableCorner, nullptr) << "the corner resizer";
    // The assertion stops the test here on a null constrainer, because the next line dereferences
    // it.
    ASSERT_NE (editor.getConstrainer(), nullptr);
    EXPECT_EQ (editor.getConstrainer()->getFixedAspectRatio(), 0.0);
    EXPECT_TRUE (editor.isTimerRunning());

    // Width and height are limited separately: 800x400 is raised to 1000x513 and 9000x4000 is cut
    // to 5120x2880, while sizes between those bounds come back unchanged.
    struct Case { int w, h, expectedW, expectedH; };
    const Case cases[] = {
        { 800, 400, 1000, 513 },
        { 1000, 513, 1000, 513 },
        { 1752, 898, 1752, 898 },
        { 2000, 600, 2000, 600 }, // no aspect ratio: the canvas is letterboxed
        { 9000, 4000, 5120, 2880 },
    };
    for (const auto& c : cases)
    {
        lumbrant::snapshot::resizeAsHost (editor, c.w, c.h);
        EXPECT_EQ (editor.getWidth(), c.expectedW) << c.w << "x" << c.h;
        EXPECT_EQ (editor.getHeight(), c.expectedH) << c.w << "x" << c.h;
        EXPECT_EQ (editor.getNotice().getBounds(), editor.getLocalBounds()) << "the notice covers the window";
    }
}

TEST (PluginEditor, FiftyOpenAndCloseCyclesLeaveNothingBehind)
{
    QuorvelAudioProcessor processor;
    // The count is taken before the first window opens, so one component left on the desktop by
    // any cycle makes the comparison after the loop fail.
    const int windowsBefore = juce::Desktop::getInstance().getNumComponents();
    for (int cycle = 0; cycle < 50; ++cycle)
    {
        // The window lives inside the loop body, so its destructor closes it before the next cycle
        // opens another on the same processor.
        lumbrant::snapshot::EditorWindow window (processor);
        ASSERT_TRUE (window.isOpen()) << "cycle " << cycle;
        window.tick();
    }
    EXPECT_EQ (processor.getActiveEditor(), nullptr);
    EXPECT_EQ (juce::Desktop::getInstance().getNumComponents(), windowsBefore);
    // Timers of a closed window would now call into freed memory (and
    // AddressSanitizer would stop the test): let the message loop run them.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (100);
}

TEST (PluginEditor, HarnessWritesThePictureAfterTheTicks)
{
    QuorvelAudioProcessor processor;
    const auto png = freshFolder ("harness").getChildFile ("win.png");
    lumbrant::snapshot::Request request;
    // The request is below the minimum size on purpose: the report and the picture must both show
    // 1000x513, which proves that the harness resizes through the window's own limits.
    request.width = 800;
    request.height = 400;
    request.ticks = 3;
    std::ostringstream out, err;
    ASSERT_EQ (lumbrant::snapshot::writeEditorPng (processor, request, 124.0, 44100.0, 512, png, "win.png", out, err), 0)
        << err.str();
    EXPECT_EQ (out.str(), "editor png: win.png 1000x513\n");

    // The picture is read back from disk, so the size check covers the written file and not just
    // the reported text.
    const auto image = juce::ImageFileFormat::loadFrom (png);
    ASSERT_TRUE (image.isValid());
    EXPECT_EQ (image.getWidth(), 1000);
    EXPECT_EQ (image.getHeight(), 513);
    EXPECT_TRUE (processor.hostPlaying.load()) << "the groove played with a running transport";
    EXPECT_EQ (processor.getActiveEditor(), nullptr) << "the window closed again";
}

TEST (PluginEditor, TicksRunTheWindowTimerOnTheManualClock)
{
    QuorvelAudioProcessor processor;
    // The manual clock is declared before the window, so it is in place when the window opens and
    // is destroyed after it.
    const QuorvelEditorClock::ScopedManual clock;
    lumbrant::snapshot::EditorWindow window (processor);
    ASSERT_TRUE (window.isOpen());
    for (int i = 0; i < 30; ++i)
        window.tick();
    // One poll per tick, with none added by opening the window. The 30 ticks end at 1000 ms, which
    // makes a tick 1000/30 ms; a tick rounded to 33 ms would end at 990 and fail.
    EXPECT_EQ (window.editor().pollCount(), 30);
    EXPECT_NEAR (QuorvelEditorClock::nowMs(), 1000.0, 1e-6);
}
