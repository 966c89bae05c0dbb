// The clipboard as other programs see it: a click on DRAG TO EXPORT bounces the
// loops and puts their paths on the X clipboard, which this process serves while
// its message loop runs; `xclip` reads them back. Nothing audible copies nothing
// and shows no badge.

#include "support/EditorRig.h"

#include <gtest/gtest.h>

using namespace lumbrant::test;

namespace
{
/** What `xclip -selection clipboard -o` prints, the message loop running meanwhile. */
juce::String readClipboardFromOutside (EditorRig& rig)
{
    // Taking the selection is queued in this process's X connection until it is
    // flushed; reading our own clipboard asks the display who owns it, a round
    // trip that sends the queue first. Otherwise xclip can ask before the
    // display knows of an owner and get nothing.
    juce::SystemClipboard::getTextFromClipboard();
    juce::ChildProcess xclip;
    if (! xclip.start (juce::StringArray { "xclip", "-selection", "clipboard", "-o" }))
        return "(xclip did not start)";
    juce::MemoryOutputStream output;
    char buffer[4096];
    for (int i = 0; i < 4000 && xclip.isRunning(); ++i)
        rig.pump (5);
    if (xclip.isRunning())
    {
        xclip.kill();
        return "(xclip did not answer)";
    }
    for (int got; (got = xclip.readProcessOutput (buffer, (int) sizeof (buffer))) > 0;)
        output.write (buffer, (size_t) got);
    return output.toString();
}
} // namespace

TEST (Clipboard, DragToExportCopiesThePathsLineByLineWithoutATrailingLineFeed)
{
    if (! juce::File ("/usr/bin/xclip").existsAsFile())
        GTEST_SKIP() << "xclip is not installed (scripts/setup.sh installs it)";
#if defined(__SANITIZE_ADDRESS__)
    // The round trip waits on this process answering X selection requests in
    // time, which it has missed under the sanitizer; the release run covers it.
    GTEST_SKIP() << "not under AddressSanitizer";
#endif
    ScopedTempHome home;
    EditorRig rig;
    auto& pill = rig.editor().dragExportPill;

    pill.onClick(); // nothing loaded: nothing copied, no badge
    EXPECT_FALSE (pill.flashing);

    ASSERT_TRUE (loadTone (rig.processor, 0, "kick"));
    ASSERT_TRUE (loadTone (rig.processor, 5, "bass"));
    pill.onClick();
    EXPECT_TRUE (pill.flashing);
    EXPECT_EQ (pill.flashText, "COPIED!");

    const auto text = readClipboardFromOutside (rig);
    const auto lines = juce::StringArray::fromLines (text);
    ASSERT_EQ (lines.size(), 2) << text;
    const auto folder = home.folder().getChildFile ("Music/Lumbrant/Dragged Loops").getFullPathName() + "/LM_";
    EXPECT_TRUE (lines[0].startsWith (folder) && lines[0].endsWith ("_1_KICK.wav")) << lines[0];
    EXPECT_TRUE (lines[1].startsWith (folder) && lines[1].endsWith ("_2_BASS.wav")) << lines[1];
    EXPECT_FALSE (text.endsWithChar ('\n'));
    EXPECT_TRUE (juce::File (lines[0]).existsAsFile());
}
