// The mascot figures: the artwork composed from the plates and resting sprites,
// nothing drawn at rest, a redraw at rest that changes no pixel (scaled: within 8 levels), the blink, the
// burst after GENERATE ALL, and every moving part inside its clip through a kick.

#include "editor/art/Artwork.h"
#include "editor/art/MascotArt.h"
#include "support/EditorRig.h"
#include "support/TestWindow.h"

using namespace lumbrant::test;
using namespace QuorvelMascotArt;

namespace
{
/** `paint` alone: the artwork, the mascots and what lies under the children. */
juce::Image painted (QuorvelAudioProcessorEditor& e)
{
    // The image starts fully transparent and only the editor's own paint runs, so a pixel it
    // leaves alone keeps alpha 0 and two paintings can be compared bit for bit, alpha included.
    juce::Image image (juce::Image::ARGB, e.getWidth(), e.getHeight(), true);
    juce::Graphics g (image);
    e.paint (g);
    return image;
}

// getClippedImage shares its pixels with the source, so createCopy makes the result independent of
// it. The copy starts at 0, 0, which means that a position found in a crop needs the area's origin
// added to become a window position.
juce::Image crop (const juce::Image& image, juce::Rectangle<int> area)
{
    return image.getClippedImage (area).createCopy();
}

// The sum over the three colour channels, from 0 to 765, with alpha left out. It ranks which of
// two pixels lies nearer to a colour. For a limit on a single channel use largestChannelGap.
int channelDistance (juce::Colour a, juce::Colour b)
{
    return std::abs (a.getRed() - b.getRed()) + std::abs (a.getGreen() - b.getGreen())
         + std::abs (a.getBlue() - b.getBlue());
}

/** The largest difference of one colour channel between two pixels. */
int largestChannelGap (juce::Colour a, juce::Colour b)
{
    return std::max ({ std::abs (a.getRed() - b.getRed()), std::abs (a.getGreen() - b.getGreen()),
                       std::abs (a.getBlue() - b.getBlue()) });
}

// Restarts the wait for the next blink and makes it far longer than a test runs. A blink already
// under way is not stopped, because blinkClock is left as it is: tests that need a certain lid
// position set that clock themselves.
void holdBlinksOff (QuorvelMascotFx& m)
{
    m.blinkTimer = 0.0f;
    m.blinkInterval = 1.0e9f;
}

/** "" when the images are equal, else where and how they first differ. */
std::string difference (const juce::Image& a, const juce::Image& b)
{
    if (a.getBounds() != b.getBounds())
        return "sizes differ";
    // The counter goes up only where two pixels differ, since && skips it otherwise. The text is
    // therefore written once, at the first difference in row order, while the count goes on to
    // cover the whole image.
    int count = 0;
    std::string first;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt (x, y).getARGB() != b.getPixelAt (x, y).getARGB() && count++ == 0)
                first = std::to_string (x) + "," + std::to_string (y) + ": " + a.getPixelAt (x, y).toDisplayString (true).toStdString()
                      + " vs " + b.getPixelAt (x, y).toDisplayString (true).toStdString();
    return count == 0 ? std::string() : std::to_string (count) + " pixels differ, first at " + first;
}

/** The largest difference of one colour channel between two images of one
    size, and where it lies. */
struct LevelDifference
{
    // Both fields keep their defaults when the images are equal, so a position of 0, 0 means
    // something only when most is above 0.
    int most = 0;
    juce::Point<int> at;
};

// The caller must pass images of one size, as the loops run over the bounds of the first alone.
// Among equal gaps the first in row order is kept, because a later one must be strictly larger to
// replace it.
LevelDifference largestDifference (const juce::Image& a, const juce::Image& b)
{
    LevelDifference d;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
        {
            const int most = largestChannelGap (a.getPixelAt (x, y), b.getPixelAt (x, y));
            if (most > d.most)
                d = { most, { x, y } };
        }
    return d;
}

/** A rectangle in design pixels on a window of the canvas's size. */
juce::Rectangle<float> onWindow (juce::Rectangle<float> design, const EditorCanvas& canvas)
{
    // Scaling comes before the shift: the origin is already in window pixels and must not be
    // scaled with the rectangle.
    const auto origin = canvas.integerOrigin();
    return (design * canvas.scale).translated ((float) origin.x, (float) origin.y);
}

// A pixel counts as soon as its alpha is not 0, so faint antialiased edges widen the result. A
// fully transparent image gives an empty rectangle, which the rest test reads as nothing drawn.
juce::Rectangle<int> opaqueBounds (const juce::Image& image)
{
    juce::Rectangle<int> r;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y).getAlpha() != 0)
                r = r.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1) : r.getUnion ({ x, y, 1, 1 });
    return r;
}
} // namespace

TEST (MascotFigures, EachFigureIsItsPlateWithItsRestingSpritesOverIt)
{
    // drawBackground fills this array as a side result of drawing the artwork, so the sprites
    // compared here belong to the very background they are compared with.
    std::array<juce::Image, 7> sprites;
    const auto background = QuorvelArtwork::drawBackground (&sprites);
    for (const auto& clip : { upperClip, lowerClip })
    {
        const int plate = clip == upperClip ? genPlate : trPlate;
        // Sprites have their own coordinates starting at 0, 0, so a plate must match its clip in
        // size but not in position.
        ASSERT_EQ (sprites[(size_t) plate].getBounds(), clip.withZeroOrigin());
        for (int y = 0; y < clip.getHeight(); ++y)
            for (int x = 0; x < clip.getWidth(); ++x)
                ASSERT_EQ (sprites[(size_t) plate].getPixelAt (x, y).getAlpha(), 255) << "the plate is opaque";

        // Starting from transparent makes a gap in the plates or sprites show up as a difference
        // from the background. Only the two clips are compared, as composeAtRest draws no more
        // than the figures.
        juce::Image composed (juce::Image::ARGB, background.getWidth(), background.getHeight(), true);
        {
            // The context has its own scope so that it is gone, and its drawing finished, before
            // the pixels are read.
            juce::Graphics g (composed);
            composeAtRest (g, sprites);
        }
        EXPECT_TRUE (sameImage (crop (composed, clip), crop (background, clip)));
    }
}

TEST (MascotFigures, AtRestNothingIsDrawnAndARedrawWithoutLidsChangesNothing)
{
    // At the design size the redraw is exact; scaled (letterboxed too), the
    // figures must not shift when they start or stop moving.
    struct Case
    {
        // The tolerance is in levels of one colour channel, out of 255, and applies inside the
        // figures only. Pixels beyond them must match exactly at any of the sizes.
        int width, height, tolerance;
    };
    EditorRig rig;
    auto& e = rig.editor();
    // 1300 x 760 is the letterboxed case: the width allows a scale of 1300 / 1752 = 0.742 and the
    // height 760 / 898 = 0.846, so fitting by the width leaves about 94 rows over. The other sizes
    // keep the design's proportions to within a pixel.
    for (const auto c : { Case { 1752, 898, 0 }, Case { 1536, 787, 8 }, Case { 2560, 1312, 8 }, Case { 1300, 760, 8 } })
    {
        SCOPED_TRACE (std::to_string (c.width) + "x" + std::to_string (c.height));
        lumbrant::snapshot::resizeAsHost (e, c.width, c.height);
        rig.tick();
        auto& m = e.generatorMascot;
        holdBlinksOff (m);
        // The clock counts seconds from the start of a blink. These tests use 0.072 for shut lids,
        // 0.25 for lids open again with the blink not yet over, and large values such as 99 for no
        // blink at all.
        m.blinkClock = 99.0f;
        ASSERT_TRUE (m.atRest());

        juce::Image alone (juce::Image::ARGB, c.width, c.height, true);
        {
            juce::Graphics g (alone);
            e.paintMascots (g);
        }
        EXPECT_TRUE (opaqueBounds (alone).isEmpty()) << "nothing at rest";

        const auto rest = painted (e);
        // Only at the design size are the clips, given in design pixels, also window pixels, so
        // only there can they crop the painting and the cached artwork directly.
        if (c.width == 1752)
            for (const auto& clip : { upperClip, lowerClip })
                EXPECT_EQ (difference (crop (rest, clip), crop (e.artworkCache, clip)), "");

        // No tick runs between the two paintings, so this clock is the only thing that differs
        // between them.
        m.blinkClock = 0.25f; // redrawn, the lids already open
        ASSERT_FALSE (m.atRest());
        const auto redrawn = painted (e);
        if (c.tolerance == 0)
        {
            EXPECT_EQ (difference (redrawn, rest), "");
            continue;
        }
        const EditorCanvas canvas (c.width, c.height);
        for (const auto& clip : { upperClip, lowerClip })
        {
            // Scaled edges fall between pixels, and the container rounds outwards: an edge pair of
            // 10.3 and 20.2 becomes 10 and 21. Pixels the figure covers only in part are thus
            // compared too.
            const auto area = onWindow (clip.toFloat(), canvas).getSmallestIntegerContainer();
            const auto d = largestDifference (crop (redrawn, area), crop (rest, area));
            EXPECT_LE (d.most, c.tolerance) << "inside the figure at " << (d.at + area.getPosition()).toString();
        }
        int changedBeyond = 0; // beyond the figures nothing changes at all
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x)
            {
                // A pixel belongs to a figure when its centre does. A border pixel whose centre
                // lies outside falls within the rounded area above as well, but here it is held to
                // the exact comparison.
                const juce::Point<float> p ((float) x + 0.5f, (float) y + 0.5f);
                if (! onWindow (upperClip.toFloat(), canvas).contains (p)
                    && ! onWindow (lowerClip.toFloat(), canvas).contains (p))
                    changedBeyond += redrawn.getPixelAt (x, y) != rest.getPixelAt (x, y) ? 1 : 0;
            }
        EXPECT_EQ (changedBeyond, 0);
    }
}

TEST (MascotFigures, TheLidsCloseOverTheEyesAndNothingElse)
{
    EditorRig rig;
    auto& e = rig.editor();
    for (auto [w, h] : { std::pair { 1752, 898 }, std::pair { 1536, 787 } })
    {
        SCOPED_TRACE (w);
        lumbrant::snapshot::resizeAsHost (e, w, h);
        rig.tick();
        auto& m = e.generatorMascot;
        holdBlinksOff (m);
        m.blinkClock = 99.0f;
        const auto rest = painted (e);
        m.blinkClock = 0.072f;
        const auto closed = painted (e);

        const EditorCanvas canvas (w, h);
        // These points on the lids are design pixels, so they can be read from the window only at
        // the design size. The exact colour shows that the lids are fully shut and not blended
        // with the eye below.
        if (w == 1752)
            for (auto [x, y] : { std::pair { 1639, 277 }, std::pair { 1659, 275 }, std::pair { 91, 770 },
                                 std::pair { 113, 769 } })
                EXPECT_EQ (closed.getPixelAt (x, y).getARGB(), juce::Colour (251, 228, 180).getARGB()) << x << "," << y;

        // The margin is added after scaling, so it is 2 window pixels at both sizes and leaves
        // room for the soft edge of a lid.
        std::vector<juce::Rectangle<float>> eyes;
        for (const auto& r : upperEyes())
            eyes.push_back (onWindow (r, canvas).expanded (2.0f));
        for (const auto& r : lowerEyes())
            eyes.push_back (onWindow (r, canvas).expanded (2.0f));
        // Away from the eyes the scaled figures may differ slightly because they are redrawn
        // during a blink, while the artwork alone shows at rest. At the design size that redraw is
        // exact, so no difference is allowed.
        const int tolerance = w == 1752 ? 0 : 8;
        int changedNearEyes = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
            {
                const auto a = rest.getPixelAt (x, y), b = closed.getPixelAt (x, y);
                if (a.getARGB() == b.getARGB())
                    continue;
                // The pixel is tested as a 1 x 1 square, so one that an eye's rectangle covers
                // only in part still counts as near it.
                bool nearEye = false;
                for (const auto& eye : eyes)
                    nearEye = nearEye || eye.intersects (juce::Rectangle<float> ((float) x, (float) y, 1.0f, 1.0f));
                if (nearEye)
                    ++changedNearEyes;
                else
                    ASSERT_LE (largestChannelGap (a, b), tolerance) << "changed far from the eyes at " << x << "," << y;
            }
        // Without this a blink that draws nothing would pass at 1536 x 787, where the lid colours
        // are not read.
        EXPECT_GT (changedNearEyes, 100);
    }
}

TEST (MascotFigures, GenerateAllFlashesTheBurstAndTheRestFrameReturns)
{
    EditorRig rig;
    auto& e = rig.editor();
    TestWindow driver (e, 1752, 898);
    ASSERT_TRUE (driver.isReady());
    rig.tick();
    auto& m = e.generatorMascot;
    holdBlinksOff (m);
    const auto rest = painted (e);

    driver.click (e.generateAllButton.getBounds().getCentre().toFloat());
    ASSERT_LT (m.sinceTrigger, 0.01f) << "the click kicked the mascot";
    // The burst belongs to the hit, which follows the click with a delay, so the editor has to
    // tick on before there is anything to see.
    rig.tick (9);
    ASSERT_LT (m.sinceHit, 0.5f);
    const auto burst = painted (e);

    // The strokes' radius for the time that has passed: u runs from 0 to 1 in half a second while
    // f runs back to 0. At 0.1 s after the hit u is 0.2, r0 is 12 and the middle of a stroke lies
    // at 12 + 0.5 x 7.6 = 15.8 px.
    const float u = 2.0f * m.sinceHit, f = 1.0f - u;
    const float r0 = 6.0f + 30.0f * u, mid = r0 + 0.5f * (2.0f + 7.0f * f);
    ASSERT_GE (mid, 8.0f);
    // In terms of u the middle lies at 10.5 + 26.5 u, so this limit needs a hit less than about
    // 0.37 s old. Changing the number of ticks above can break it.
    ASSERT_LE (mid, 30.0f);
    struct Centre
    {
        // a0 is the angle of the first stroke in radians. The others follow 0.55 apart, and as y
        // grows downwards, the fourth at 3.6 + 1.65 = 5.25 points up and to the right.
        float x, y, a0;
    };
    int nearer = 0, strokes = 0;
    for (const auto c : { Centre { 1604, 314, 3.6f }, Centre { 147, 836, 3.4f } })
        for (int i = 0; i < 7; ++i)
        {
            const float a = c.a0 + 0.55f * (float) i;
            const int x = juce::roundToInt (c.x + std::cos (a) * mid), y = juce::roundToInt (c.y + std::sin (a) * mid);
            const juce::Colour stroke (i % 2 == 0 ? 0xffff9628 : 0xffffe25a);
            ++strokes;
            // The pixel has to move towards the stroke's colour, not reach it, which leaves room
            // for blending with the artwork. A pixel that was already equally near fails, as the
            // comparison is strict.
            const bool closer = channelDistance (burst.getPixelAt (x, y), stroke) < channelDistance (rest.getPixelAt (x, y), stroke);
            nearer += closer ? 1 : 0;
            EXPECT_TRUE (closer) << "stroke " << i << " at " << x << "," << y << ": "
                                 << burst.getPixelAt (x, y).toDisplayString (true) << " was "
                                 << rest.getPixelAt (x, y).toDisplayString (true);
        }
    EXPECT_EQ (nearer, strokes);

    rig.tick (60);
    EXPECT_TRUE (m.atRest());
    const auto after = painted (e);
    // Only the figures must return to their old pixels. Other areas may look different after the
    // click and are not compared.
    for (const auto& clip : { upperClip, lowerClip })
        EXPECT_EQ (difference (crop (after, clip), crop (rest, clip)), "");
}

TEST (MascotFigures, EveryPartStaysInsideItsClipThroughAFullKick)
{
    std::array<juce::Image, 7> sprites;
    QuorvelArtwork::drawBackground (&sprites);
    // This mascot is driven directly, without an editor, so the step length and the kick are under
    // the test's control.
    QuorvelMascotFx m;
    holdBlinksOff (m);
    m.kick (1.0f);
    float hammerLow = 0.0f, hammerHigh = 0.0f;
    // 90 ticks of 1/30 s are 3 s, which takes in the swing back, the hit and the settling.
    for (int tick = 0; tick < 90; ++tick)
    {
        m.update (1.0f / 30.0f);
        hammerLow = std::min (hammerLow, m.hammerPose.position);
        hammerHigh = std::max (hammerHigh, m.hammerPose.position);
        const auto pose = poses (m);
        for (int sprite : { (int) genHead, (int) genHand, (int) genCap, (int) trHammer, (int) trHead })
        {
            // The redraw leaves a 2 px ring of each figure to the artwork.
            const auto clip = (sprite <= genCap ? upperClip : lowerClip).toFloat().reduced (2.0f);
            const auto at = restingPosition (sprite).toFloat();
            // The order matters: the opaque part is first moved to its resting place, since the
            // pose acts on design coordinates, and then transformed. The transform yields the box
            // around the moved corners, so a turned sprite is judged by more than its own pixels.
            // The extra pixel is for soft edges.
            const auto drawn = opaqueBounds (sprites[(size_t) sprite])
                                   .toFloat()
                                   .translated (at.x, at.y)
                                   .transformedBy (pose[(size_t) sprite])
                                   .expanded (1.0f);
            EXPECT_TRUE (clip.contains (drawn)) << "sprite " << sprite << " at tick " << tick << ": " << drawn.toString();
        }
    }
    // Sprites that never moved would pass the clip checks, so the hammer's two extremes, which
    // both start at 0, prove that there was a swing.
    EXPECT_LT (hammerLow, -0.7f) << "the kick swung the hammer back";
    EXPECT_GT (hammerHigh, 0.2f);
}
