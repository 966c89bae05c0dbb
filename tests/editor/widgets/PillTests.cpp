// Hotspots, the pill body, export pills and the copy badge: what they draw.

#include "editor/EditorClock.h"
#include "editor/widgets/ExportPill.h"
#include "editor/widgets/FolderButton.h"
#include "editor/widgets/Hotspot.h"
#include "editor/widgets/PillBody.h"
#include "support/TestWindow.h"

#include <gtest/gtest.h>

using namespace lumbrant::test;

TEST (Hotspot, AnIdleHotspotDrawsNothing)
{
    QuorvelHotspot hotspot ("GENERATE ALL");
    hotspot.setBounds (0, 0, 196, 198);
    const auto idle = render (hotspot);
    // The reference image is cleared to transparent, so an idle hotspot must leave every pixel
    // untouched.
    EXPECT_TRUE (sameImage (idle, juce::Image (juce::Image::ARGB, 196, 198, true)));

    hotspot.setState (juce::Button::buttonOver);
    EXPECT_FALSE (sameImage (render (hotspot), idle)) << "hovered, it outlines itself";
}

TEST (PillBody, ReturnsItsBodyInsideTheOuterRectangle)
{
    juce::Image image (juce::Image::ARGB, 130, 50, true);
    juce::Graphics g (image);
    const juce::Colour amber (0xFFF5A828);
    // The body is the outer rectangle less 2.5 px on each side: 125 - 5 = 120 wide and 44 - 5 = 39
    // high.
    EXPECT_EQ (quorvelDrawPillBody (g, { 0.0f, 0.0f, 125.0f, 44.0f }, amber, false, false),
               juce::Rectangle<float> (2.5f, 2.5f, 120.0f, 39.0f));
    EXPECT_EQ (quorvelDrawPillBody (g, { 0.0f, 0.0f, 125.0f, 44.0f }, amber, true, true),
               juce::Rectangle<float> (2.5f, 3.5f, 120.0f, 39.0f));
    // 4 - 5 and 3 - 5 would be negative, so both sizes stop at 0, while the corner still takes the
    // inset and the 1 px shift down: 10 + 2.5 + 1 = 13.5. The flag before the last is false here,
    // so the last one alone causes the shift.
    EXPECT_EQ (quorvelDrawPillBody (g, { 10.0f, 10.0f, 4.0f, 3.0f }, amber, false, true),
               juce::Rectangle<float> (12.5f, 13.5f, 0.0f, 0.0f));
}

TEST (ExportPill, PicturesFollowTheClockOnly)
{
    SharedLookHolder look;
    const QuorvelEditorClock::ScopedManual clock;
    QuorvelEditorClock::advance (5000.0);

    for (int kind = 0; kind <= 4; ++kind)
    {
        QuorvelExportPill first ("EXPORT AUDIO", kind, juce::Colour (0xFFEC328F), "EXPORT", "AUDIO");
        QuorvelExportPill second ("EXPORT AUDIO", kind, juce::Colour (0xFFEC328F), "EXPORT", "AUDIO");
        first.setBounds (0, 0, 106, 44);
        second.setBounds (0, 0, 106, 44);
        const auto now = render (first);
        // Two separate pills are painted at one clock reading; equal pixels show that the phase
        // comes from the shared clock and not from each pill's own start.
        EXPECT_TRUE (sameImage (now, render (second))) << "kind " << kind << ": two pills animate in step";

        QuorvelEditorClock::advance (130.0);
        EXPECT_FALSE (sameImage (now, render (first))) << "kind " << kind << " moves with the clock";
    }

    // Any kind outside 0..4 draws the drag arrow.
    QuorvelExportPill seven ("X", 7, juce::Colour (0xFF3CF44A), "DRAG TO", "EXPORT");
    QuorvelExportPill two ("X", 2, juce::Colour (0xFF3CF44A), "DRAG TO", "EXPORT");
    seven.setBounds (0, 0, 106, 44);
    two.setBounds (0, 0, 106, 44);
    EXPECT_TRUE (sameImage (render (seven), render (two)));
}

TEST (ExportPill, TheCopiedBadgeCoversThePillThenGoes)
{
    SharedLookHolder look;
    const QuorvelEditorClock::ScopedManual clock;
    QuorvelExportPill pill ("DRAG TO EXPORT", 2, juce::Colour (0xFF3CF44A), "DRAG TO", "EXPORT");
    pill.setBounds (0, 0, 106, 44);
    const auto plain = render (pill);

    pill.showFlash ("COPIED!");
    EXPECT_TRUE (pill.flashing);
    EXPECT_TRUE (pill.isTimerRunning());
    const auto flashed = render (pill);
    // The badge's alpha is 0xF0, about 94%, so a trace of the pill shows through. The expected
    // colour is blended from the plain render, which stays valid because the clock is held.
    EXPECT_TRUE (pixelNear (flashed, 4, 22, plain.getPixelAt (4, 22).overlaidWith (juce::Colour (0xF0063D12))))
        << "badge fill, 1 px inside the pill";
    EXPECT_TRUE (pixelNear (flashed, 53, 0, plain.getPixelAt (53, 0), 0)) << "the 1 px margin stays the pill's";

    // Called directly instead of waiting for the timer. It ends the flash and stops the pill's own
    // timer; the animation has a separate one, tick, and so goes on.
    pill.timerCallback();
    EXPECT_FALSE (pill.flashing);
    EXPECT_FALSE (pill.isTimerRunning());
    EXPECT_TRUE (sameImage (render (pill), plain));
    EXPECT_TRUE (pill.tick.isTimerRunning()) << "the 24 Hz repaint runs for the pill's whole life";
}

TEST (FolderButton, ShowsBrowserWhateverItsText)
{
    SharedLookHolder look;
    const QuorvelEditorClock::ScopedManual clock;
    QuorvelFolderButton addPacks ("ADD PACKS"), other ("SOMETHING");
    addPacks.setBounds (0, 0, 125, 44);
    other.setBounds (0, 0, 125, 44);
    EXPECT_TRUE (sameImage (render (addPacks), render (other)));
    // The button was never put on a window, so its timer does not wait for it to be shown.
    EXPECT_TRUE (addPacks.isTimerRunning());
}

TEST (PillPictures, TheStillPartIsDrawnAgainOnlyWhenItsLookChanges)
{
    SharedLookHolder look;
    const QuorvelEditorClock::ScopedManual clock;
    QuorvelExportPill pill ("EXPORT AUDIO", QuorvelExportPill::audio, juce::Colour (0xFFEC328F), "EXPORT", "AUDIO");
    QuorvelFolderButton folder ("ADD PACKS");
    pill.setBounds (0, 0, 106, 44);
    folder.setBounds (0, 0, 125, 44);
    // Adds both widgets' counters, so a step that redraws each of them once adds 2: from 2 after
    // the first paints to 4 and then 6.
    const auto draws = [&] { return pill.stillDraws() + folder.stillDraws(); };

    render (pill);
    render (folder);
    EXPECT_EQ (draws(), 2);
    QuorvelEditorClock::advance (130.0);
    render (pill);
    render (folder);
    EXPECT_EQ (draws(), 2) << "the clock moves only the pictures drawn over the still part";

    pill.setState (juce::Button::buttonOver);
    folder.setState (juce::Button::buttonDown);
    render (pill);
    render (folder);
    EXPECT_EQ (draws(), 4) << "hover and press redraw it";
    // A plain assignment with no repaint call, so the next paint itself must find that the kept
    // picture no longer matches the caption.
    pill.line2 = "MIDI";
    folder.setBounds (0, 0, 140, 44);
    render (pill);
    render (folder);
    EXPECT_EQ (draws(), 6) << "so do a new caption and a new size";
}
