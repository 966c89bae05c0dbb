// The notice card: its layout at two window sizes, the keys and presses that
// close it, a body too long for the window, and OPEN LOG with a hostile HOME.

#include "editor/PluginEditor.h"
#include "support/FakeXdgOpen.h"
#include "support/TempHome.h"
#include "support/TestWindow.h"

#include <gtest/gtest.h>

using namespace lumbrant::test;

// The tests show a notice and then check its geometry, its pixels, its visibility or the process
// it starts. Layout and drawing are checked on a bare notice that is given bounds and a shared
// look, while keys and clicks need the notice inside a real editor in a window. The last test
// redirects the home folder and replaces the program that opens folders, so that the exact
// arguments can be read back.
TEST (Notice, CardAndOkButtonFollowTheWindowSize)
{
    SharedLookHolder look;
    struct Case { int w, h; juce::Rectangle<int> cardRow; juce::Rectangle<int> ok; };
    // The card's height depends on its text, so the table holds just its x and width, and the
    // zeros are unused. The card is centred: at width 1752 it starts at 508 and is 736 wide, so
    // its middle is 508 + 368 = 876, half the window.
    const Case cases[] = {
        { 1536, 787, { 415, 0, 707, 0 }, { 956, 0, 135, 49 } },
        { 1752, 898, { 508, 0, 736, 0 }, { 1071, 0, 141, 51 } },
    };
    for (const auto& c : cases)
    {
        LumbrantNotice notice;
        notice.setBounds (0, 0, c.w, c.h);
        notice.show (LumbrantNotice::warning, "Could not save", "The groove file could not be written.", "a.lmgroove");
        const auto card = notice.cardBounds();
        EXPECT_EQ (card.getX(), c.cardRow.getX()) << c.w;
        EXPECT_EQ (card.getWidth(), c.cardRow.getWidth()) << c.w;
        // Both halves are rounded down separately. Writing it as one division of the difference
        // could be off by one pixel for odd sizes.
        EXPECT_EQ (card.getY(), c.h / 2 - card.getHeight() / 2);
        const auto ok = notice.okButton().getBounds();
        EXPECT_EQ (ok.getX(), c.ok.getX()) << c.w;
        EXPECT_EQ (ok.getWidth(), c.ok.getWidth()) << c.w;
        EXPECT_EQ (ok.getHeight(), c.ok.getHeight()) << c.w;
        EXPECT_EQ (notice.title(), "COULD NOT SAVE");
        // The call leaves out the last argument of show, and without it the log button stays
        // hidden.
        EXPECT_FALSE (notice.openLogButton().isVisible());
    }
}

TEST (Notice, AVeryLongBodyFillsTheWindowHeightAndStaysInsideTheCard)
{
    SharedLookHolder look;
    LumbrantNotice notice;
    notice.setBounds (0, 0, 1536, 787);
    // Sixteen characters repeated 313 times give 5008, far more than the card can hold at this
    // size.
    notice.show (LumbrantNotice::information, "Report", juce::String::repeatedString ("words wrap here ", 313));
    const auto card = notice.cardBounds();
    // The height is capped at 787 - 20 = 767. Centred as above, the card starts at 393 - 383 = 10
    // and leaves 10 pixels free at the top and at the bottom.
    EXPECT_EQ (card.getHeight(), 787 - 20);

    const auto image = render (notice);
    const juce::Colour backdrop (0xb0080414), cardFill (0xff140c26);
    for (int y = 0; y < image.getHeight(); y += 3)
        for (int x = 0; x < image.getWidth(); x += 3)
            if (! card.expanded (2).contains (x, y))
                ASSERT_TRUE (pixelNear (image, x, y, backdrop, 1)) << "nothing is drawn outside the card";

    // Between the buttons' top and the card's bottom edge only the card shows
    // (its rounded corner and the OK button aside).
    const auto ok = notice.okButton().getBounds();
    for (int y = ok.getY(); y < card.getBottom() - 6; ++y)
        for (int x = card.getX() + 30; x < ok.getX() - 4; x += 2)
            ASSERT_TRUE (pixelNear (image, x, y, cardFill, 1)) << "text is clipped above the buttons";

    // A window too small for any card gives sizes of 0, never below.
    notice.setBounds (0, 0, 10, 10);
    EXPECT_EQ (notice.cardBounds().getWidth(), 0);
    EXPECT_EQ (notice.cardBounds().getHeight(), 0);
}

TEST (Notice, AnyKeyTheBackdropAndOkCloseItTheCardDoesNot)
{
    QuorvelAudioProcessor processor;
    // The test owns the editor and has to delete it. The processor is declared first and the
    // window driver last, so the driver goes before the editor and the editor before the
    // processor.
    std::unique_ptr<juce::AudioProcessorEditor> created (processor.createEditorIfNeeded());
    auto& editor = dynamic_cast<QuorvelAudioProcessorEditor&> (*created);
    auto& notice = editor.getNotice();
    EXPECT_FALSE (notice.isVisible());
    EXPECT_TRUE (notice.isAlwaysOnTop());
    EXPECT_EQ (notice.getBounds(), editor.getLocalBounds());

    TestWindow driver (editor, editor.getWidth(), editor.getHeight());
    ASSERT_TRUE (driver.isReady());
    for (const auto& key : { juce::KeyPress (juce::KeyPress::escapeKey), juce::KeyPress ('a'),
                             juce::KeyPress (juce::KeyPress::F5Key), juce::KeyPress (juce::KeyPress::returnKey) })
    {
        notice.show (LumbrantNotice::information, "Groove saved", "Your groove was saved.");
        // The keys reach the notice through the keyboard focus, so the test stops here if show has
        // not taken it.
        ASSERT_TRUE (notice.hasKeyboardFocus (false));
        EXPECT_TRUE (driver.key (key)) << key.getTextDescription() << " is consumed";
        EXPECT_FALSE (notice.isVisible()) << key.getTextDescription();
    }

    notice.show (LumbrantNotice::information, "Groove saved", "Your groove was saved.");
    // The centre of the card lies well to the left of the OK button. At width 1536 it is near x
    // 768, and the button starts at 956.
    driver.click (notice.cardBounds().getCentre().toFloat());
    EXPECT_TRUE (notice.isVisible()) << "a press on the card does nothing";
    driver.click ({ 5.0f, 5.0f });
    EXPECT_FALSE (notice.isVisible()) << "a press on the dimmed area closes it";

    notice.show (LumbrantNotice::information, "Groove saved", "Your groove was saved.");
    driver.click (notice.okButton().getBounds().getCentre().toFloat());
    EXPECT_FALSE (notice.isVisible());
}

TEST (Notice, OpenLogOpensTheDataFolderAsOneArgumentWithoutAShell)
{
    // The name holds a command substitution, spaces and an apostrophe. A command line put together
    // for a shell would split it, end a quote early or run the touch.
    const auto hostile = freshFolder ("notice").getChildFile ("home $(touch pwned) it's here");
    ASSERT_TRUE (hostile.createDirectory());
    // Set before the data folder is asked for, because that path is derived from HOME.
    const ScopedEnvironmentVariable home ("HOME", hostile.getFullPathName());
    const FakeXdgOpen fake;
    const auto data = QuorvelAudioProcessor::dataFolder();
    ASSERT_TRUE (data.isAChildOf (hostile));

    {
        SharedLookHolder look;
        LumbrantNotice notice;
        notice.setBounds (0, 0, 1536, 787);
        notice.show (LumbrantNotice::warning, "Export failed", "See the log.", {}, true);
        ASSERT_TRUE (notice.openLogButton().isVisible());
        EXPECT_LT (notice.openLogButton().getRight(), notice.okButton().getX());

        // Missing folder: nothing starts.
        notice.openLogButton().onClick();
        // The opener is a separate process, so the test waits before it reads the recorded calls.
        // Otherwise a late start would be missed.
        ASSERT_TRUE (FakeXdgOpen::waitForExits());
        EXPECT_TRUE (fake.calls().isEmpty());

        ASSERT_TRUE (data.createDirectory());
        // The notice is destroyed right after this click, so the started process must not depend
        // on it.
        notice.openLogButton().onClick();
    }
    ASSERT_TRUE (FakeXdgOpen::waitForExits());
    const auto calls = fake.calls();
    ASSERT_EQ (calls.size(), 1);
    // One recorded call with an array of one string means that the whole path arrived as a single
    // argument.
    EXPECT_EQ (calls[0], juce::StringArray (data.getFullPathName()));

    // These are the folders in which a touch run by a shell could have left its file: around the
    // home, in the test's working directory or beside the fake program.
    for (const auto& folder : { hostile, hostile.getParentDirectory(), juce::File::getCurrentWorkingDirectory(),
                                fake.folder() })
        EXPECT_FALSE (folder.getChildFile ("pwned").exists()) << folder.getFullPathName();
}
