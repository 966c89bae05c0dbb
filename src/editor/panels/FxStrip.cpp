/*
 * Maps clicks on the lane's six effect rows to callbacks and draws the rows' off and selected
 * states. refresh packs the on flags into onBits, and paint dims each row whose bit is clear, so a
 * switched effect shows here only after a refresh. mouseUp changes no state itself; it calls
 * onToggle or onOpen with the row. Painting and hit testing share rowBounds, so the area dimmed is
 * the area that takes clicks.
 */
#include "editor/panels/FxStrip.h"

#include <algorithm>

QuorvelFxStrip::QuorvelFxStrip (QuorvelAudioProcessor& p) : processor (p) {}

QuorvelFxStrip::~QuorvelFxStrip()
{
    onToggle = nullptr;
    onOpen = nullptr;
    backdrop = nullptr;
    channel = nullptr;
}

juce::Rectangle<int> QuorvelFxStrip::rowBounds (int row) const noexcept
{
    const auto r = (size_t) std::clamp (row, 0, 5);
    const float sx = (float) getWidth() / 200.0f, sy = (float) getHeight() / 230.0f;
    // Top and height are truncated separately: at height 115, row 1 starts at 19 (39 * 0.5) and is
    // 16 high.
    return { 0, (int) ((float) rowTop[r] * sy), (int) (200.0f * sx), (int) ((float) (rowBottom[r] - rowTop[r]) * sy) };
}

int QuorvelFxStrip::rowAt (int x, int y) const noexcept
{
    const float sx = (float) getWidth() / 200.0f;
    if (x < 0 || x >= (int) (200.0f * sx))
        return -1;
    for (int i = 0; i < 6; ++i)
    {
        const auto r = rowBounds (i);
        if (y >= r.getY() && y < r.getY() + r.getHeight())
            return i;
    }
    return -1;
}

bool QuorvelFxStrip::hitTest (int x, int y)
{
    // The gaps between rows are refused, so a click there goes to the component underneath.
    return rowAt (x, y) >= 0;
}

void QuorvelFxStrip::mouseUp (const juce::MouseEvent& e)
{
    const int row = rowAt (e.x, e.y);
    if (row < 0 || e.mouseWasDraggedSinceMouseDown())
        return;
    // The switch part is the left 52 of 200 design units: 26 pixels in a strip 100 wide.
    if (e.x < (int) ((float) getWidth() / 200.0f * 52.0f))
    {
        if (onToggle)
            onToggle (row);
    }
    else if (onOpen)
        onOpen (row);
}

void QuorvelFxStrip::refresh()
{
    const int lane = channel ? channel() : -1;
    std::uint32_t bits = 0;
    for (int i = 0; i < 6; ++i)
        if (processor.getChannelFx (lane, i).on)
            bits |= 1u << i;
    // onBits starts with all 32 bits set, which six flags (at most 63) cannot equal, so the first
    // refresh repaints.
    if (bits != onBits)
    {
        onBits = bits;
        repaint();
    }
}

void QuorvelFxStrip::paint (juce::Graphics& g)
{
    const auto dimmed = backdrop ? backdrop (g) : Backdrop();
    for (int i = 0; i < 6; ++i)
    {
        const auto r = rowBounds (i);
        if ((onBits & (1u << i)) == 0)
        {
            juce::Path clip;
            clip.addRoundedRectangle (r.toFloat(), 6.0f);
            if (dimmed.image.isValid())
            {
                const juce::Graphics::ScopedSaveState state (g);
                g.reduceClipRegion (clip);
                g.setOpacity (1.0f); // an image is drawn at the alpha of the colour set last
                // Copied pixel for pixel, never resampled.
                g.setImageResamplingQuality (juce::Graphics::lowResamplingQuality);
                g.drawImageTransformed (dimmed.image, dimmed.placement);
            }
            else
            {
                g.setColour (juce::Colour (0xb00f0917));
                g.fillPath (clip);
            }
        }
        if (i == selectedEffect)
        {
            // Inside the row on all four sides: the rows span the strip's whole
            // width, so an outline around them would lose its left and right sides.
            constexpr float line = 2.2f;
            g.setColour (juce::Colour (0xfff0e8ff));
            g.drawRoundedRectangle (r.toFloat().reduced (std::min (0.5f * line, 0.5f * (float) r.getWidth()),
                                                         std::min (0.5f * line, 0.5f * (float) r.getHeight())),
                                    6.0f, line);
        }
    }
}
