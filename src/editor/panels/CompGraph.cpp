/*
 * Samples one lane's compressor level and gain reduction into two ring buffers on a timer and
 * paints them as a scrolling plot, with a threshold line that the mouse moves. Both rings share
 * writeIndex: the timer writes there and advances it, so afterwards it points at the oldest
 * reading, where painting starts. Mouse input changes no parameter here; it goes out through
 * onThreshold, and the line moves once params holds the new value. Each paint records the
 * threshold, make-up and drag state it drew, and the timer compares against them to decide whether
 * another paint is needed.
 */
#include "editor/panels/CompGraph.h"
#include "editor/widgets/OnScreen.h"

#include "editor/widgets/CaptionFit.h"
#include "effects/DspCommon.h"

#include <algorithm>
#include <cmath>

namespace
{
// Bottom of the plot's scale; it also stands for silence and for no valid lane.
constexpr float floorDb = -60.0f;
} // namespace

QuorvelCompGraph::QuorvelCompGraph (QuorvelAudioProcessor& p, std::function<int()> channel)
    : processor (p), currentChannel (std::move (channel))
{
    // The header leaves levels without initial values, so they are filled here; the graph starts
    // as a flat line at the bottom.
    levels.fill (floorDb);
    setInterceptsMouseClicks (true, false);
}

QuorvelCompGraph::~QuorvelCompGraph()
{
    stopTimer();
}

// Inverse of yOf in paint, so the two must change together. At height 68 the plot is 60 pixels
// high, one per dB: y 22.3 gives -18.3, doubled and rounded to -37, then halved to -18.5. The
// divisor is at least 1, so a component of 8 pixels or less does not divide by zero, and a drag
// beyond the plot is held at 0 or -60.
float QuorvelCompGraph::thresholdAt (float y) const noexcept
{
    const float ph = (float) std::max (0, getHeight() - 8);
    const float t = (4.0f + ph - y) * 60.0f / std::max (ph, 1.0f) - 60.0f;
    const float rounded = std::round (t * 2.0f) * 0.5f; // std::round takes halves away from zero
    return std::clamp (rounded, floorDb, 0.0f);
}

juce::String QuorvelCompGraph::sideText() const
{
    // The newest reading sits one slot behind writeIndex. Adding historySize first keeps the
    // remainder from going negative: writeIndex 0 gives slot 149.
    const auto newest = (size_t) ((writeIndex + historySize - 1) % historySize);
    const float reduction = std::clamp (-reductions[newest], 0.0f, 24.0f);
    // An exact zero is passed as plain 0, since negating it would give a negative zero.
    return juce::String (reduction > 0.0f ? -reduction : 0.0f, 1);
}

void QuorvelCompGraph::sendThreshold (float y)
{
    if (onThreshold)
        onThreshold (thresholdAt (y));
}

void QuorvelCompGraph::mouseMove (const juce::MouseEvent&)
{
    setMouseCursor (juce::MouseCursor::UpDownResizeCursor);
}

void QuorvelCompGraph::mouseDown (const juce::MouseEvent& e)
{
    dragging = true;
    // Without a channel callback the lane is -1, the same value that means no drag.
    dragLane = currentChannel ? currentChannel() : -1;
    sendThreshold (e.position.y);
}

void QuorvelCompGraph::mouseDrag (const juce::MouseEvent& e)
{
    sendThreshold (e.position.y);
}

void QuorvelCompGraph::mouseUp (const juce::MouseEvent&)
{
    dragging = false;
    dragLane = -1;
    // Sends no threshold, as the last press or drag already did; the repaint takes the line back
    // to its dimmer shade.
    repaint();
}

void QuorvelCompGraph::mouseDoubleClick (const juce::MouseEvent&)
{
    // The presses of the double click have already sent the threshold under the pointer through
    // mouseDown; this replaces it with -18 dB.
    if (onThreshold)
        onThreshold (-18.0f);
}

void QuorvelCompGraph::visibilityChanged()
{
    if (isVisible())
        startTimerHz (sampleHz);
    else
        stopTimer();
}

void QuorvelCompGraph::timerCallback()
{
    if (! quorvelShowing (*this))
        return;

    const int lane = currentChannel ? currentChannel() : -1;
    float level = floorDb, reduction = 0.0f;
    if (lane >= 0 && lane < QuorvelAudioProcessor::laneCount)
    {
        // The level has a floor but no ceiling: above 0 dB it is stored as it is, and the clip
        // region in paint cuts it off. Reduction is held at 0 or below, which the hold and the
        // side bar rely on.
        level = std::max (floorDb, QuorvelFx::finiteOr (processor.compLevel[(size_t) lane].load(), floorDb));
        reduction = std::min (0.0f, QuorvelFx::finiteOr (processor.compGainReduction[(size_t) lane].load(), 0.0f));
    }
    const auto previous = (size_t) ((writeIndex + historySize - 1) % historySize);
    // Compared before the slot is overwritten. The count must reach 150, not 149: at 149 the ring
    // is uniform, but the picture before this reading still held one older value. The cap keeps
    // the count from growing without end.
    sameRun = level == levels[previous] && reduction == reductions[previous] ? std::min (sameRun + 1, historySize) : 0;
    levels[(size_t) writeIndex] = level;
    reductions[(size_t) writeIndex] = reduction;

    // The hold follows a deeper reduction at once and returns 6 dB a second.
    const float heldBefore = grHold;
    // At 60 ticks a second, a hold of -8 dB takes about 80 ticks, or 1.3 seconds, to return to 0
    // once the reduction has ended.
    if (reduction < grHold)
        grHold = reduction;
    else
        grHold = grHold + 0.1f < 0.0f ? grHold + 0.1f : 0.0f;

    writeIndex = (writeIndex + 1) % historySize;
    // Before and after this reading the history was one reading throughout: the
    // picture is the same unless the hold, the threshold or the make-up moved.
    const bool still = sameRun >= historySize && grHold == heldBefore && params.v[0] == paintedThreshold
                       && params.v[5] == paintedMakeup && dragging == paintedDragging;
    if (! still)
        repaint();
}

// Everything sits 4 pixels inside the edge. The right 24 pixels are kept for the reduction bar, 14
// wide after a gap of 10: at width 208 the plot runs from 4 to 180 and the bar from 190 to 204.
void QuorvelCompGraph::paint (juce::Graphics& g)
{
    const int W = getWidth(), H = getHeight();
    g.setColour (juce::Colours::black);
    g.fillRoundedRectangle (getLocalBounds().toFloat(), 3.0f);

    const float iw = (float) std::max (0, W - 8), ih = (float) std::max (0, H - 8);
    const float left = 4.0f, top = 4.0f, bottom = 4.0f + ih;
    const float pw = iw - std::min (iw, 24.0f), right = 4.0f + pw;
    const float bw = std::min (iw, 14.0f), barX = 4.0f + iw - bw;
    // Below 52 pixels the scale figures and the text under the bar are dropped, and the bar gets
    // back the 12 pixels that the text would use.
    const bool tall = H >= 52;
    const float bh = std::max (0.0f, ih - (tall ? 12.0f : 0.0f));
    const auto yOf = [bottom, ih] (float db) { return bottom - (db + 60.0f) * ih / 60.0f; };
    const float threshold = params.v[0], makeup = params.v[5];
    paintedThreshold = threshold;
    paintedMakeup = makeup;
    paintedDragging = dragging;

    {
        // The clip ends with this block, because the bar and the captions that follow lie partly
        // outside the plot.
        const juce::Graphics::ScopedSaveState clip (g);
        g.reduceClipRegion (juce::Rectangle<float> (left, top, pw, ih).toNearestInt());

        g.setColour (juce::Colour (0x1fffffff));
        for (float db : { -12.0f, -24.0f, -36.0f, -48.0f })
            g.drawHorizontalLine ((int) yOf (db), left, right);

        juce::Path inputArea, outputArea, band, inputLine;
        inputArea.startNewSubPath (left, bottom);
        outputArea.startNewSubPath (left, bottom);
        std::array<juce::Point<float>, historySize> inputs, lows;
        for (int i = 0; i < historySize; ++i)
        {
            // Walks from the oldest reading at the left edge to the newest at the right; 150
            // points make 149 gaps.
            const auto k = (size_t) ((writeIndex + i) % historySize);
            const float x = left + (float) i * pw / (float) (historySize - 1);
            // A level of -10 dB with 8 dB of reduction and 3 dB of make-up is drawn at -15.
            const float output = std::clamp (levels[k] + reductions[k] + makeup, floorDb, 0.0f);
            const juce::Point<float> in (x, yOf (levels[k])), out (x, yOf (output));
            inputArea.lineTo (in);
            outputArea.lineTo (out);
            if (i == 0)
                inputLine.startNewSubPath (in);
            else
                inputLine.lineTo (in);
            inputs[(size_t) i] = in;
            // Larger y is lower on screen, so this takes the lower of the two curves. Where
            // make-up lifts the output above the input, the band shrinks to no height instead of
            // turning over.
            lows[(size_t) i] = { x, std::max (in.y, out.y) };
        }
        inputArea.lineTo (right, bottom);
        inputArea.closeSubPath();
        outputArea.lineTo (right, bottom);
        outputArea.closeSubPath();
        band.startNewSubPath (inputs[0]);
        for (size_t i = 1; i < inputs.size(); ++i)
            band.lineTo (inputs[i]);
        // Returns along the lower edge, right to left, to close the outline. Testing before the
        // decrement lets the unsigned index stop at 0 without wrapping.
        for (size_t i = lows.size(); i-- > 0;)
            band.lineTo (lows[i]);
        band.closeSubPath();

        g.setColour (juce::Colour (0xff6b6b6b));
        g.fillPath (inputArea);
        g.setColour (juce::Colour (0xffc9c9c9).withAlpha (0.85f));
        g.fillPath (outputArea);
        g.setColour (juce::Colour (0xffff8a1e).withAlpha (0.95f));
        g.fillPath (band);
        g.setColour (juce::Colours::white.withAlpha (0.35f));
        g.strokePath (inputLine, juce::PathStrokeType (1.0f));

        const float ty = yOf (threshold);
        g.setColour (juce::Colour (0xffffd000).withAlpha (dragging ? 1.0f : 0.9f));
        g.drawHorizontalLine ((int) ty, left, right);
        g.fillRect (juce::Rectangle<float> (left, ty - 3.0f, 5.0f, 7.0f));
    }

    g.setColour (juce::Colour (0xffe8dcc4));
    float textY = yOf (threshold) - 12.0f;
    // The caption sits 12 pixels above the line but stays inside the plot: at 0 dB it would start
    // at y -8 and is moved to 4.
    textY = textY < top ? top : std::min (textY, bottom - 11.0f);
    bool whole = QuorvelCaption::draw (g, "THR " + juce::String (threshold, 1) + " dB",
                                       juce::Rectangle<float> (left + 7.0f, textY, 80.0f, 11.0f),
                                       juce::Font (tall ? 9.0f : 8.0f), juce::Justification::centredLeft);

    if (tall)
    {
        g.setColour (juce::Colour (0xff8f8068));
        g.drawText ("0", juce::Rectangle<float> (right - 14.0f, top, 13.0f, 10.0f), juce::Justification::centredRight, false);
        g.drawText ("-60", juce::Rectangle<float> (right - 24.0f, bottom - 10.0f, 23.0f, 10.0f),
                    juce::Justification::centredRight, false);
    }

    const auto newest = (size_t) ((writeIndex + historySize - 1) % historySize);
    const float reduction = std::clamp (-reductions[newest], 0.0f, 24.0f);
    g.setColour (juce::Colour (0xff0b0906));
    g.fillRect (juce::Rectangle<float> (barX, top, bw, bh));
    g.setColour (juce::Colour (0xffff8a1e));
    // Grows downward from the top with 24 dB as full height, so 8 dB of reduction fills a third.
    g.fillRect (juce::Rectangle<float> (barX, top, bw, std::max (0.0f, bh * reduction / 24.0f)));
    g.setColour (juce::Colours::white.withAlpha (0.85f));
    g.drawHorizontalLine ((int) (top + std::clamp (-grHold, 0.0f, 24.0f) * bh / 24.0f), barX, barX + bw);

    if (tall)
    {
        g.setColour (juce::Colour (0xffe8dcc4));
        // The draw call stands before "&& whole" so that the figure is painted even when the first
        // caption's result was false.
        whole = QuorvelCaption::draw (g, sideText(), juce::Rectangle<float> (barX - 6.0f, top + bh + 1.0f, bw + 12.0f, 11.0f),
                                      juce::Font (8.5f), juce::Justification::centred)
             && whole;
    }
    QuorvelCaption::note (*this, whole);

    g.setColour (juce::Colour (0xff3a3a3a));
    g.drawRoundedRectangle (0.5f, 0.5f, std::max (0.0f, (float) W - 1.0f), std::max (0.0f, (float) H - 1.0f), 3.0f, 1.0f);
}
