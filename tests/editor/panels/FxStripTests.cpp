// The effect strip in the editor at the design size: switching, opening and
// closing the effect panel, the covered rows, and the points it leaves alone.

#include "support/EditorRig.h"
#include "support/TestWindow.h"

#include <gtest/gtest.h>

using namespace lumbrant::test;

TEST (FxStrip, SwitchOpensThePanelRightPartClosesItGapsAreNotTaken)
{
    EditorRig rig;
    auto& e = rig.editor();
    lumbrant::snapshot::resizeAsHost (e, 1752, 898);
    rig.tick();
    auto& strip = e.fxStrip;
    ASSERT_EQ (strip.getBounds().getWidth(), 200);
    ASSERT_EQ (strip.getBounds().getHeight(), 230);
    // The selected row counts in screen order while effect records are stored by engine lane, so
    // the row has to be converted before any lookup.
    const int lane = e.uiToEngineLane (e.getSelectedRow());
    EXPECT_FALSE (e.processorRef.getChannelFx (lane, QuorvelFx::delay).on);
    // The mask keeps the low six bits. An effect's bit is its index, as the later comparison with
    // 1u << delay shows.
    EXPECT_EQ (strip.onBits & 0x3fu, 0u) << "the first refresh covers the rows of effects that are off";

    // Both points at y = 130 are in row 3, the delay. x = 20 hits the switch part and x = 150 the
    // part that opens and closes the panel.
    lumbrant::snapshot::clickThroughPeer (strip, { 20, 130 });
    EXPECT_TRUE (e.processorRef.getChannelFx (lane, QuorvelFx::delay).on);
    EXPECT_TRUE (e.fxPanel.isVisible());
    EXPECT_EQ (e.fxPanel.effect, QuorvelFx::delay);
    EXPECT_EQ (e.fxPanel.getBounds(), juce::Rectangle<int> (1530, 508, 214, 372));
    EXPECT_EQ (strip.selectedEffect, QuorvelFx::delay);
    EXPECT_EQ (strip.onBits & 0x3fu, 1u << QuorvelFx::delay);

    lumbrant::snapshot::clickThroughPeer (strip, { 20, 130 });
    EXPECT_FALSE (e.processorRef.getChannelFx (lane, QuorvelFx::delay).on);
    EXPECT_TRUE (e.fxPanel.isVisible()) << "switching off leaves the panel open";

    // The panel already shows this row's effect, so the click closes it. On another row the same
    // part changes the effect and keeps the panel open, as the clicks further down show.
    lumbrant::snapshot::clickThroughPeer (strip, { 150, 130 });
    EXPECT_FALSE (e.fxPanel.isVisible());
    EXPECT_EQ (strip.selectedEffect, -1);

    EXPECT_EQ (strip.rowAt (20, 36), -1) << "between rows 0 and 1";
    // A false hit test makes JUCE pass the mouse to whatever lies beneath the strip, so the gaps
    // do not swallow clicks.
    EXPECT_FALSE (strip.hitTest (20, 36));
    EXPECT_EQ (strip.rowAt (20, 225), -1);
    EXPECT_EQ (strip.rowAt (20, 130), 3);

    // The right part of another row opens the panel there; X closes it.
    lumbrant::snapshot::clickThroughPeer (strip, { 150, 50 });
    EXPECT_EQ (e.fxPanel.effect, QuorvelFx::compressor);
    lumbrant::snapshot::clickThroughPeer (strip, { 150, 20 });
    EXPECT_EQ (e.fxPanel.effect, QuorvelFx::saturator);
    EXPECT_EQ (strip.selectedEffect, QuorvelFx::saturator);
    lumbrant::snapshot::clickThroughPeer (e.fxPanel.closeButton, e.fxPanel.closeButton.getLocalBounds().getCentre());
    EXPECT_FALSE (e.fxPanel.isVisible());
    // The click went to the panel's own button, so closing it there has to clear the strip's
    // selection as well; -1 means no open effect.
    EXPECT_EQ (strip.selectedEffect, -1);
}

TEST (FxStrip, RowsOfEffectsThatAreOffAreDarkenedWithoutAPicture)
{
    SharedLookHolder look;
    QuorvelAudioProcessor p;
    QuorvelFxStrip strip (p);
    strip.channel = [] { return 0; };
    strip.setBounds (0, 0, 200, 230);
    EXPECT_TRUE (pixelNear (render (strip), 100, 20, juce::Colours::transparentBlack, 0)) << "nothing covered before a refresh";
    strip.refresh();
    // The point is in row 0, whose effect is off in a new processor. The cover is translucent,
    // with alpha 0xb0 = 176 of 255, so whatever is behind the strip still shows through.
    EXPECT_TRUE (pixelNear (render (strip), 100, 20, juce::Colour (0xb00f0917), 2));
}

TEST (FxStrip, TheOpenEffectsRowIsOutlinedInsideTheStripOnAllFourSides)
{
    SharedLookHolder look;
    QuorvelAudioProcessor p;
    QuorvelFxStrip strip (p);
    strip.setBounds (0, 0, 200, 230);
    // The row covers x 0 to 199 and y 75 to 106. The samples at x = 1 and 198 and at y = 76 and
    // 105 each lie one pixel inside an edge, so an outline centred on the edge and clipped by the
    // strip would not pass unnoticed.
    strip.selectedEffect = QuorvelFx::filter; // row 2: (0, 75, 200, 32)
    const auto image = render (strip);
    const juce::Colour outline (0xfff0e8ff);
    EXPECT_TRUE (pixelNear (image, 1, 91, outline, 3)) << "left side";
    EXPECT_TRUE (pixelNear (image, 198, 91, outline, 3)) << "right side";
    EXPECT_TRUE (pixelNear (image, 100, 76, outline, 3)) << "top";
    EXPECT_TRUE (pixelNear (image, 100, 105, outline, 3)) << "bottom";
    EXPECT_TRUE (pixelNear (image, 100, 73, juce::Colours::transparentBlack, 0)) << "nothing between the rows";
}
