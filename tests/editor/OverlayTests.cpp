// The overlays above the child widgets: the master meter and its clip light, the
// row peak pills, what the notice and the mixer hide, the drag feedback and the
// sprites' bounds against the regions the timer repaints every tick.

#include "editor/Overlays.h"
#include "editor/art/LogoSprites.h"
#include "support/EditorRig.h"
#include "support/TestWindow.h"

using namespace lumbrant::test;

namespace
{
// Most tests bring the editor to a fixed size, write levels into the processor or drag fields into
// the editor, advance the timer by hand and then look at single pixels. This helper takes a
// picture of the whole editor, children included. Its counterpart below runs the overlay pass
// alone on a transparent image, where a pixel with some alpha proves that an overlay drew there.
// The sprite and pulse tests need no editor and check the calculations directly.
juce::Image shot (QuorvelAudioProcessorEditor& e)
{
    return lumbrant::snapshot::snapshot (e);
}

/** paintOverChildren alone, over a transparent image. */
juce::Image overlaysOnly (QuorvelAudioProcessorEditor& e)
{
    // The last argument clears the image. Without it leftover memory could look like drawn pixels
    // to anyPixel.
    juce::Image image (juce::Image::ARGB, e.getWidth(), e.getHeight(), true);
    juce::Graphics g (image);
    e.paintOverChildren (g);
    return image;
}

// Cuts the area to the image first, so an area that reaches over the edge is allowed and an empty
// one gives false. A pixel counts as soon as its alpha is not zero, however faint it is.
bool anyPixel (const juce::Image& image, juce::Rectangle<int> area)
{
    area = area.getIntersection (image.getBounds());
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (image.getPixelAt (x, y).getAlpha() != 0)
                return true;
    return false;
}

// The pixel positions in the tests are measured at 1752x898, so this must come before a picture is
// taken. The tick lets the editor take in the new size.
void atDesignSize (EditorRig& rig)
{
    lumbrant::snapshot::resizeAsHost (rig.editor(), 1752, 898);
    rig.tick();
}

const juce::Colour clipRed (0xffee4a22);
} // namespace

TEST (Overlays, MasterMeterSegmentsAndTheClipLight)
{
    EditorRig rig;
    auto& e = rig.editor();
    atDesignSize (rig);
    rig.processor.masterRmsLeft = 0.1f;
    rig.processor.masterRmsRight = 0.1f;
    // The level 0.1 is -20 dB. Several ticks are given so that the displayed level has time to
    // settle before single segments are checked.
    rig.tick (20);
    auto image = shot (e);
    const juce::Colour yellow (0xffffc44a);
    // Segment 17 lit and 18 dark fix the end of the arc from both sides. The bar is checked in the
    // same way with segments 10 and 11.
    EXPECT_TRUE (pixelNear (image, 1645, 386, yellow, 4)) << "arc segment 17 is lit at half scale";
    EXPECT_FALSE (pixelNear (image, 1652, 386, yellow, 40)) << "segment 18 is not";
    EXPECT_TRUE (pixelNear (image, 1717, 429, yellow, 4)) << "bar segment 10";
    EXPECT_TRUE (pixelNear (image, 1717, 426, juce::Colour (40, 31, 15), 3)) << "bar segment 11, unlit";
    EXPECT_EQ (image.getPixelAt (1723, 420).getARGB(), juce::Colour (11, 9, 7).getARGB()) << "between the bars";
    EXPECT_EQ (QuorvelOverlays::peakText (e.masterPeakDb), "-inf");

    rig.processor.masterPeakLeft = 1.2f;
    for (int tick = 1; tick <= 46; ++tick)
    {
        rig.tick();
        // Pictures are taken just at the edges of the hold time: the first tick, the last lit one
        // and the first dark one. At 30 ticks a second, 45 ticks are 1.5 s.
        if (tick != 1 && tick != 45 && tick != 46)
            continue;
        image = shot (e);
        const bool lit = tick <= 45;
        // The clip light and the tops of both bars must change together, although only the left
        // channel went over.
        for (auto [x, y] : { std::pair { 1686, 468 }, std::pair { 1717, 397 }, std::pair { 1730, 397 } })
            EXPECT_EQ (pixelNear (image, x, y, clipRed, 6), lit) << "tick " << tick << " at " << x << "," << y;
    }
    // 20 * log10 (1.2) is 1.58, shown as 1.6. The number is still there after the light has gone
    // out.
    EXPECT_EQ (QuorvelOverlays::peakText (e.masterPeakDb), "1.6");
}

TEST (Overlays, PeakPillsShowEachRowsHeldPeak)
{
    EditorRig rig;
    auto& e = rig.editor();
    atDesignSize (rig);
    auto image = shot (e);
    // Rows are 56 pixels apart, so the pills are sampled from y 186 down to 186 + 448 = 634.
    for (int r = 0; r < 9; ++r)
        EXPECT_EQ (image.getPixelAt (300, 186 + 56 * r).getARGB(), juce::Colour (18, 13, 28).getARGB()) << r;

    // Peaks are stored by lane and pills are drawn by row, so the index goes through the row
    // order.
    for (int r = 0; r < 9; ++r)
        rig.processor.lanePeaks[(size_t) e.uiToEngineLane (r)] = 2.0f;
    rig.tick();
    image = shot (e);
    for (int r = 0; r < 9; ++r)
        EXPECT_TRUE (pixelNear (image, 300, 186 + 56 * r, juce::Colour (QuorvelAudioProcessorEditor::laneRgb[(size_t) r]), 0))
            << "a clipped lane's pill takes its row colour, row " << r;

    using namespace QuorvelOverlays;
    // This value is exactly -99 dB, and it already reads as silence. NaN and 0 have to give the
    // same text instead of a broken number.
    EXPECT_EQ (peakText (peakDb (std::pow (10.0f, -99.0f / 20.0f))), "-inf");
    EXPECT_EQ (peakText (peakDb (std::numeric_limits<float>::quiet_NaN())), "-inf");
    EXPECT_EQ (peakText (peakDb (0.0f)), "-inf");
    EXPECT_EQ (peakText (peakDb (0.5f)), "-6.0");
    // 20 * log10 (1.05) is 0.42, so a peak above full scale is shown without a plus sign.
    EXPECT_EQ (peakText (peakDb (1.05f)), "0.4");
}

TEST (Overlays, TheNoticeHidesAllAndTheMixerLeavesLogoSpritesAndMeter)
{
    EditorRig rig;
    auto& e = rig.editor();
    atDesignSize (rig);
    // The drag is staged by setting the editor's fields, so the overlay pass can be checked
    // without mouse events.
    e.rowDragSource = 2;
    e.rowDragTarget = 5;
    e.rowDragPosition = { 600, 300 };

    auto image = overlaysOnly (e);
    EXPECT_TRUE (anyPixel (image, { 300, 186, 1, 1 })) << "pill";
    EXPECT_TRUE (anyPixel (image, { 600, 280, 1, 1 })) << "the moved row's highlight";

    // The staged drag is still active here. That makes the missing feedback below the mixer's
    // doing and not the end of the drag.
    e.mixer->setVisible (true);
    image = overlaysOnly (e);
    EXPECT_FALSE (anyPixel (image, { 290, 176, 70, 510 })) << "no pills under the mixer";
    EXPECT_FALSE (anyPixel (image, { 400, 150, 900, 500 })) << "no drag feedback under the mixer";
    EXPECT_TRUE (anyPixel (image, { 0, 0, 262, 144 })) << "logo";
    EXPECT_TRUE (anyPixel (image, { 1708, 390, 32, 102 })) << "meter";
    EXPECT_TRUE (anyPixel (image, { 1720, 860, 30, 30 })) << "sprites";
    e.mixer->setVisible (false);

    // The corner's ornaments show while no effect panel is open, never over an open one.
    const juce::Rectangle<int> panel (1530, 508, 214, 372);
    // Trimming 240 pixels from the top leaves y 748 to 880, the part of the corner where the
    // ornaments are. The check with the panel open covers the whole area.
    EXPECT_TRUE (anyPixel (overlaysOnly (e), panel.withTrimmedTop (240))) << "ornaments in the empty corner";
    e.fxPanel.setVisible (true);
    EXPECT_FALSE (anyPixel (overlaysOnly (e), panel)) << "nothing over the open effect panel";
    e.fxPanel.setVisible (false);

    // Shown last because it hides every overlay and would make the earlier checks meaningless.
    e.getNotice().show (LumbrantNotice::information, "Title", "Body");
    image = overlaysOnly (e);
    EXPECT_FALSE (anyPixel (image, image.getBounds())) << "nothing at all over the notice";
}

TEST (Overlays, DragFeedbackBarsAndLabels)
{
    EditorRig rig;
    auto& e = rig.editor();
    atDesignSize (rig);
    const juce::Colour green (0xff59f0a0), orange (0xffffa028);
    struct Case
    {
        bool rowMove;
        int source, target;
        bool mix;
        int barY; // -1: no bar
        const char* label;
    };
    // A moved row lands beyond the target in the direction of travel. Going down to row 5 puts the
    // bar at that row's lower edge, 146 + 280 + 55 - 1 = 480; going up to row 2 puts it at the
    // upper edge, 146 + 112 - 2 = 256. Labels count from one, so row 5 reads ROW 6. A target equal
    // to the source counts as no target.
    const Case cases[] = {
        { true, 2, 5, false, 146 + 56 * 5 + 55 - 1, "MOVE TO ROW 6" },
        { true, 5, 2, false, 146 + 56 * 2 - 1 - 1, "MOVE TO ROW 3" },
        { true, 4, 4, false, -1, "DROP ON A ROW" },
        { true, 4, -1, false, -1, "DROP ON A ROW" },
        { false, 1, 6, true, 146 + 56 * 6, "MIX HERE" },
        { false, 1, 6, false, 146 + 56 * 6, "COPY HERE" },
        { false, 1, -1, false, -1, "DROP ON A CHANNEL" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        // The same editor serves all cases, so the kind of drag that is not under test is set back
        // to -1 each time. Otherwise both kinds would be active at once.
        e.rowDragSource = c.rowMove ? c.source : -1;
        e.rowDragTarget = c.rowMove ? c.target : -1;
        e.rowDragPosition = { 900, 120 };
        e.channelDragRow = c.rowMove ? -1 : c.source;
        e.channelDragTarget = c.rowMove ? -1 : c.target;
        e.channelDragMix = c.mix;
        e.channelDragPointer = { 900, 120 };
        const auto image = overlaysOnly (e);
        const auto colour = c.rowMove ? green : orange;
        if (c.barY >= 0)
            EXPECT_TRUE (pixelNear (image, 700, c.barY, colour, 10));
        // Without a target, both edges of the rows are checked for a bar. The source row is left
        // out.
        for (int r = 0; r < 9; ++r)
            for (int y : { 146 + 56 * r - 1, 146 + 56 * r + 54 })
                if (c.barY < 0 && r != c.source)
                    EXPECT_FALSE (pixelNear (image, 700, y, colour, 40)) << "no bar at " << y;
        EXPECT_EQ (c.rowMove ? QuorvelOverlays::rowMoveLabel (c.source, c.target)
                             : QuorvelOverlays::channelDragLabel (c.target, c.mix),
                   juce::String (c.label));
        // The box starts to the right of and below the pointer: from 900, 120 to the sampled area
        // at 912, 126.
        EXPECT_TRUE (anyPixel (image, { 912, 126, 100, 18 })) << "the label box at the pointer";
    }
}

TEST (Overlays, SpritesStayInsideRegionsRepaintedEveryTick)
{
    // The areas are given at the size 1752x898. The canvas converts them to the tested window size
    // before they are compared with a sprite.
    const juce::Rectangle<float> everyTick[] = { { 0, 0, 266, 148 }, { 1520, 500, 232, 398 }, { 1534, 146, 216, 206 },
                                                 { 8, 686, 208, 150 }, { 1534, 356, 216, 150 } };
    for (auto [w, h] : { std::pair { 1752, 898 }, std::pair { 1536, 787 } })
    {
        const EditorCanvas canvas (w, h);
        const auto origin = canvas.integerOrigin().toFloat();
        int checked = 0;
        for (int row = 0; row < QuorvelLogoSprites::count; ++row)
        {
            const auto& e = QuorvelLogoSprites::kLogoSprites[(size_t) row];
            const auto image = QuorvelLogoSprites::draw (row);
            if (e.kind < 2)
            {
                EXPECT_FALSE (image.isValid()) << "letters stay empty";
                continue;
            }
            ASSERT_TRUE (image.isValid());
            EXPECT_EQ (image.getWidth(), e.w);
            EXPECT_EQ (image.getHeight(), e.h);
            // These sprites lie behind the logo, so they are left out of the check and of the
            // count at the end.
            if (e.x <= 261 && e.y < 144)
                continue; // hidden behind the logo
            // The drawn part of the image: its non-transparent pixels.
            juce::Rectangle<int> opaque;
            // Grows a box around the visible pixels. The empty margin of an image may leave a
            // region without harm, so the full image size would be too strict.
            for (int y = 0; y < image.getHeight(); ++y)
                for (int x = 0; x < image.getWidth(); ++x)
                    if (image.getPixelAt (x, y).getAlpha() != 0)
                        opaque = opaque.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1)
                                                  : opaque.getUnion ({ x, y, 1, 1 });
            ASSERT_FALSE (opaque.isEmpty());
            // Covers 40 s in steps of 0.02 s, about 2000 positions for each sprite.
            for (double t = 0.0; t < 40.0; t += 0.02)
            {
                const auto m = QuorvelLogoSprites::motion (e, t, -1.0, canvas.scale);
                // The order matters: the motion is applied to the sprite's own pixels, then the
                // canvas origin is added. The extra pixel on each side allows for smoothed edges.
                const auto drawn = opaque.toFloat().transformedBy (m.transform).translated (origin.x, origin.y).expanded (1.0f);
                bool inside = false;
                // A sprite has to fit into one region as a whole. Being covered by two regions
                // together doesn't count, even where they overlap.
                for (const auto& region : everyTick)
                    inside = inside || canvas.contain (region).toFloat().contains (drawn);
                if (! inside)
                {
                    ADD_FAILURE() << "sprite row " << row << " leaves every region at t " << t << " (" << w << "x" << h
                                  << "): " << drawn.toString();
                    // One report for each sprite is enough; going on would repeat it for many of
                    // the following positions.
                    break;
                }
            }
            ++checked;
        }
        // Guards against a loop that passes because it skipped too much: the sprites that were
        // really checked must add up to 33 at both sizes.
        EXPECT_EQ (checked, 33);
    }
}

TEST (Overlays, StillPicturesAreDrawnAgainOnlyWhenWhatTheyShowChanges)
{
    EditorRig rig;
    auto& e = rig.editor();
    atDesignSize (rig);
    auto& pictures = e.overlayPictures;
    // The logo keeps one picture for each pulse step, so its redraws are added up over all of
    // them.
    const auto logoDraws = [&pictures]
    {
        int n = 0;
        for (const auto& frame : pictures.logo)
            n += frame.draws();
        return n;
    };
    overlaysOnly (e);
    // The counts are taken after a first pass has filled the pictures. The later checks compare
    // against them, so the number of earlier draws doesn't matter.
    const int pill0 = pictures.pills[0].draws(), pill1 = pictures.pills[1].draws();
    const int meter = pictures.meter.draws(), logo = logoDraws();
    EXPECT_GE (pill0, 1);
    EXPECT_GE (meter, 1);
    EXPECT_GE (logo, 1);

    overlaysOnly (e);
    EXPECT_EQ (pictures.pills[0].draws(), pill0) << "nothing changed";
    EXPECT_EQ (pictures.meter.draws(), meter);
    EXPECT_EQ (logoDraws(), logo);

    // No tick follows, so the overlay pass itself has to notice the new peak.
    rig.processor.lanePeaks[(size_t) e.uiToEngineLane (0)] = 0.5f;
    overlaysOnly (e);
    EXPECT_EQ (pictures.pills[0].draws(), pill0 + 1) << "a new held peak";
    EXPECT_EQ (pictures.pills[1].draws(), pill1) << "another row's pill";

    rig.processor.masterRmsLeft = 0.1f;
    rig.processor.masterRmsRight = 0.1f;
    rig.tick (20);
    overlaysOnly (e);
    EXPECT_GT (pictures.meter.draws(), meter) << "the meter rose";

    // Playing: the logo's pulse step at the beat; the same beat again draws nothing.
    rig.processor.beatPhase = 0.25f;
    overlaysOnly (e);
    const int playing = logoDraws();
    // Exactly one more draw: the step for this beat position had no picture yet, and the stopped
    // one stays as it is.
    EXPECT_EQ (playing, logo + 1);
    overlaysOnly (e);
    EXPECT_EQ (logoDraws(), playing);
    rig.processor.beatPhase = -1.0f;
    overlaysOnly (e);
    EXPECT_EQ (logoDraws(), playing) << "the stopped logo's picture is kept";

    // The pictures are made for one size. A resize has to renew even the pill whose value didn't
    // change.
    lumbrant::snapshot::resizeAsHost (e, 1536, 787);
    rig.tick();
    overlaysOnly (e);
    EXPECT_GT (pictures.pills[1].draws(), pill1) << "a new size";
}

TEST (Overlays, TheLogoPulsesInStepsOfAQuarterPixelAtMost)
{
    using namespace QuorvelOverlays;
    for (const float s : { 0.3f, 0.8764f, 1.0f, 2.19f, 2.92f })
    {
        const int steps = logoPulseSteps (s);
        // At scale 1 the pulse moves the edge by 0.012 * 131 = 1.572 pixels. Eight steps have
        // seven gaps of 0.225, which is fine enough, while seven steps would give 0.262.
        EXPECT_LE (0.012f * 131.0f * s / (float) (steps - 1), 0.25f) << s;
        EXPECT_EQ (logoPulseStep (1.0f, steps), steps - 1) << "stopped: the full pulse";
        EXPECT_EQ (logoPulseStep (0.0f, steps), 0);
    }
    struct Case
    {
        float pulse;
        int step;
    };
    // With eight steps the pulse is multiplied by 7 and rounded: 0.5 gives 3.5 and step 4, 0.07
    // gives 0.49 and step 0, 0.08 gives 0.56 and step 1. Values outside 0 to 1 are held at the
    // ends, and NaN gives the full pulse, so the result stays a valid index.
    const Case cases[] = { { 0.5f, 4 }, { 0.07f, 0 }, { 0.08f, 1 }, { 2.0f, 7 }, { -1.0f, 0 },
                           { std::numeric_limits<float>::quiet_NaN(), 7 } };
    ASSERT_EQ (logoPulseSteps (1.0f), 8);
    for (const auto& c : cases)
        EXPECT_EQ (logoPulseStep (c.pulse, 8), c.step) << c.pulse;
}
