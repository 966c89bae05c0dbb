/*
 * Paints the two mascot figures with vector calls into seven separate images and turns the
 * mascot's spring positions into one transform per image. The drawing code uses design-canvas
 * coordinates throughout, and the table of areas ties it together: it gives an image its size,
 * shifts its drawing origin and says where the image goes back on the canvas. drawSprites comes
 * first, since composeAtRest and any animated drawing need its images. The transforms from poses
 * also work in canvas coordinates, so they apply after an image has been moved to its resting
 * position.
 */
#include "editor/art/MascotArt.h"

namespace QuorvelMascotArt
{
namespace
{
using juce::Colour;
using juce::Rectangle;

constexpr juce::uint32 ink = 0xFF12081C;
// The eyelids in MascotPainting.cpp use this same value, so a closed lid blends into the face;
// change both together.
constexpr juce::uint32 skin = 0xfffbe4b4;

// x, y, width and height in the order of the Sprite enum. The two plate rows must equal upperClip
// and lowerClip in the header. A part is cut off where its drawing leaves its area, outline
// included.
const std::array<juce::Rectangle<int>, spriteCount> areas { {
    { 1536, 147, 211, 204 }, // genPlate
    { 1585, 187, 130, 140 }, // genHead
    { 1540, 272, 60, 44 },   // genHand
    { 1570, 306, 64, 40 },   // genCap
    { 8, 652, 207, 234 },    // trPlate
    { 125, 700, 60, 146 },   // trHammer
    { 14, 692, 140, 134 },   // trHead
} };

/** A transparent image of the sprite's size with a context in design coordinates. */
struct Canvas
{
    explicit Canvas (int sprite)
        : image (juce::Image::ARGB, areas[(size_t) sprite].getWidth(), areas[(size_t) sprite].getHeight(), true,
                 juce::SoftwareImageType()),
          g (image)
    {
        // Moves the canvas origin so that the area's corner lands on pixel 0, 0: for genHead,
        // canvas point (1585, 187) becomes the image's first pixel.
        g.setOrigin (-areas[(size_t) sprite].getPosition());
    }
    // Declared before the context because members are built in declaration order, and the context
    // needs a finished image to draw on.
    juce::Image image;
    juce::Graphics g;
};

void panel (juce::Graphics& g, Rectangle<float> r)
{
    g.setGradientFill (juce::ColourGradient (Colour (0xff2b1844), r.getX(), r.getY(), Colour (0xff1a0e2a), r.getX(),
                                             r.getBottom(), false));
    g.fillRoundedRectangle (r, 14.0f);
    g.setColour (Colour (0xff6a44a0));
    // A 1 px line is centred on its path, so the half-pixel inset keeps its whole width inside the
    // panel's edge.
    g.drawRoundedRectangle (r.reduced (0.5f), 14.0f, 1.0f);
}

void eye (juce::Graphics& g, Rectangle<float> r, float lookX)
{
    g.setColour (juce::Colours::white);
    g.fillEllipse (r);
    g.setColour (Colour (ink));
    // The pupil goes in before the outline, so the eye's rim stays on top. A 15.5 by 25 eye gets a
    // pupil of about 8.5 by 11.3, shifted sideways by lookX and 2.5 px down.
    g.fillEllipse (r.withSizeKeepingCentre (r.getWidth() * 0.55f, r.getHeight() * 0.45f).translated (lookX, 2.5f));
    g.drawEllipse (r, 1.2f);
}

void outlinedEllipse (juce::Graphics& g, Rectangle<float> r, Colour fill, float width = 2.0f)
{
    g.setColour (fill);
    g.fillEllipse (r);
    g.setColour (Colour (ink));
    // The stroke is centred on the ellipse, so half its width falls outside r. An ear starting at
    // x 1589 with a 2 px line reaches 1588, and the sprite's area must have room for that.
    g.drawEllipse (r, width);
}

void outlinedRoundedRectangle (juce::Graphics& g, Rectangle<float> r, float corner, Colour fill, float width = 1.5f)
{
    g.setColour (fill);
    g.fillRoundedRectangle (r, corner);
    g.setColour (Colour (ink));
    g.drawRoundedRectangle (r, corner, width);
}

/** A half-dome headwear over a head, centred on its base line, and its band. */
void headwear (juce::Graphics& g, juce::Point<float> base, float radiusX, float radiusY, Colour crown,
               Rectangle<float> band, Colour bandColour)
{
    juce::Path dome;
    // JUCE measures these angles clockwise from the top, so minus to plus a quarter turn traces
    // the upper half from left to right. Closing the path then adds the straight base line.
    dome.addCentredArc (base.x, base.y, radiusX, radiusY, 0.0f, -1.5708f, 1.5708f, true);
    dome.closeSubPath();
    g.setColour (crown);
    g.fillPath (dome);
    g.setColour (Colour (ink));
    g.strokePath (dome, juce::PathStrokeType (2.0f));
    outlinedRoundedRectangle (g, band, 5.0f, bandColour);
}

void smile (juce::Graphics& g, float cx, float cy, float w, float h)
{
    juce::Path p;
    p.startNewSubPath (cx - w * 0.5f, cy);
    // The control point lies h below the corners, but a quadratic curve reaches only half way to
    // it: with h = 9 the mouth dips 4.5 px.
    p.quadraticTo (cx, cy + h, cx + w * 0.5f, cy);
    g.setColour (Colour (ink));
    g.strokePath (p, juce::PathStrokeType (2.2f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

juce::Image plateFrom (const juce::Image& background, int sprite)
{
    const auto area = areas[(size_t) sprite];
    juce::Image image (juce::Image::ARGB, area.getWidth(), area.getHeight(), true, juce::SoftwareImageType());
    juce::Graphics g (image);
    g.setOrigin (-area.getPosition());
    // Both branches cover the whole plate. The panel's rounded corners leave some of this layer
    // visible, so without a background an opaque colour has to stand in.
    if (background.isValid())
        g.drawImageAt (background, 0, 0);
    else
        g.fillAll (Colour (0xff140c1e));
    return image;
}

juce::Image upperPlate (const juce::Image& background)
{
    auto image = plateFrom (background, genPlate);
    // A new context starts with its own origin, so the shift made inside plateFrom has to be
    // repeated before drawing in canvas coordinates.
    juce::Graphics g (image);
    g.setOrigin (-areas[genPlate].getPosition());
    panel (g, areas[genPlate].toFloat());
    // Shoulders behind the head.
    outlinedRoundedRectangle (g, { 1612.0f, 300.0f, 80.0f, 34.0f }, 14.0f, Colour (0xff3fd9f0), 2.0f);
    // The console and the button's socket.
    const Rectangle<float> console { 1542.0f, 328.0f, 199.0f, 20.0f };
    // Both gradient points share x 0, so the colour changes only from top to bottom. The console
    // starts at y 328 and covers the lower edge of the shoulders, which end at 334.
    g.setGradientFill (juce::ColourGradient (Colour (0xff3a2456), 0.0f, console.getY(), Colour (0xff1c1028), 0.0f,
                                             console.getBottom(), false));
    g.fillRoundedRectangle (console, 6.0f);
    g.setColour (Colour (ink));
    g.drawRoundedRectangle (console, 6.0f, 1.5f);
    g.setColour (Colour (0xff0b0712));
    g.fillEllipse ({ 1566.0f, 336.0f, 72.0f, 12.0f });
    // The print runs along the plate's top, where no sparkle or ornament passes over it.
    g.setColour (Colour (0xffff4f9a));
    g.setFont (juce::Font (15.0f, juce::Font::bold));
    g.drawText ("GENERATE ALL", Rectangle<float> (1566.0f, 154.0f, 128.0f, 22.0f), juce::Justification::centred,
                false);
    return image;
}

juce::Image upperHead()
{
    Canvas c (genHead);
    auto& g = c.g;
    // The ears go in before the face, which hides their inner 7 px: the left ear ends at x 1602
    // and the face starts at 1595.
    outlinedEllipse (g, { 1589.0f, 258.0f, 13.0f, 20.0f }, Colour (skin));
    outlinedEllipse (g, { 1698.0f, 258.0f, 13.0f, 20.0f }, Colour (skin));
    outlinedEllipse (g, { 1595.0f, 212.0f, 110.0f, 112.0f }, Colour (skin));
    // Beanie.
    headwear (g, { 1650.0f, 236.0f }, 50.0f, 42.0f, Colour (0xffff9628), { 1598.0f, 230.0f, 104.0f, 10.0f },
              Colour (0xffffe25a));
    // Sits across the dome's top at y 194 (236 less the radius 42). With its outline it reaches y
    // 187.25, just inside the area that starts at 187, so it can't move up without a taller area.
    outlinedEllipse (g, { 1643.0f, 188.0f, 14.0f, 12.0f }, Colour (0xffff287b), 1.5f);
    // These are the rectangles the lids are drawn over, so moving an eye there moves its lid too.
    for (const auto& r : upperEyes())
        eye (g, r, 0.5f);
    outlinedEllipse (g, { 1644.0f, 291.0f, 12.0f, 9.0f }, Colour (0xffff8c6a), 1.5f);
    smile (g, 1650.0f, 306.0f, 26.0f, 9.0f);
    return c.image;
}

juce::Image upperHand()
{
    Canvas c (genHand);
    auto& g = c.g;
    outlinedRoundedRectangle (g, { 1542.0f, 282.0f, 16.0f, 22.0f }, 5.0f, Colour (0xff3fd9f0));
    outlinedEllipse (g, { 1554.0f, 280.0f, 34.0f, 26.0f }, juce::Colours::white);
    // The finger reaches y 312, past the cap's top at 308, so it touches the cap only because the
    // hand is painted after it.
    outlinedRoundedRectangle (g, { 1576.0f, 292.0f, 11.0f, 20.0f }, 5.0f, juce::Colours::white);
    return c.image;
}

juce::Image upperCap()
{
    Canvas c (genCap);
    auto& g = c.g;
    const Rectangle<float> skirt { 1575.0f, 326.0f, 54.0f, 18.0f };
    outlinedRoundedRectangle (g, skirt, 4.0f, Colour (0xffc8175f));
    const Rectangle<float> dome { 1572.0f, 308.0f, 60.0f, 28.0f };
    g.setGradientFill (juce::ColourGradient (Colour (0xffff6fae), 0.0f, dome.getY(), Colour (0xffe0206c), 0.0f,
                                             dome.getBottom(), false));
    // Covers the upper part of the skirt: the dome runs down to y 336 and the skirt starts at 326.
    g.fillEllipse (dome);
    g.setColour (Colour (ink));
    g.drawEllipse (dome, 2.0f);
    g.setColour (Colour (0x80ffffff));
    g.fillEllipse ({ 1584.0f, 312.0f, 20.0f, 7.0f });
    return c.image;
}

juce::Image lowerPlate (const juce::Image& background)
{
    auto image = plateFrom (background, trPlate);
    juce::Graphics g (image);
    g.setOrigin (-areas[trPlate].getPosition());
    panel (g, areas[trPlate].toFloat());
    // Legs, body and the arm that holds the hammer.
    g.setColour (Colour (ink));
    // The legs start at y 856 and the body ends at 862, so the body, drawn next, hides their tops.
    g.fillRoundedRectangle ({ 62.0f, 856.0f, 14.0f, 22.0f }, 4.0f);
    g.fillRoundedRectangle ({ 98.0f, 856.0f, 14.0f, 22.0f }, 4.0f);
    outlinedRoundedRectangle (g, { 46.0f, 806.0f, 84.0f, 56.0f }, 16.0f, Colour (0xffff287b), 2.0f);
    juce::Path arm;
    arm.startNewSubPath (120.0f, 826.0f);
    arm.quadraticTo (130.0f, 846.0f, 138.0f, 838.0f);
    // Uses the ink colour that outlinedRoundedRectangle left set. The arm ends at (138, 838),
    // beside the point the hammer turns about, so the two stay joined during a swing.
    g.strokePath (arm, juce::PathStrokeType (7.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    return image;
}

juce::Image lowerHammer()
{
    Canvas c (trHammer);
    auto& g = c.g;
    outlinedRoundedRectangle (g, { 136.0f, 726.0f, 8.0f, 114.0f }, 3.0f, Colour (0xff8a5a2b));
    const Rectangle<float> head { 126.0f, 702.0f, 48.0f, 26.0f };
    g.setGradientFill (juce::ColourGradient (Colour (0xffdfe6ee), 0.0f, head.getY(), Colour (0xff8d96a3), 0.0f,
                                             head.getBottom(), false));
    g.fillRoundedRectangle (head, 5.0f);
    g.setColour (Colour (ink));
    g.drawRoundedRectangle (head, 5.0f, 2.0f);
    // The hand belongs to the hammer's image and not to the plate. It surrounds the pivot at (140,
    // 838) used in poses, so it turns with the handle and covers the arm's end.
    outlinedEllipse (g, { 131.0f, 829.0f, 18.0f, 15.0f }, juce::Colours::white, 1.5f);
    return c.image;
}

juce::Image lowerHead()
{
    Canvas c (trHead);
    auto& g = c.g;
    outlinedEllipse (g, { 36.0f, 712.0f, 112.0f, 112.0f }, Colour (skin));
    // A cap with its brim to the right, where the figure looks.
    headwear (g, { 92.0f, 742.0f }, 54.0f, 40.0f, Colour (0xff00b4db), { 100.0f, 736.0f, 50.0f, 10.0f },
              Colour (0xff0088a8));
    for (const auto& r : lowerEyes())
        eye (g, r, 1.5f);
    outlinedEllipse (g, { 114.0f, 786.0f, 12.0f, 9.0f }, Colour (0xffff8c6a), 1.5f);
    smile (g, 100.0f, 803.0f, 24.0f, 8.0f);
    return c.image;
}
} // namespace

juce::Point<int> restingPosition (int sprite) noexcept
{
    // An index outside the enum is clamped: -1 gives the upper plate's position and 7 the lower
    // head's.
    return areas[(size_t) juce::jlimit (0, (int) spriteCount - 1, sprite)].getPosition();
}

const std::array<juce::Rectangle<float>, 2>& upperEyes() noexcept
{
    // Canvas coordinates at rest. The lids get the head's transform when drawn, so these stay
    // fixed while the head moves. Built on first use and kept, so the returned reference stays
    // valid.
    static const std::array<juce::Rectangle<float>, 2> eyes { { { 1631.5f, 264.5f, 15.5f, 25.0f },
                                                                { 1651.5f, 262.5f, 15.5f, 25.0f } } };
    return eyes;
}

const std::array<juce::Rectangle<float>, 2>& lowerEyes() noexcept
{
    static const std::array<juce::Rectangle<float>, 2> eyes { { { 84.5f, 759.0f, 12.5f, 23.0f },
                                                                { 107.0f, 758.0f, 12.5f, 23.0f } } };
    return eyes;
}

std::array<juce::Image, spriteCount> drawSprites (const juce::Image& background)
{
    std::array<juce::Image, spriteCount> s;
    s[genPlate] = upperPlate (background);
    s[genHead] = upperHead();
    s[genHand] = upperHand();
    s[genCap] = upperCap();
    s[trPlate] = lowerPlate (background);
    s[trHammer] = lowerHammer();
    s[trHead] = lowerHead();
    return s;
}

std::array<juce::AffineTransform, spriteCount> poses (const QuorvelMascotFx& m) noexcept
{
    // The transforms start as identity and the two plates are not assigned below, so they stay
    // still.
    std::array<juce::AffineTransform, spriteCount> t;
    const float a = m.genPose.position, b = m.genHeadKick.position, e = 0.5f * a + b;
    // Squashes and tilts about a point just under the chin, then shifts. With a = 1 and b = 0, e
    // is 0.5: the head is 2% wider, 3% lower in height and 2.5 px down. On a rebound the shift is
    // held to 0.6 px upwards.
    t[genHead] = juce::AffineTransform::scale (1.0f + 0.04f * e, 1.0f - 0.06f * e, 1650.0f, 325.0f)
                     .rotated (-0.03f * a + 0.01f * b, 1650.0f, 325.0f)
                     .translated (0.0f, std::max (5.0f * e, -0.6f));
    // Only a positive pose presses the cap, so the wind-up leaves it at full height. At a = 1 its
    // top, 38 px above the fixed base line, sinks by 4.9 px, close to the hand's 4.6 px, which
    // keeps the finger on it.
    t[genCap] = juce::AffineTransform::scale (1.0f, 1.0f - 0.13f * std::max (a, 0.0f), 1602.0f, 346.0f);
    t[genHand] = juce::AffineTransform::rotation (0.025f * a, 1575.0f, 300.0f).translated (0.0f, 4.6f * a);
    const float c = m.hammerPose.position, d = m.trHeadKick.position;
    t[trHead] = juce::AffineTransform::scale (1.0f + 0.03f * d, 1.0f - 0.055f * d, 80.0f, 822.0f)
                    .translated (0.0f, std::max (5.0f * d, -0.6f));
    // A negative c, the wind-up, tips the hammer to the right and lifts it: c = -1 gives 0.17
    // radians and 9 px. A positive c brings it down towards the head.
    t[trHammer] = juce::AffineTransform::rotation (-0.17f * c, 140.0f, 838.0f).translated (0.0f, 9.0f * c);
    return t;
}

void composeAtRest (juce::Graphics& g, const std::array<juce::Image, spriteCount>& sprites)
{
    // The paint order of the figures in motion: plate, head, cap, hand; plate, head, hammer.
    for (int sprite : { (int) genPlate, (int) genHead, (int) genCap, (int) genHand, (int) trPlate, (int) trHead,
                        (int) trHammer })
    {
        // Whole-pixel positions let the images be drawn without resampling.
        const auto at = restingPosition (sprite);
        g.drawImageAt (sprites[(size_t) sprite], at.x, at.y);
    }
}
} // namespace QuorvelMascotArt
