// The main window's painting at the design size: the selection and link
// outlines, the header, a glowing row, and the artwork drawn in code.

#include "editor/art/Artwork.h"
#include "support/EditorRig.h"
#include "support/TestWindow.h"

using namespace lumbrant::test;

namespace
{
juce::Image shot (QuorvelAudioProcessorEditor& e)
{
    return lumbrant::snapshot::snapshot (e);
}

/** Keeps a picture for a person to look at: in LUMBRANT_LOOK_DIR when set,
    else in the test's temporary HOME. */
void writeForLooking (const juce::Image& image, const juce::String& name)
{
    const auto dir = juce::SystemStats::getEnvironmentVariable ("LUMBRANT_LOOK_DIR", {});
    const auto folder = dir.isNotEmpty() ? juce::File (dir) : freshFolder ("paint");
    lumbrant::snapshot::writePng (image, folder.getChildFile (name));
}
} // namespace

TEST (Painting, SelectionLinkAndHeaderAtTheDesignSize)
{
    EditorRig rig;
    auto& e = rig.editor();
    lumbrant::snapshot::resizeAsHost (e, 1752, 898);
    rig.tick();
    const auto plain = shot (e);
    writeForLooking (plain, "design.png");

    const auto selected = plain.getPixelAt (766, 144);
    EXPECT_GE (selected.getRed(), 235);
    EXPECT_GE (selected.getGreen(), 225);
    EXPECT_GE (selected.getBlue(), 180);

    e.linkedRows[3] = true;
    e.repaint();
    const auto linked = shot (e);
    const auto plate = plain.getPixelAt (766, 312);
    const juce::Colour expected ((juce::uint8) juce::roundToInt (0.9f * 125 + 0.1f * plate.getRed()),
                                 (juce::uint8) juce::roundToInt (0.9f * 243 + 0.1f * plate.getGreen()),
                                 (juce::uint8) juce::roundToInt (0.9f * 255 + 0.1f * plate.getBlue()));
    EXPECT_TRUE (pixelNear (linked, 766, 312, expected, 6));

    // The ACTIVE CHANNEL value is written in the row's colour, darkened.
    const auto ink = juce::Colour (QuorvelAudioProcessorEditor::laneRgb[0]).darker (0.25f);
    int inked = 0;
    for (int y = 26; y < 48; ++y)
        for (int x = 282; x < 366; ++x)
            inked += pixelNear (plain, x, y, ink, 8) ? 1 : 0;
    EXPECT_GT (inked, 20);
}

TEST (Painting, AGlowingRowRepaintsOnlyItsBand)
{
    EditorRig rig;
    auto& e = rig.editor();
    lumbrant::snapshot::resizeAsHost (e, 1752, 898);
    rig.tick();
    const auto before = shot (e);
    rig.processor.laneLevels[(size_t) e.uiToEngineLane (4)] = 1.0f;
    for (int i = 0; i < 5; ++i)
        e.timerCallback(); // the clock stands still: nothing else moves
    ASSERT_GT (e.getRowGlow (4), 0.9f);
    const auto after = shot (e);
    writeForLooking (after, "glow.png");

    const juce::Rectangle<int> band (8, 366, 1516, 62);
    int changedInside = 0, changedOutside = 0;
    for (int y = 0; y < 898; ++y)
        for (int x = 0; x < 1752; ++x)
            if (before.getPixelAt (x, y) != after.getPixelAt (x, y))
                ++(band.contains (x, y) ? changedInside : changedOutside);
    EXPECT_GT (changedInside, 1000);
    EXPECT_EQ (changedOutside, 0);
}

TEST (Painting, TheArtworkIsTheSameEveryTime)
{
    const SharedLookHolder look;
    const auto a = QuorvelArtwork::drawBackground();
    const auto b = QuorvelArtwork::drawBackground();
    EXPECT_EQ (a.getWidth(), 1752);
    EXPECT_EQ (a.getHeight(), 898);
    EXPECT_TRUE (sameImage (a, b));
    const auto logoA = QuorvelArtwork::drawLogo();
    EXPECT_EQ (logoA.getWidth(), 262);
    EXPECT_EQ (logoA.getHeight(), 144);
    EXPECT_TRUE (sameImage (logoA, QuorvelArtwork::drawLogo()));
    // The printed MASTER knob stays clear of the meter arc around it.
    EXPECT_LT (QuorvelArtwork::masterRadius, 48.0f);
    // Opaque everywhere: the window never shows through the picture.
    for (int y = 0; y < 898; y += 7)
        for (int x = 0; x < 1752; x += 7)
            ASSERT_EQ (a.getPixelAt (x, y).getAlpha(), 255) << x << "," << y;
}
