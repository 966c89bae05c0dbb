/*
 * Paints the static background and the logo into software images, using fixed design pixel
 * coordinates. Small helpers each paint one area onto a shared Graphics, and most of them build on
 * plate, the bordered gradient panel. drawBackground calls them in painting order: the backdrop
 * fills the whole image, so it must come first, and the mascots go on last. Coordinates are not
 * derived from one another, so moving one area means checking its neighbours and the controls laid
 * over it.
 */
#include "editor/art/Artwork.h"

#include "editor/art/MascotArt.h"

#include <array>
#include <cmath>

namespace
{
using juce::Colour;
using juce::Rectangle;

constexpr juce::uint32 ink = 0xFF12081C;

juce::Font bold (float height)
{
    return juce::Font (height, juce::Font::bold);
}

// The gradient's two points share an x, so the colour changes only from top to bottom. The border
// is inset by half its 1 px width, which keeps the stroke inside r.
void plate (juce::Graphics& g, Rectangle<float> r, Colour top, Colour bottom, float corner, Colour edge)
{
    g.setGradientFill (juce::ColourGradient (top, r.getX(), r.getY(), bottom, r.getX(), r.getBottom(), false));
    g.fillRoundedRectangle (r, corner);
    g.setColour (edge);
    g.drawRoundedRectangle (r.reduced (0.5f), corner, 1.0f);
}

void backdrop (juce::Graphics& g)
{
    g.setGradientFill (juce::ColourGradient (Colour (0xff201230), 0.0f, 0.0f, Colour (0xff0d0a12), 0.0f,
                                             (float) QuorvelArtwork::height, false));
    g.fillAll();
    // A faint diagonal weave so the plates sit on something.
    g.setColour (Colour (0x0cffffff));
    // Each line climbs from the bottom edge to the top while moving right by the full height, at
    // 45 degrees. Starting at -height covers the upper left corner: the first line runs from x =
    // -898 at the bottom to x = 0 at the top.
    for (int x = -QuorvelArtwork::height; x < QuorvelArtwork::width; x += 24)
        g.drawLine ((float) x, (float) QuorvelArtwork::height, (float) (x + QuorvelArtwork::height), 0.0f, 1.0f);
}

void topBar (juce::Graphics& g)
{
    plate (g, { 4.0f, 4.0f, 1744.0f, 134.0f }, Colour (0xff2a1740), Colour (0xff170d24), 14.0f, Colour (0xff4b2d6e));
    // The logo's plain area.
    g.setColour (Colour (0xff0f0818));
    g.fillRoundedRectangle ({ 8.0f, 8.0f, 252.0f, 128.0f }, 10.0f);
    // Header plate under the active-channel facts.
    plate (g, { 272.0f, 10.0f, 656.0f, 40.0f }, Colour (0xff1d1030), Colour (0xff120a1c), 8.0f, Colour (0xff5a3a88));
    // Wells under the fade knobs, the zoom and the key boxes.
    plate (g, { 268.0f, 90.0f, 596.0f, 46.0f }, Colour (0xff160c22), Colour (0xff100818), 8.0f, Colour (0xff3a2456));
    plate (g, { 864.0f, 98.0f, 284.0f, 38.0f }, Colour (0xff160c22), Colour (0xff100818), 8.0f, Colour (0xff3a2456));
}

void rowPlates (juce::Graphics& g)
{
    for (int r = 0; r < 9; ++r)
    {
        // Rows follow each other without a gap, 56 px apart: row 0 starts at 145, and row 8 starts
        // at 593 and ends at 649, just above the panels at 655.
        const float y = 145.0f + 56.0f * (float) r;
        const bool odd = (r % 2) == 1;
        plate (g, { 12.0f, y, 1508.0f, 56.0f }, Colour (odd ? 0xff1e1230 : 0xff23143a),
               Colour (odd ? 0xff150c22 : 0xff190e2a), 9.0f, Colour (0xff3d2658));
        // The waveform well.
        g.setColour (Colour (0xff0b0712));
        g.fillRoundedRectangle ({ 362.0f, y + 4.0f, 824.0f, 48.0f }, 6.0f);
        g.setColour (Colour (0xff2c1c44));
        // The half pixel inset puts the 1 px stroke inside the 824 x 48 well.
        g.drawRoundedRectangle ({ 362.5f, y + 4.5f, 823.0f, 47.0f }, 6.0f, 1.0f);
        g.setColour (Colour (0x18ffffff));
        // The centre line: y + 28 is the middle of both the 56 px plate and the well inside it. It
        // stops 4 px short of the well at either end.
        g.drawHorizontalLine ((int) (y + 28.0f), 366.0f, 1182.0f);
    }
}

/** The printed MASTER knob; the meter arc stays outside its radius. */
void masterKnob (juce::Graphics& g)
{
    // This plate has fixed coordinates, while the knob and its label follow the constants in the
    // header. With those values the knob spans y 396 to 476 and the label 482 to 496, inside the
    // plate's 356 to 502; larger changes need the plate moved too.
    plate (g, { 1534.0f, 356.0f, 216.0f, 146.0f }, Colour (0xff241436), Colour (0xff160c22), 12.0f,
           Colour (0xff4b2d6e));
    const float cx = QuorvelArtwork::masterCentreX, cy = QuorvelArtwork::masterCentreY;
    const float r = QuorvelArtwork::masterRadius;
    g.setGradientFill (juce::ColourGradient (Colour (0xff5a4670), cx, cy - r, Colour (0xff1c1228), cx, cy + r, false));
    g.fillEllipse (cx - r, cy - r, 2 * r, 2 * r);
    g.setColour (Colour (0xff0b0712));
    g.drawEllipse (cx - r, cy - r, 2 * r, 2 * r, 2.5f);
    g.setColour (Colour (0x40ffffff));
    g.drawEllipse (cx - r + 6, cy - r + 6, 2 * r - 12, 2 * r - 12, 1.0f);
    g.setColour (Colour (0xfff3ead8));
    g.setFont (bold (12.0f));
    g.drawText ("MASTER", Rectangle<float> (cx - 40.0f, cy + r + 6.0f, 80.0f, 14.0f), juce::Justification::centred,
                false);
}

/** The six effect switch rows of the effect strip: a switch in the left 52 px
    and the effect's name beside it. */
void effectRows (juce::Graphics& g)
{
    // The three arrays are read with one index and must keep the same order. Heights aren't
    // uniform: the first row runs from y 657 to 689, 32 px, and the last two are 33 px high.
    static const std::array<const char*, 6> names { "SATURATOR", "COMPRESSOR", "FILTER", "DELAY", "REVERB", "STEREO" };
    static const std::array<float, 6> tops { 2, 39, 75, 112, 149, 187 };
    static const std::array<float, 6> bottoms { 34, 71, 107, 144, 182, 220 };
    const float x0 = 1326.0f, y0 = 655.0f;
    for (size_t i = 0; i < names.size(); ++i)
    {
        const Rectangle<float> row { x0, y0 + tops[i], 200.0f, bottoms[i] - tops[i] };
        plate (g, row, Colour (0xff2a1a40), Colour (0xff1a1028), 7.0f, Colour (0xff5a3a88));
        // The lamp ends 44 px from the row's left edge, within the switch area, and the name
        // starts at 58. A corner radius of half the height gives it round ends.
        const auto lamp = Rectangle<float> (x0 + 8.0f, row.getY() + 6.0f, 36.0f, row.getHeight() - 12.0f);
        g.setColour (Colour (0xff3cf44a));
        g.fillRoundedRectangle (lamp, lamp.getHeight() * 0.5f);
        g.setColour (Colour (ink));
        g.drawRoundedRectangle (lamp, lamp.getHeight() * 0.5f, 1.5f);
        g.setColour (Colour (0xfff0e8ff));
        g.setFont (bold (13.0f));
        g.drawText (names[i], Rectangle<float> (x0 + 58.0f, row.getY(), 136.0f, row.getHeight()),
                    juce::Justification::centredLeft, false);
    }
}

void panelWells (juce::Graphics& g)
{
    // Under the transient, equaliser and sidechain panels and the effect panel.
    const Rectangle<float> wells[] = { { 220, 655, 400, 228 }, { 628, 655, 474, 228 }, { 1110, 663, 212, 212 },
                                       { 1530, 508, 214, 372 } };
    for (const auto& w : wells)
        plate (g, w, Colour (0xff1d1030), Colour (0xff120a1c), 10.0f, Colour (0xff3d2658));
}
} // namespace

namespace QuorvelArtwork
{
juce::Image drawBackground (std::array<juce::Image, 7>* mascotSprites)
{
    juce::Image image (juce::Image::ARGB, width, height, true, juce::SoftwareImageType());
    juce::Graphics g (image);
    backdrop (g);
    topBar (g);
    rowPlates (g);
    panelWells (g);
    masterKnob (g);
    effectRows (g);
    // The figures are composed from the images the window animates them with.
    const auto sprites = QuorvelMascotArt::drawSprites (image);
    // The same images are painted here and handed out below, so the moving figures match the
    // printed ones at rest. juce::Image is a reference-counted handle: the caller's copies share
    // their pixels with these.
    QuorvelMascotArt::composeAtRest (g, sprites);
    if (mascotSprites != nullptr)
        *mascotSprites = sprites;
    return image;
}

juce::Image drawLogo()
{
    juce::Image image (juce::Image::ARGB, logoWidth, logoHeight, true, juce::SoftwareImageType());
    juce::Graphics g (image);
    const Rectangle<float> area { 0.0f, 0.0f, (float) logoWidth, (float) logoHeight };
    // The gradient covers y 40 to 100 instead of the full 144 px, so the colour change falls on
    // the 44 px text centred at y 72. Outside that range the end colours simply continue.
    g.setGradientFill (juce::ColourGradient (Colour (0xffff287b), 0.0f, 40.0f, Colour (0xffffa028), 0.0f, 100.0f,
                                             false));
    g.setFont (bold (44.0f));
    g.drawText ("LUMBRANT", area, juce::Justification::centred, false);
    return image;
}
} // namespace QuorvelArtwork
