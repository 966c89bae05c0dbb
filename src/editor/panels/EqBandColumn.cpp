/*
 * Draws one equaliser band as a tile with a filter-type box, an on/off square and its number, and
 * turns clicks into callbacks for its owner. One index from 0 to 7 ties the parts together: it
 * selects the menu text, the filter type and slope, and the icon, and a band can be turned back
 * into it. A press on the square flips the state and reports it; a press elsewhere reports a click
 * first and, inside the type box, then opens the menu. The menu answers later with the chosen
 * index, which is passed on without changing the tile here.
 */
#include "editor/panels/EqBandColumn.h"

#include "editor/widgets/CaptionFit.h"

#include <algorithm>

namespace EqBandChoice
{
namespace
{
struct Entry
{
    const char* text;
    int type;
    int slope; // -1 keeps the band's own
};

// The position in this table is the index used everywhere, so a reordering must also be made in
// of() and in the cases of quorvelEqIconPath.
constexpr Entry entries[count] = {
    { "Low cut 48 dB/oct", QuorvelEq::lowCut, 2 },   { "Low cut 12 dB/oct", QuorvelEq::lowCut, 0 },
    { "Low shelf", QuorvelEq::lowShelf, -1 },         { "Bell", QuorvelEq::bell, -1 },
    { "Notch", QuorvelEq::notch, -1 },                { "High shelf", QuorvelEq::highShelf, -1 },
    { "High cut 12 dB/oct", QuorvelEq::highCut, 0 }, { "High cut 48 dB/oct", QuorvelEq::highCut, 2 },
};

// An index outside the table is brought to the nearest end: -1 reads as entry 0 and 8 as entry 7.
const Entry& entry (int index) noexcept
{
    return entries[std::clamp (index, 0, count - 1)];
}
} // namespace

juce::String text (int index)
{
    return entry (index).text;
}

int type (int index) noexcept
{
    return entry (index).type;
}

// A result of -1 is a marker and not a slope; the caller has to leave the band's slope as it is.
int slope (int index) noexcept
{
    return entry (index).slope;
}

// Reverse of type() and slope(). A cut with slope 2 maps to its 48 dB entry and any other slope to
// the 12 dB one, so a low cut with slope 1 shows as entry 1. Types without a case of their own
// show as Bell.
int of (const QuorvelEq::Band& band) noexcept
{
    switch (band.type)
    {
        case QuorvelEq::lowCut: return band.slope == 2 ? 0 : 1;
        case QuorvelEq::lowShelf: return 2;
        case QuorvelEq::notch: return 4;
        case QuorvelEq::highShelf: return 5;
        case QuorvelEq::highCut: return band.slope == 2 ? 7 : 6;
        default: return 3;
    }
}
} // namespace EqBandChoice

juce::Path quorvelEqIconPath (int entry, juce::Rectangle<float> r)
{
    // The curves are given as fractions of the rectangle with y pointing down, so one set of
    // points serves the menu and the tile. In a 22 by 13 icon, (0.5, 0.1) lands at (11, 1.3).
    auto p = [r] (float a, float b) { return juce::Point<float> (r.getX() + a * r.getWidth(), r.getY() + b * r.getHeight()); };
    juce::Path path;
    switch (entry)
    {
        case 0:
            path.startNewSubPath (p (0.0f, 1.0f));
            path.cubicTo (p (0.3f, 1.0f), p (0.3f, 0.12f), p (0.52f, 0.12f));
            path.lineTo (p (1.0f, 0.12f));
            break;
        // Reaches its flat part at 0.8 of the width, where case 0 does so at 0.52; that is how the
        // gentler cut is told from the steep one.
        case 1:
            path.startNewSubPath (p (0.0f, 0.95f));
            path.cubicTo (p (0.4f, 0.95f), p (0.45f, 0.12f), p (0.8f, 0.12f));
            path.lineTo (p (1.0f, 0.12f));
            break;
        case 2:
            path.startNewSubPath (p (0.0f, 0.15f));
            path.lineTo (p (0.25f, 0.15f));
            path.cubicTo (p (0.5f, 0.15f), p (0.5f, 0.8f), p (0.75f, 0.8f));
            path.lineTo (p (1.0f, 0.8f));
            break;
        case 3:
            path.startNewSubPath (p (0.0f, 0.8f));
            path.cubicTo (p (0.3f, 0.8f), p (0.3f, 0.1f), p (0.5f, 0.1f));
            path.cubicTo (p (0.7f, 0.1f), p (0.7f, 0.8f), p (1.0f, 0.8f));
            break;
        case 4:
            path.startNewSubPath (p (0.0f, 0.2f));
            path.cubicTo (p (0.35f, 0.2f), p (0.4f, 1.0f), p (0.5f, 1.0f));
            path.cubicTo (p (0.6f, 1.0f), p (0.65f, 0.2f), p (1.0f, 0.2f));
            break;
        case 5:
            path.startNewSubPath (p (0.0f, 0.8f));
            path.lineTo (p (0.25f, 0.8f));
            path.cubicTo (p (0.5f, 0.8f), p (0.5f, 0.15f), p (0.75f, 0.15f));
            path.lineTo (p (1.0f, 0.15f));
            break;
        case 6:
            path.startNewSubPath (p (0.0f, 0.12f));
            path.lineTo (p (0.2f, 0.12f));
            path.cubicTo (p (0.55f, 0.12f), p (0.6f, 0.95f), p (1.0f, 0.95f));
            break;
        // Entry 7, and also any index out of range, so the path is not left empty.
        default:
            path.startNewSubPath (p (0.0f, 0.12f));
            path.lineTo (p (0.48f, 0.12f));
            path.cubicTo (p (0.7f, 0.12f), p (0.7f, 1.0f), p (1.0f, 1.0f));
            break;
    }
    return path;
}

QuorvelEqBandColumn::QuorvelEqBandColumn (int number) : bandNumber (number)
{
    setTooltip ("Band " + juce::String (number) + ": the box picks the filter type, the square switches the band on / off");
}

QuorvelEqBandColumn::~QuorvelEqBandColumn() = default;

juce::PopupMenu QuorvelEqBandColumn::typeMenu (int ticked)
{
    juce::PopupMenu menu;
    for (int entry = 0; entry < EqBandChoice::count; ++entry)
    {
        // The last argument clears the image to transparent, so that just the stroke shows on the
        // menu.
        juce::Image icon (juce::Image::ARGB, 22, 13, true);
        {
            // The inner block ends the Graphics object before the image is handed to the menu
            // item.
            juce::Graphics g (icon);
            g.setColour (juce::Colour (0xff402a14));
            g.strokePath (quorvelEqIconPath (entry, { 0.0f, 0.0f, 22.0f, 13.0f }),
                          juce::PathStrokeType (1.6f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
        }
        juce::PopupMenu::Item item (EqBandChoice::text (entry));
        // IDs start at 1 because a popup menu reports 0 when it is dismissed; menuAnswer takes the
        // 1 off again.
        item.itemID = entry + 1;
        item.isTicked = entry == ticked;
        item.image = std::make_unique<juce::DrawableImage> (icon);
        menu.addItem (std::move (item));
    }
    return menu;
}

std::function<void (int)> QuorvelEqBandColumn::menuAnswer()
{
    // The menu is asynchronous and the tile may be deleted while it is open; the safe pointer then
    // reads null and the answer is dropped. ID 3 reaches onPick as entry 2, a low shelf, and 0 is
    // ignored.
    return [tile = juce::Component::SafePointer<QuorvelEqBandColumn> (this)] (int id)
    {
        if (id > 0 && tile != nullptr && tile->onPick)
            tile->onPick (id - 1);
    };
}

// Shared by paint and mouseDown, so the clickable area is the drawn box. Its height stops at 19
// pixels, which leaves the rest of a taller tile to the square and the number.
juce::Rectangle<float> QuorvelEqBandColumn::typeBox() const
{
    const auto b = getLocalBounds().toFloat();
    return { b.getX() + 3.0f, b.getY() + 3.0f, b.getWidth() - 6.0f, std::min (std::max (b.getHeight() - 6.0f, 0.0f), 19.0f) };
}

void QuorvelEqBandColumn::paint (juce::Graphics& g)
{
    const auto b = getLocalBounds().toFloat();
    const float x = b.getX(), y = b.getY(), w = b.getWidth(), h = b.getHeight();
    const juce::Colour text (0xfff0e8ff);

    const juce::Rectangle<float> back (x + 1.0f, y + 1.0f, std::max (w - 2.0f, 0.0f), std::max (h - 2.0f, 0.0f));
    g.setColour (juce::Colour (selected ? 0x55ffb21fu : 0x22ffffffu));
    g.fillRoundedRectangle (back, 4.0f);
    if (selected)
    {
        g.setColour (juce::Colour (0xffffb21f));
        g.drawRoundedRectangle (back, 4.0f, 1.3f);
    }

    const auto box = typeBox();
    g.setColour (on ? juce::Colour (0xff160c24) : juce::Colour (0xff160c24).darker (0.35f));
    g.fillRoundedRectangle (box, 3.0f);
    g.setColour (juce::Colour (0x88402a14));
    g.drawRoundedRectangle (box, 3.0f, 1.0f);

    // Leaves room on the right for the arrow: a box 60 wide gives an icon 34 wide, from 6 to 40,
    // while the arrow's column starts at 47.
    const juce::Rectangle<float> iconArea (box.getX() + 6.0f, box.getY() + 4.0f,
                                           std::max (std::max (box.getWidth() - 14.0f, 0.0f) - 12.0f, 0.0f),
                                           std::max (box.getHeight() - 8.0f, 0.0f));
    g.setColour (on ? text : text.withAlpha (0.45f));
    g.strokePath (quorvelEqIconPath (menuIndex, iconArea),
                  juce::PathStrokeType (1.6f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));

    const float a = std::min (box.getWidth(), 13.0f);
    // Centres the triangle, 7 wide and 5 high, in that column, which leaves 3 pixels on each side
    // when it is 13 wide.
    const float cx = box.getRight() - a + (a - 7.0f) / 2.0f, ty = box.getY() + (box.getHeight() - 5.0f) / 2.0f;
    juce::Path arrow;
    arrow.addTriangle (cx, ty, cx + 7.0f, ty, cx + 3.5f, ty + 5.0f);
    g.setColour (text);
    g.fillPath (arrow);

    // Placed from the bottom edge, from h - 15 to h - 3 in a tile at least 6 high. mouseDown
    // repeats these positions as its own numbers, so a move here needs the same move there.
    const juce::Rectangle<float> square (x + 11.0f, y + 3.0f + std::max (h - 6.0f, 0.0f) - 12.0f, 12.0f, 12.0f);
    g.setColour (juce::Colour (on ? 0xffe82b82u : 0xff1c1230u));
    g.fillRoundedRectangle (square, 2.0f);
    g.setColour (on ? juce::Colours::white : juce::Colour (0xffb49ce0));
    g.drawRoundedRectangle (square, 2.0f, 1.0f);
    if (on)
    {
        juce::Path tick;
        tick.startNewSubPath (square.getX() + 3.0f, square.getY() + 6.0f);
        tick.lineTo (square.getX() + 5.5f, square.getY() + 9.0f);
        tick.lineTo (square.getX() + 9.5f, square.getY() + 3.0f);
        g.setColour (juce::Colours::white);
        g.strokePath (tick, juce::PathStrokeType (1.6f));
    }

    g.setColour (on ? juce::Colours::white : juce::Colour (0xffb49ce0));
    const juce::Rectangle<float> numberArea (square.getX() + 17.0f, square.getY() - 2.0f, 20.0f, 16.0f);
    QuorvelCaption::note (*this, QuorvelCaption::draw (g, juce::String (bandNumber), numberArea, juce::Font (12.0f, juce::Font::bold),
                                                       juce::Justification::centredLeft));
}

void QuorvelEqBandColumn::mouseDown (const juce::MouseEvent& e)
{
    const float mx = e.position.x, my = e.position.y;
    const float h = (float) getHeight();
    // The drawn square with 4 pixels added on each side. It is tested before the type box, so it
    // wins where they meet: at height 40 the box ends at 22 and this area starts at 21.
    if (mx >= 7.0f && mx < 27.0f && my >= h - 19.0f && my < h + 1.0f)
    {
        // Flipped before the callback, so onToggle receives the new state. The tile is not touched
        // after that call, which lets the owner replace it there.
        on = ! on;
        repaint();
        if (onToggle)
            onToggle (on);
        return;
    }
    // The panel may rebuild this tile's state in onClick; the menu asks it afresh.
    const juce::Component::SafePointer<QuorvelEqBandColumn> self (this);
    if (onClick)
        onClick();
    // onClick may have deleted the tile, so the pointer is tested before typeBox() reads any
    // member.
    if (self == nullptr || ! typeBox().contains (e.position))
        return;
    // Returns at once; menuIndex is read after onClick, so the tick follows whatever the owner has
    // just set.
    typeMenu (menuIndex).showMenuAsync (juce::PopupMenu::Options().withTargetComponent (this), menuAnswer());
}
