/*
 * Edits the sidechain pump record of the selected lane and previews its duck shapes as curves.
 * refresh copies the lane's record into `record` and the controls; every control callback and tile
 * click goes through push, which changes one field of that copy and sends the whole record to the
 * processor. A send needs the selected lane to be the one in lastLane, which refresh sets, so a
 * lane has to be read before it can be edited. paint draws from `record`, not from the controls,
 * and uses the tile and caption areas that resized worked out.
 */
#include "editor/panels/PumpPanel.h"

#include "effects/SidechainPump.h"

#include <algorithm>
#include <cmath>

namespace
{
using QuorvelSkin::lightText;

// Source-box rows 2..10 in the rows' default screen order, with their lanes.
const int visualLanes[9] = { 0, 5, 2, 1, 3, 4, 6, 7, 8 };
// Entry i names lane visualLanes[i], so the two arrays must keep the same order: entry 1 is BASS
// on lane 5.
const char* const visualNames[9] = { "KICK", "BASS", "HAT", "CLAP", "PERC 1", "PERC 2", "SYNTH", "VOCAL", "TOP LOOP" };
// Combo box ids start at 1 because 0 means nothing is selected. In the record a source of -1 is
// the auto kick, 0 to 8 are lanes and 9 is the host beat.
constexpr int autoKickId = 1, hostBeatId = 11, hostBeatSource = 9;

// refresh skips its update when this returns true, so a field missing here could change elsewhere
// without the panel showing it.
bool sameRecord (const QuorvelPump::Params& a, const QuorvelPump::Params& b) noexcept
{
    return a.on == b.on && a.depth == b.depth && a.release == b.release && a.shape == b.shape && a.source == b.source;
}
} // namespace

juce::Colour QuorvelPumpPanel::paletteColour (int i)
{
    static const juce::Colour palette[8] = { juce::Colour (0xffff287b), juce::Colour (0xff18e0ff), juce::Colour (0xffffd000),
                                             juce::Colour (0xffb4ff43), juce::Colour (0xffff8a00), juce::Colour (0xffb04bff),
                                             juce::Colour (0xff3d8bff), juce::Colour (0xffff4b3a) };
    // The remainder of a negative number is negative in C++, hence the second step: -1 gives -1,
    // then 7, the last colour.
    return palette[((i % 8) + 8) % 8];
}

int QuorvelPumpPanel::engineOfVisual (int i)
{
    return visualLanes[std::clamp (i, 0, 8)];
}

// Reverses the mapping in push: source 5 is found at entry 1 and gives id 3, and id 3 leads back
// to lane 5.
int QuorvelPumpPanel::idOfSource (int source)
{
    if (source == -1)
        return autoKickId;
    if (source == hostBeatSource)
        return hostBeatId;
    for (int i = 0; i < 9; ++i)
        if (visualLanes[i] == source)
            return i + 2;
    // A source outside the known values is shown as the first row, KICK. The record keeps its own
    // value until the source box is changed.
    return 2;
}

// push, refresh and paint call the two callbacks without testing them, so neither may be empty.
QuorvelPumpPanel::QuorvelPumpPanel (QuorvelAudioProcessor& p, std::function<int()> channel,
                                    std::function<juce::String()> channelName)
    : processor (&p), currentChannel (std::move (channel)), currentChannelName (std::move (channelName))
{
    setMouseCursor (juce::MouseCursor::NormalCursor);

    sidechainButton.setColour (juce::ToggleButton::textColourId, juce::Colour (0xffc2185b));
    sidechainButton.setColour (juce::ToggleButton::tickColourId, lightText);
    sidechainButton.setTooltip ("Sidechain: duck the selected channel every time the source channel hits");
    sidechainButton.onClick = [this] { push (sidechainControl); };
    addAndMakeVisible (sidechainButton);

    sourceBox.addItem ("SRC: AUTO KICK", autoKickId);
    for (int i = 0; i < 9; ++i)
        sourceBox.addItem (juce::String ("SRC: ") + visualNames[i], i + 2);
    sourceBox.addItem ("SRC: HOST BEAT", hostBeatId);
    sourceBox.setSelectedId (autoKickId, juce::dontSendNotification);
    sourceBox.setColour (juce::ComboBox::outlineColourId, juce::Colour (0xff7846be));
    sourceBox.setColour (juce::ComboBox::backgroundColourId, juce::Colour (0xff261638));
    sourceBox.setColour (juce::ComboBox::textColourId, lightText);
    sourceBox.setColour (juce::ComboBox::arrowColourId, lightText);
    sourceBox.setTooltip ("Channel that triggers the sidechain (its steps; loops are followed by onset detection). "
                          "AUTO KICK = the kick channel.");
    sourceBox.onChange = [this] { push (sourceControl); };
    addAndMakeVisible (sourceBox);

    setupSlider (depthSlider, 0.0, 95.0, juce::Colour (0xffc2185b), "DEPTH: how far the channel ducks on each trigger",
                 depthControl);
    setupSlider (releaseSlider, 10.0, 100.0, juce::Colour (0xffe0620f),
                 "RELEASE: how long the channel takes to come back (fraction of a beat)", releaseControl);
    releaseSlider.setValue (record.release * 100.0, juce::dontSendNotification);
}

QuorvelPumpPanel::~QuorvelPumpPanel() = default;

void QuorvelPumpPanel::setupSlider (juce::Slider& slider, double low, double high, juce::Colour track,
                                    const juce::String& tooltip, Control control)
{
    slider.setSliderStyle (juce::Slider::LinearHorizontal);
    slider.setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
    // Whole percent steps mean the slider can show a rounded value: a stored depth of 0.333
    // appears as 33.
    slider.setRange (low, high, 1.0);
    slider.setColour (juce::Slider::trackColourId, track);
    slider.setColour (juce::Slider::thumbColourId, lightText);
    slider.setColour (juce::Slider::backgroundColourId, juce::Colour (0xff3d2c60));
    slider.setTooltip (tooltip);
    slider.onValueChange = [this, control] { push (control); };
    // If the selected lane changes during the drag, push sends nothing and sets lastLane to -1.
    // Going back to the first lane within the same drag does not resume sending, since refresh
    // does not read while the slider is held.
    slider.onDragStart = [this] { guard.begin (currentChannel()); };
    slider.onDragEnd = [this] { guard.end(); };
    addAndMakeVisible (slider);
}

void QuorvelPumpPanel::push (Control moved, int shape)
{
    // A refused send leaves `record` untouched, and the control keeps its moved position until
    // refresh reads the lane again.
    const int lane = guard.check (currentChannel(), lastLane);
    if (lane >= 0)
    {
        // Only the moved control is copied: the others show rounded values.
        switch (moved)
        {
            case sidechainControl: record.on = sidechainButton.getToggleState(); break;
            case depthControl: record.depth = (float) depthSlider.getValue() / 100.0f; break;
            case releaseControl: record.release = (float) releaseSlider.getValue() / 100.0f; break;
            case sourceControl:
            {
                const int id = sourceBox.getSelectedId();
                // Id 1 and an empty selection (0) both become the auto kick, -1. Id 11 becomes 9,
                // and the ids between are rows: id 3 is entry 1, lane 5.
                record.source = id < 2 ? -1 : (id == hostBeatId ? hostBeatSource : engineOfVisual (id - 2));
                break;
            }
            case shapeControl: record.shape = shape; break;
        }
        processor->setChannelPump (lane, record);
    }
    repaint();
}

void QuorvelPumpPanel::mouseDown (const juce::MouseEvent& e)
{
    // A press in the gaps between tiles matches none of them and sends nothing.
    for (int i = 0; i < (int) shapeTiles.size(); ++i)
    {
        if (! shapeTiles[(size_t) i].contains (e.getPosition()))
            continue;
        push (shapeControl, i);
        return;
    }
}

void QuorvelPumpPanel::refresh()
{
    // Setting a slider that is being held would pull it away from the mouse.
    if (depthSlider.isMouseButtonDown() || releaseSlider.isMouseButtonDown())
        return;
    const int lane = currentChannel();
    const auto read = processor->getChannelPump (lane);
    // The lane is compared as well as the record: two lanes may hold equal records, yet the title
    // and lastLane must follow the new one.
    if (lane == lastLane && sameRecord (read, record))
        return;
    // lastLane and `record` must change together, because push takes lastLane as the sign that the
    // copy belongs to that lane.
    lastLane = lane;
    record = read;
    // The controls are set without notification. Otherwise their callbacks would call push and
    // write the rounded values back, turning a depth of 0.333 into 0.33.
    sidechainButton.setToggleState (read.on, juce::dontSendNotification);
    depthSlider.setValue (read.depth * 100.0, juce::dontSendNotification);
    releaseSlider.setValue (read.release * 100.0, juce::dontSendNotification);
    sourceBox.setSelectedId (idOfSource (read.source), juce::dontSendNotification);
    repaint();
}

void QuorvelPumpPanel::resized()
{
    // Rows are cut from the top, each taking at most the height that is left, so in a short panel
    // the lower ones end up empty. All of them fit from a height of 192: 180 for rows and gaps
    // plus the margin of 6 above and below.
    auto r = getLocalBounds().reduced (6);
    const int w = r.getWidth();
    sidechainButton.setBounds (r.removeFromTop (std::min (r.getHeight(), 22)).withWidth (std::min (w, 102)));
    r.removeFromTop (std::min (r.getHeight(), 4));
    sourceBox.setBounds (r.removeFromTop (std::min (r.getHeight(), 22)));
    r.removeFromTop (std::min (r.getHeight(), 4));
    const int cw = w / 4;
    // Two rows of four tiles, placed without cutting them from the area; the 84 pixels removed
    // afterwards cover both rows (78) and a gap of 6. With a panel width of 212, cw is 50 and tile
    // 5 sits 50 right and 40 down, 48 wide.
    for (int i = 0; i < 8; ++i)
        shapeTiles[(size_t) i] = { r.getX() + (i % 4) * cw, r.getY() + (i / 4) * 40, cw - 2, 38 };
    r.removeFromTop (std::min (r.getHeight(), 84));
    auto depthRow = r.removeFromTop (std::min (r.getHeight(), 22));
    depthCaption = depthRow.removeFromLeft (std::min (w, 46));
    depthSlider.setBounds (depthRow);
    auto releaseRow = r.removeFromTop (std::min (r.getHeight(), 22));
    releaseCaption = releaseRow.removeFromLeft (std::min (w, 46));
    releaseSlider.setBounds (releaseRow);
}

void QuorvelPumpPanel::paint (juce::Graphics& g)
{
    const auto b = getLocalBounds().toFloat();
    // The accent follows the on flag, so switching the sidechain makes the backdrop draw its
    // picture again.
    backdrop.paint (g, *this, b, 6.0f, juce::Colour (record.on ? 0xffe82b82u : 0xffb08a58u));

    g.setColour (lightText);
    // The title starts at 110, just right of the sidechain button, which ends at 108 at most.
    painted.draw (g, "title", currentChannelName(),
                  juce::Rectangle<float> (b.getX() + 110.0f, b.getY() + 6.0f, std::max (b.getWidth() - 116.0f, 0.0f),
                                          std::min (std::max (b.getHeight() - 12.0f, 0.0f), 22.0f)),
                  juce::Font (11.0f, juce::Font::bold), juce::Justification::centredRight);
    const juce::Font captionFont (10.0f, juce::Font::bold);
    g.setColour (juce::Colour (0xffc2185b));
    painted.draw (g, "DEPTH.caption", "DEPTH", depthCaption, captionFont, juce::Justification::centredLeft);
    g.setColour (juce::Colour (0xffff9a3c));
    painted.draw (g, "RELEASE.caption", "RELEASE", releaseCaption, captionFont, juce::Justification::centredLeft);

    // The preview never ducks less than 35 %, so every shape stays readable.
    const float depth = std::max (std::clamp (record.depth, 0.0f, 0.95f), 0.35f);
    // The lower limit keeps the division by release below finite.
    const float release = std::clamp (record.release, 0.1f, 1.0f);
    const int chosen = std::clamp (record.shape, 0, QuorvelPump::shapeCount - 1);
    for (int i = 0; i < (int) shapeTiles.size(); ++i)
    {
        // A tile's curve costs more than the rest of the panel: only where the clip reaches.
        if (! g.clipRegionIntersects (shapeTiles[(size_t) i].expanded (2)))
            continue;
        const auto t = shapeTiles[(size_t) i].toFloat();
        const float tx = t.getX(), ty = t.getY(), tw = t.getWidth(), th = t.getHeight();
        const auto c = paletteColour (i).darker (0.4f);
        const bool isChosen = i == chosen;
        g.setColour (isChosen ? c.withAlpha (0.28f) : juce::Colour (0xff0f0917));
        g.fillRoundedRectangle (t, 3.0f);

        const int n = (int) tw;
        if (n >= 4)
        {
            // For n = 4 the span would be 0 and the division 0 / 0; with 1 the curve is a single
            // point.
            const int span = std::max (n - 4, 1);
            juce::Path curve;
            for (int k = 0; k <= n - 4; ++k)
            {
                // The tile's width stands for the longest release, so a shorter one finishes
                // earlier: at 0.5, a quarter of the way across gives d = 0.5, and from the middle
                // on d stays 1.
                const float d = std::clamp (((float) k / (float) span) / release, 0.0f, 1.0f);
                // Height shows the remaining gain. In a tile 38 high, full gain lies at ty + 10
                // and silence at ty + 34; a depth of 0.5 where the shape is 1 gives ty + 22.
                const float y = (ty + th - 4.0f) - (1.0f - depth * QuorvelPump::shapeCurve (i, d)) * (th - 14.0f);
                if (k == 0)
                    curve.startNewSubPath (tx + 2.0f, y);
                else
                    curve.lineTo (tx + 2.0f + (float) k, y);
            }
            if (isChosen)
            {
                // The fill closes a copy along the bottom, so the curve stroked afterwards stays
                // open and gets no side or bottom lines.
                auto area = curve;
                area.lineTo (tx + tw - 2.0f, ty + th - 4.0f);
                area.lineTo (tx + 2.0f, ty + th - 4.0f);
                area.closeSubPath();
                g.setColour (c.withAlpha (0.35f));
                g.fillPath (area);
            }
            // The chosen curve is bright while the sidechain is on and slightly faded while it is
            // off; the other shapes stay fainter in both cases.
            g.setColour (isChosen ? (record.on ? c.brighter (0.2f) : c.withAlpha (0.8f)) : c.withAlpha (0.55f));
            g.strokePath (curve, juce::PathStrokeType (isChosen ? 1.8f : 1.2f));
        }

        g.setColour (isChosen ? lightText : c.withAlpha (0.9f));
        painted.draw (g, QuorvelPump::shapeName (i), QuorvelPump::shapeName (i), t.withHeight (11.0f),
                      juce::Font (8.5f, juce::Font::bold), juce::Justification::centred);
        g.setColour (isChosen ? c : c.withAlpha (0.35f));
        g.drawRoundedRectangle (tx + 0.5f, ty + 0.5f, std::max (tw - 1.0f, 0.0f), std::max (th - 1.0f, 0.0f), 3.0f,
                                isChosen ? 1.8f : 1.0f);
    }
}
