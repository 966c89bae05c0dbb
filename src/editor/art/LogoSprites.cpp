/*
 * Holds the placement table for the logo's letters, sparkles and ornaments, paints the images for
 * the latter two, and works out how an entry moves at a given time. An entry gives kind, index,
 * position and size in design pixels; kinds 0 and 1 are letters, 2 sparkles and 3 ornaments. draw
 * paints a sprite at its own origin without scale or position, and motion supplies the transform
 * that scales, places and animates it, together with its opacity. Table order matters: draw is
 * called by row, and the row also picks a sparkle's tint.
 */
#include "editor/art/LogoSprites.h"

#include <cmath>

namespace QuorvelLogoSprites
{
// Sparkles inside the logo area (rows 13 to 20) are hidden behind the logo
// image; the others sit at the edges of the regions repaint every tick. The
// ornaments 49 and 50 reach the edge of their regions, so their images keep a
// transparent margin wider than their motion.
const std::array<Entry, count> kLogoSprites { {
    { 0, 0, 26, 15, 44, 51 },      { 0, 1, 70, 15, 40, 51 },      { 0, 2, 110, 15, 40, 51 },
    { 0, 3, 150, 15, 40, 51 },     { 0, 4, 190, 15, 34, 51 },     { 0, 5, 224, 15, 30, 51 },
    { 1, 0, 111, 43, 24, 48 },     { 1, 1, 135, 43, 24, 48 },     { 1, 2, 159, 43, 24, 48 },
    { 1, 3, 183, 43, 24, 48 },     { 1, 4, 207, 43, 24, 48 },     { 1, 5, 87, 43, 24, 48 },
    { 1, 6, 63, 43, 24, 48 },      { 2, 13, 16, 8, 19, 22 },      { 2, 14, 60, 110, 12, 12 },
    { 2, 15, 120, 12, 10, 10 },    { 2, 16, 200, 20, 14, 14 },    { 2, 17, 236, 100, 10, 10 },
    { 2, 18, 150, 118, 12, 12 },   { 2, 19, 30, 70, 9, 9 },       { 2, 20, 244, 50, 11, 11 },
    { 2, 21, 1717, 517, 9, 10 },   { 2, 22, 1734, 540, 9, 9 },    { 2, 23, 1734, 600, 10, 10 },
    { 2, 24, 1736, 660, 8, 8 },    { 2, 25, 1732, 720, 11, 11 },  { 2, 26, 1734, 780, 9, 9 },
    { 2, 27, 1733, 840, 10, 10 },  { 2, 28, 1700, 876, 9, 9 },    { 2, 29, 1660, 878, 8, 8 },
    { 2, 30, 1630, 870, 10, 10 },  { 2, 31, 1725, 160, 9, 9 },    { 2, 32, 1552, 160, 8, 8 },
    { 2, 33, 1728, 220, 8, 8 },    { 2, 34, 1548, 368, 9, 9 },    { 2, 35, 1728, 364, 8, 8 },
    { 2, 36, 1605, 370, 8, 8 },    { 2, 37, 20, 700, 9, 9 },      { 2, 38, 200, 760, 8, 8 },
    { 2, 39, 20, 815, 10, 10 },    { 2, 40, 60, 698, 8, 8 },      { 3, 0, 1526, 748, 39, 57 },
    { 3, 1, 1526, 802, 84, 77 },   { 2, 43, 1690, 515, 8, 8 },    { 2, 44, 1545, 530, 8, 8 },
    { 2, 45, 1545, 620, 9, 9 },    { 2, 46, 1575, 560, 8, 8 },    { 2, 47, 1560, 880, 8, 8 },
    { 2, 48, 1730, 876, 8, 8 },    { 3, 2, 1680, 305, 66, 47 },   { 3, 3, 1535, 452, 64, 49 },
    { 2, 51, 170, 815, 9, 9 },     { 2, 52, 110, 692, 8, 8 },     { 2, 53, 1700, 170, 8, 8 },
} };

namespace
{
using juce::Colour;

constexpr juce::uint32 ink = 0xFF12081C;

// Sparkles take these in turn by table row: row 13 gets the second tint (13 % 4 = 1), row 14 the
// third. Inserting a table row recolours the sparkles after it.
const std::array<juce::uint32, 4> sparkleTints { { 0xffffe25a, 0xffff6fae, 0xff7df3ff, 0xffffb347 } };

// inner is a share of the outer radius, which is half the shorter side. The 84 x 77 burst, inset
// by 6 px, has an outer radius of 32.5 and, at 0.55, an inner one of about 17.9.
juce::Path star (juce::Rectangle<float> r, int points, float inner)
{
    juce::Path p;
    p.addStar (r.getCentre(), points, std::min (r.getWidth(), r.getHeight()) * 0.5f * inner,
               std::min (r.getWidth(), r.getHeight()) * 0.5f);
    return p;
}

void sparkle (juce::Graphics& g, juce::Rectangle<float> r, int row)
{
    const auto area = r.reduced (1.0f);
    const Colour tint (sparkleTints[(size_t) row % sparkleTints.size()]);
    juce::Path p;
    const auto c = area.getCentre();
    const float rx = area.getWidth() * 0.5f, ry = area.getHeight() * 0.5f;
    // How far the curves' control points lie from the centre, as a share of the radii. A small
    // value pulls the four sides inwards and leaves thin points; 0.5 would make the sides
    // straight.
    const float k = 0.22f;
    p.startNewSubPath (c.x, c.y - ry);
    p.quadraticTo (c.x + rx * k, c.y - ry * k, c.x + rx, c.y);
    p.quadraticTo (c.x + rx * k, c.y + ry * k, c.x, c.y + ry);
    p.quadraticTo (c.x - rx * k, c.y + ry * k, c.x - rx, c.y);
    p.quadraticTo (c.x - rx * k, c.y - ry * k, c.x, c.y - ry);
    p.closeSubPath();
    // A radial gradient, white at the centre and reaching the tint at the horizontal points.
    g.setGradientFill (juce::ColourGradient (Colour (0xffffffff), c.x, c.y, tint, c.x + rx, c.y, true));
    g.fillPath (p);
}

/** The four ornaments; each keeps a 5 px transparent margin around its outline. */
void ornament (juce::Graphics& g, juce::Rectangle<float> r, int index)
{
    // The 2 px outline is centred on the path and extends 1 px beyond it, so an inset of 6 leaves
    // the 5 px margin.
    const auto area = r.reduced (6.0f);
    const juce::PathStrokeType edge (2.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);
    juce::Path p;
    Colour fill (0xffffe25a);
    if (index == 0) // a note
    {
        // The stem overlaps the note head. In the 39 x 57 image the head spans x 6 to 26 and the
        // stem 25 to 29, and the stem ends at y 44, the middle of the head.
        const float stemX = area.getRight() - 4.0f;
        p.addEllipse (area.getX(), area.getBottom() - 14.0f, 20.0f, 14.0f);
        p.addRectangle (stemX - 4.0f, area.getY(), 4.0f, area.getHeight() - 7.0f);
        p.addTriangle (stemX, area.getY(), stemX, area.getY() + 14.0f, stemX - 12.0f, area.getY() + 4.0f);
        fill = Colour (0xff7df3ff);
    }
    else if (index == 1) // a burst
    {
        p = star (area, 8, 0.55f);
        fill = Colour (0xffffc44a);
    }
    else if (index == 2) // two beamed notes
    {
        const float y = area.getY();
        p.addEllipse (area.getX(), area.getBottom() - 12.0f, 17.0f, 12.0f);
        p.addEllipse (area.getRight() - 19.0f, area.getBottom() - 15.0f, 17.0f, 12.0f);
        // Each stem shares its right edge with its head: in the 66 x 47 image these are x 23 and
        // 58. The beam joins the stem tops, 8 px thick and rising 4 px to the right.
        p.addRectangle (area.getX() + 13.0f, y + 4.0f, 4.0f, area.getHeight() - 10.0f);
        p.addRectangle (area.getRight() - 6.0f, y, 4.0f, area.getHeight() - 9.0f);
        p.addQuadrilateral (area.getX() + 13.0f, y + 4.0f, area.getRight() - 2.0f, y, area.getRight() - 2.0f,
                            y + 8.0f, area.getX() + 13.0f, y + 12.0f);
        fill = Colour (0xffff6fae);
    }
    else // a bolt
    {
        const auto a = area;
        // Points are fractions of the area, so the bolt stretches with its table entry, unlike the
        // notes, whose parts have fixed pixel sizes.
        p.startNewSubPath (a.getX() + a.getWidth() * 0.55f, a.getY());
        p.lineTo (a.getX() + a.getWidth() * 0.15f, a.getY() + a.getHeight() * 0.58f);
        p.lineTo (a.getX() + a.getWidth() * 0.48f, a.getY() + a.getHeight() * 0.58f);
        p.lineTo (a.getX() + a.getWidth() * 0.38f, a.getBottom());
        p.lineTo (a.getX() + a.getWidth() * 0.88f, a.getY() + a.getHeight() * 0.36f);
        p.lineTo (a.getX() + a.getWidth() * 0.55f, a.getY() + a.getHeight() * 0.36f);
        p.closeSubPath();
        fill = Colour (0xffffa028);
    }
    g.setColour (fill);
    g.fillPath (p);
    // The outline goes on after the fill, so its inner half isn't painted over.
    g.setColour (Colour (ink));
    g.strokePath (p, edge);
}
} // namespace

juce::Image draw (int row)
{
    // A row out of range and a letter row both yield a null image, so callers must be ready for
    // one.
    if (row < 0 || row >= count)
        return {};
    const auto& e = kLogoSprites[(size_t) row];
    if (e.kind < 2)
        return {}; // the logo image shows the letters
    juce::Image image (juce::Image::ARGB, e.w, e.h, true, juce::SoftwareImageType());
    juce::Graphics g (image);
    const juce::Rectangle<float> area (0.0f, 0.0f, (float) e.w, (float) e.h);
    if (e.kind == 2)
        sparkle (g, area, row);
    else
        ornament (g, area, e.index);
    return image;
}

Motion motion (const Entry& e, double tIn, double beat, float s) noexcept
{
    const float t = (float) std::fmod (tIn, 3600.0); // keeps the phases precise in a long session
    const float i = (float) e.index;
    float rotation = 0.0f, scale = 1.0f, dx = 0.0f, dy = 0.0f, opacity = 1.0f;
    if (e.kind < 2)
    {
        // The letters' pulse is 1 on the beat and falls off as a cube: half a beat later it is 0.5
        // ^ 3 = 0.125. Each index lags by 0.05 beat, so the pulse runs along the word, and kind 1
        // follows half a beat behind kind 0. Using floor keeps the fraction within 0 to 1 even
        // when q is negative, as it is for index 1 at beat 0.
        const double q = beat - 0.05 * i - (e.kind == 1 ? 0.5 : 0.0);
        const float p = (float) std::pow (1.0 - (q - std::floor (q)), 3.0);
        // Negative dy is upwards. The sway adds up to 0.9 px either way and the pulse lifts by up
        // to 1.3 px, so a letter moves between 2.2 px up and 0.9 px down, before scaling by s.
        dy = -(0.9f * std::sin (2.6f * t - 0.7f * i + (e.kind == 1 ? 2.2f : 0.0f)) + 1.3f * p);
        rotation = 0.02f * std::sin (2.0f * t + 0.9f * i);
    }
    else if (e.kind == 2)
    {
        // A phase offset per index, so sprites of one kind don't move in step.
        const float a = 1.7f * i;
        const float w = std::sin (2.6f * t + a);
        // Opacity and size share one wave: a sparkle is largest, at 1.22, when fully opaque, and
        // smallest, at 0.78, when its opacity is 0.64.
        opacity = 0.82f + 0.18f * w;
        scale = 1.0f + 0.22f * w;
        rotation = 0.35f * std::sin (0.8f * t + a);
        dx = 0.8f * std::sin (0.9f * t + a);
        dy = 0.8f * std::cos (1.1f * t + a);
    }
    else
    {
        const float a = 2.3f * i;
        scale = 1.0f + 0.035f * std::sin (1.3f * t + a);
        rotation = 0.025f * std::sin (0.9f * t + a);
        dx = 2.2f * std::sin (0.7f * t + a);
        dy = 1.8f * std::cos (1.1f * t + a);
    }
    // The pivot in scaled pixels. Sparkles turn about their centre; letters and ornaments turn
    // about the middle of their bottom edge, so they sway as if standing. For the sparkle at (16,
    // 8) sized 19 x 22 and s = 2, the pivot is (51, 38).
    const float px = ((float) e.x + (float) e.w * 0.5f) * s;
    const float py = ((float) e.y + (e.kind == 2 ? (float) e.h * 0.5f : (float) e.h)) * s;
    Motion m;
    // The steps apply in the order written. The sprite must be scaled and placed before it is
    // rotated and pulsed, because px and py are positions on the scaled canvas. The drift comes
    // last and is multiplied by s, so it keeps its proportion at any size.
    m.transform = juce::AffineTransform::scale (s)
                      .translated ((float) e.x * s, (float) e.y * s)
                      .rotated (rotation, px, py)
                      .scaled (scale, scale, px, py)
                      .translated (dx * s, dy * s);
    m.opacity = juce::jlimit (0.0f, 1.0f, opacity);
    return m;
}
} // namespace QuorvelLogoSprites
