#include "editor/panels/FxPanel.h"

#include "effects/DspCommon.h"
#include "processor/LaneAccess.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr juce::uint32 accents[] = { 0xffc2185b, 0xffe0620f, 0xffb98200, 0xff1782b8, 0xff8a3fc0, 0xff2f8a3f };
constexpr int stereoStyleRow = 0, stereoBassHzRow = 3, stereoBassMonoRow = 7;

bool sameRecord (const QuorvelFx::Params& a, const QuorvelFx::Params& b) noexcept
{
    if (a.on != b.on)
        return false;
    for (int i = 0; i < 8; ++i)
        if (a.v[i] != b.v[i])
            return false;
    return true;
}

void colourButton (juce::TextButton& b, juce::uint32 background, juce::uint32 text)
{
    b.setColour (juce::TextButton::buttonColourId, juce::Colour (background));
    b.setColour (juce::TextButton::textColourOffId, juce::Colour (text));
    b.setColour (juce::TextButton::textColourOnId, juce::Colour (text));
}

void colourSwitch (juce::TextButton& b)
{
    b.setClickingTogglesState (true);
    b.setColour (juce::TextButton::buttonColourId, juce::Colour (0xff2a1f45));
    b.setColour (juce::TextButton::buttonOnColourId, juce::Colour (0xff3fcf5a));
    b.setColour (juce::TextButton::textColourOffId, juce::Colours::white);
    b.setColour (juce::TextButton::textColourOnId, juce::Colour (0xff08130a));
}
} // namespace

juce::Colour QuorvelFxPanel::accentOf (int e) noexcept
{
    return juce::Colour (accents[std::clamp (e, 0, 5)]);
}

bool QuorvelFxPanel::hasKnob (int e, int row) noexcept
{
    if (e < 0 || e > 5 || row < 0 || row >= QuorvelFx::paramCount (e))
        return false;
    if (e == QuorvelFx::stereo)
        return row == 3 || row == 4 || row == 6;
    return QuorvelFx::spec (e, row).choices == nullptr;
}

bool QuorvelFxPanel::showsBox (int row) const noexcept
{
    return effect >= 0 && effect != QuorvelFx::stereo && row < QuorvelFx::paramCount (effect)
        && QuorvelFx::spec (effect, row).choices != nullptr;
}

QuorvelFxPanel::QuorvelFxPanel (QuorvelAudioProcessor& p, std::function<int()> channel,
                                std::function<juce::String()> channelName)
    : processor (p), currentChannel (std::move (channel)), currentChannelName (std::move (channelName)),
      compGraph (p, [this] { return currentChannel ? currentChannel() : -1; })
{
    powerButton.setMouseCursor (juce::MouseCursor::PointingHandCursor);
    powerButton.onClick = [this]
    {
        if (! syncing)
            push (-1);
    };
    addAndMakeVisible (powerButton);

    colourButton (resetButton, 0xff160c24, 0xfff0e8ff);
    colourButton (closeButton, 0xff160c24, 0xfff0e8ff);
    resetButton.onClick = [this]
    {
        if (effect < 0)
            return;
        processor.resetChannelFx (currentChannel(), effect);
        lastLane = -1;
        refresh();
    };
    closeButton.onClick = [this]
    {
        if (onClose)
            onClose();
    };
    addAndMakeVisible (resetButton);
    addAndMakeVisible (closeButton);

    for (size_t i = 0; i < styleButtons.size(); ++i)
    {
        auto& b = styleButtons[i];
        colourSwitch (b);
        b.setRadioGroupId (styleGroup);
        b.onClick = [this, &b]
        {
            if (! syncing && b.getToggleState())
                push (stereoStyleRow);
        };
        addChildComponent (b);
    }
    colourSwitch (bassMonoButton);
    bassMonoButton.onClick = [this]
    {
        knobs[stereoBassHzRow].setEnabled (effect != QuorvelFx::stereo || bassMonoButton.getToggleState());
        repaint();
        if (! syncing)
            push (stereoBassMonoRow);
    };
    addChildComponent (bassMonoButton);

    for (int i = 0; i < slotCount; ++i)
    {
        auto& knob = knobs[(size_t) i];
        knob.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
        knob.setTextBoxStyle (juce::Slider::TextBoxBelow, false, 66, 18);
        knob.setLookAndFeel (&knobLook);
        knob.setColour (juce::Slider::rotarySliderFillColourId, juce::Colour (0xffb98200));
        knob.setColour (juce::Slider::thumbColourId, juce::Colour (0xffb98200));
        knob.setColour (juce::Slider::rotarySliderOutlineColourId, juce::Colour (0x55402a14));
        knob.setColour (juce::Slider::textBoxTextColourId, juce::Colours::white);
        knob.setColour (juce::Slider::textBoxBackgroundColourId, juce::Colour (0xff0f0917));
        knob.setColour (juce::Slider::textBoxOutlineColourId, juce::Colour (0xff7846be));
        knob.onValueChange = [this, i]
        {
            // A knob that setEffect hid (or a hidden panel) may still be under a
            // drag; only a knob the user can see sends.
            if (! syncing && knobs[(size_t) i].isVisible())
                push (i);
        };
        knob.onDragStart = [this, i]
        {
            knobDragLane = currentChannel();
            if (effect != QuorvelFx::stereo)
                return;
            endGesture();
            processor.stereoGesture (knobDragLane, i + 1, true);
            gestureLane = knobDragLane;
            gestureSlot = i + 1;
        };
        knob.onDragEnd = [this]
        {
            knobDragLane = -1;
            endGesture();
        };
        addChildComponent (knob);

        auto& box = boxes[(size_t) i];
        box.setLookAndFeel (&knobLook);
        box.setColour (juce::ComboBox::backgroundColourId, juce::Colour (0xff0f0917));
        box.setColour (juce::ComboBox::textColourId, juce::Colours::white);
        box.setColour (juce::ComboBox::outlineColourId, juce::Colour (0xff7846be));
        box.setColour (juce::ComboBox::arrowColourId, juce::Colours::white);
        box.onChange = [this, i]
        {
            if (! syncing)
                push (i);
        };
        addChildComponent (box);
    }

    compGraph.onThreshold = [this] (float db) { knobs[0].setValue (db, juce::sendNotificationSync); };
    addChildComponent (compGraph);
}

QuorvelFxPanel::~QuorvelFxPanel()
{
    endGesture();
    for (auto& knob : knobs)
        knob.setLookAndFeel (nullptr);
    for (auto& box : boxes)
        box.setLookAndFeel (nullptr);
    compGraph.stopTimer();
}

void QuorvelFxPanel::endGesture()
{
    if (gestureSlot < 0)
        return;
    processor.stereoGesture (gestureLane, gestureSlot, false);
    gestureLane = gestureSlot = -1;
}

void QuorvelFxPanel::visibilityChanged()
{
    if (! isVisible())
        endGesture();
}

bool QuorvelFxPanel::anyKnobHeld() const
{
    return std::any_of (knobs.begin(), knobs.end(), [] (const juce::Slider& k) { return k.isMouseButtonDown(); });
}

void QuorvelFxPanel::setEffect (int e)
{
    if (e < -1 || e > 5)
        return;

    endGesture();
    effect = e;
    syncing = true;
    accent = accentOf (e);
    painted.clear(); // another page: other captions
    const int n = e < 0 ? 0 : QuorvelFx::paramCount (e);

    for (int i = 0; i < slotCount; ++i)
    {
        auto& knob = knobs[(size_t) i];
        auto& box = boxes[(size_t) i];
        knob.setVisible (false);
        box.setVisible (false);
        knob.setEnabled (true);
        if (i >= n || (e == QuorvelFx::stereo && ! hasKnob (e, i)))
            continue;

        const auto& row = QuorvelFx::spec (e, i);
        if (e == QuorvelFx::stereo || row.choices == nullptr)
        {
            knob.setRange (row.min, row.max, row.decimals > 0 ? 0.1 : 1.0);
            if (row.skewCentre > 0.0f)
                knob.setSkewFactorFromMidPoint (row.skewCentre);
            else
                knob.setSkewFactor (1.0);
            knob.setNumDecimalPlacesToDisplay (row.decimals);
            knob.setTextValueSuffix (row.unit != nullptr ? row.unit : "");
            knob.setColour (juce::Slider::textBoxOutlineColourId, accent.withAlpha (0.8f));
            knob.setColour (juce::Slider::rotarySliderFillColourId, accent);
            knob.setColour (juce::Slider::thumbColourId, accent);
            knob.setDoubleClickReturnValue (true, row.def);
            knob.setVisible (true);
        }
        else
        {
            box.clear (juce::dontSendNotification);
            box.setColour (juce::ComboBox::outlineColourId, accent);
            box.addItemList (juce::StringArray::fromTokens (row.choices, "|", ""), 1);
            box.setVisible (true);
        }
    }

    for (auto& b : styleButtons)
        b.setVisible (e == QuorvelFx::stereo);
    bassMonoButton.setVisible (e == QuorvelFx::stereo);

    syncing = false;
    lastLane = -1;
    layoutControls();
    refresh();
    repaint();
}

void QuorvelFxPanel::refresh()
{
    if (effect < 0 || ! isVisible() || anyKnobHeld())
        return;

    const int lane = currentChannel();
    const auto record = processor.getChannelFx (lane, effect);
    if (lane != lastLane || ! sameRecord (record, params))
    {
        lastLane = lane;
        params = record;
        syncing = true;
        powerButton.setToggleState (record.on, juce::dontSendNotification);
        for (int i = 0; i < QuorvelFx::paramCount (effect); ++i)
        {
            if (showsBox (i))
                boxes[(size_t) i].setSelectedId (juce::roundToInt (record.v[i]) + 1, juce::dontSendNotification);
            else if (hasKnob (effect, i))
                knobs[(size_t) i].setValue (record.v[i], juce::dontSendNotification);
        }
        if (effect == QuorvelFx::stereo)
        {
            const int style = juce::roundToInt (record.v[stereoStyleRow]);
            const int on = style < 1 ? 0 : std::min (style, 4);
            for (int i = 0; i < (int) styleButtons.size(); ++i)
                styleButtons[(size_t) i].setToggleState (i == on, juce::dontSendNotification);
            bassMonoButton.setToggleState (record.v[stereoBassMonoRow] > 0.5f, juce::dontSendNotification);
            knobs[stereoBassHzRow].setEnabled (bassMonoButton.getToggleState());
        }
        syncing = false;
        repaint();
    }

    if (effect == QuorvelFx::compressor)
        compGraph.params = params;
    if (effect == QuorvelFx::compressor || effect == QuorvelFx::stereo)
        repaint (meterArea);
}

void QuorvelFxPanel::push (int row)
{
    if (effect < 0 || row < -1 || row >= slotCount || ! isVisible())
        return;

    // A drag belongs to the lane it started on: after a row change it sends nothing.
    const int lane = currentChannel();
    const int dragLane = knobDragLane >= 0 ? knobDragLane : (compGraph.dragging ? compGraph.dragLane : -1);
    if (dragLane >= 0 && dragLane != lane)
    {
        lastLane = -1;
        return;
    }

    auto record = processor.getChannelFx (lane, effect);
    if (row < 0)
        record.on = powerButton.getToggleState();
    else if (effect == QuorvelFx::stereo && row == stereoStyleRow)
    {
        for (int i = 0; i < (int) styleButtons.size(); ++i)
            if (styleButtons[(size_t) i].getToggleState())
                record.v[stereoStyleRow] = (float) i;
    }
    else if (effect == QuorvelFx::stereo && row == stereoBassMonoRow)
        record.v[stereoBassMonoRow] = bassMonoButton.getToggleState() ? 1.0f : 0.0f;
    else if (showsBox (row))
    {
        const int id = boxes[(size_t) row].getSelectedId();
        if (id > 0)
            record.v[row] = (float) (id - 1);
    }
    else if (hasKnob (effect, row) && knobs[(size_t) row].isVisible())
        record.v[row] = (float) knobs[(size_t) row].getValue();

    record = QuorvelFx::clamp (effect, record);
    params = record;
    processor.setChannelFx (lane, effect, record);
    if (effect == QuorvelFx::compressor)
        compGraph.params = record;
    repaint();
}

void QuorvelFxPanel::resized()
{
    const bool small = isSmall();
    const int W = getWidth(), H = getHeight();
    const int m = small ? 5 : 8;
    auto inner = juce::Rectangle<int> (m, m, std::max (0, W - 2 * m), std::max (0, H - 2 * m));

    auto top = inner.removeFromTop (std::min (inner.getHeight(), small ? 22 : 26));
    closeButton.setBounds (top.removeFromRight (std::min (top.getWidth(), 26)));
    top.removeFromRight (std::min (top.getWidth(), 4));
    resetButton.setBounds (top.removeFromRight (std::min (top.getWidth(), 56)));
    top.removeFromRight (std::min (top.getWidth(), 4));
    powerButton.setBounds (top.removeFromLeft (std::min (top.getWidth(), 54)));

    titleArea = inner.removeFromTop (std::min (inner.getHeight(), small ? 14 : 22));
    inner.removeFromTop (std::min (inner.getHeight(), small ? 2 : 4));
    contentArea = inner;
    layoutControls();
}

void QuorvelFxPanel::layoutControls()
{
    if (effect < 0 || contentArea.isEmpty())
        return;

    const bool small = isSmall();
    int x = contentArea.getX(), y = contentArea.getY(), w = contentArea.getWidth(), h = contentArea.getHeight();
    meterArea = {};

    if (effect == QuorvelFx::compressor)
    {
        const int mh = std::min (h, 14);
        meterArea = { x, y + h - mh, w, mh };
        h -= mh;
        h -= std::min (h, 2);
        if (getHeight() >= 110)
        {
            const int gh = std::min (h, small ? std::max (26, h / 5) : std::min (62, h / 5));
            compGraph.setBounds (x, y, w, gh);
            compGraph.setVisible (true);
            const int gap = std::min (h - gh, small ? 2 : 4);
            y += gh + gap;
            h -= gh + gap;
        }
        else
            compGraph.setVisible (false);
    }
    else
        compGraph.setVisible (false);

    const int n = QuorvelFx::paramCount (effect);
    if (effect == QuorvelFx::stereo)
    {
        const int mh = std::min (h, 15);
        meterArea = { x, y + h - mh, w, mh };
        h -= mh;
        h -= std::min (h, 2);

        const int r = small ? 18 : 28;
        const int block = std::min (h, 2 * r + 4);
        const int r1 = std::min (block, r);
        const int g1 = std::min (block - r1, 4);
        const int c1 = w / 3, c2 = std::min (w - c1, c1), c3 = std::min (w - c1 - c2, c1);
        const int cx[] = { x, x + c1, x + c1 + c2 };
        const int cw[] = { c1, c2, c3 };
        const auto place = [] (juce::Component& c, int bx, int by, int bw, int bh)
        { c.setBounds (bx + 1, by + 1, std::max (0, bw - 2), std::max (0, bh - 2)); };
        for (int i = 0; i < 3; ++i)
            place (styleButtons[(size_t) i], cx[i], y, cw[i], r1);
        const int y2 = y + r1 + g1, h2 = block - r1 - g1;
        place (styleButtons[3], cx[0], y2, cw[0], h2);
        place (styleButtons[4], cx[1], y2, cw[1], h2);
        place (bassMonoButton, cx[2], y2, w - c1 - c2, h2);

        const int g2 = std::min (h - block, small ? 3 : 6);
        const int kh = std::max (h - block - g2 - 2, 0);
        const int ch = std::min (kh, small ? 12 : 18);
        const int rows[] = { 3, 4, 6 };
        for (int c = 0; c < 3; ++c)
        {
            const int row = rows[c];
            const int kx = cx[c] + 1, kw = std::max (c1, 2) - 2;
            captionAreas[(size_t) row] = { kx, y + block + g2 + 1, kw, ch };
            knobs[(size_t) row].setBounds (kx, y + block + g2 + 1 + ch, kw, kh - ch);
        }
        return;
    }

    const int columns = (getWidth() >= 260 || small) ? 4 : 3;
    const int gridRows = std::max (1, (n + columns - 1) / columns);
    const int cellH = h / gridRows, cellW = w / columns;
    for (int i = 0; i < n; ++i)
    {
        const int cx = x + (i % columns) * cellW + 2, cy = y + (i / columns) * cellH + 2;
        const int uw = std::max (0, cellW - 4), uh = std::max (0, cellH - 4);
        const int ch = std::min (uh, small ? 12 : 16);
        captionAreas[(size_t) i] = { cx, cy, uw, ch };
        const juce::Rectangle<int> rest (cx, cy + ch, uw, uh - ch);
        knobs[(size_t) i].setBounds (rest);
        boxes[(size_t) i].setBounds (rest.withSizeKeepingCentre (uw, std::min (28, rest.getHeight())));
    }
}

void QuorvelFxPanel::paint (juce::Graphics& g)
{
    backdrop.paint (g, *this, getLocalBounds().toFloat(), 8.0f, accent);
    if (effect < 0)
        return;

    // Each part only where the clip reaches it: the meters repaint alone every tick.
    const bool small = isSmall();
    if (g.clipRegionIntersects (titleArea))
    {
        g.setColour (juce::Colour (0xfff0e8ff));
        const auto name = currentChannelName ? currentChannelName() : juce::String();
        painted.draw (g, "title", name + "  -  " + QuorvelFx::effectName (effect), titleArea,
                      juce::Font (small ? 11.0f : 13.0f, juce::Font::bold), juce::Justification::centred);
    }

    const juce::Font captionFont (small ? 10.5f : 12.0f, juce::Font::bold);
    for (int i = 0; i < QuorvelFx::paramCount (effect); ++i)
    {
        if ((effect == QuorvelFx::stereo && ! hasKnob (effect, i)) || ! g.clipRegionIntersects (captionAreas[(size_t) i]))
            continue;
        g.setColour (knobs[(size_t) i].isEnabled() ? accent.brighter (0.55f)
                                                    : juce::Colour (0xffb49ce0).withAlpha (0.4f));
        const juce::String caption = QuorvelFx::spec (effect, i).name;
        painted.draw (g, caption + ".caption", caption, captionAreas[(size_t) i], captionFont, juce::Justification::centred);
    }

    const int lane = currentChannel ? currentChannel() : -1;
    if (! g.clipRegionIntersects (meterArea))
        return;
    if (effect == QuorvelFx::stereo)
        paintStereoMeter (g, lane);
    else if (effect == QuorvelFx::compressor)
        paintReductionBar (g, lane);
}

void QuorvelFxPanel::paintStereoMeter (juce::Graphics& g, int lane)
{
    float c = 0.0f, mono = 0.0f, fix = 0.0f, flipped = 0.0f;
    if (QuorvelLaneAccess::isLane (lane))
    {
        const auto& meters = processor.stereoMeters[(size_t) lane];
        c = std::clamp (QuorvelFx::finiteOr (meters[0].load(), 0.0f), -1.0f, 1.0f);
        mono = QuorvelFx::finiteOr (meters[1].load(), 0.0f);
        fix = QuorvelFx::finiteOr (meters[2].load(), 0.0f);
        flipped = QuorvelFx::finiteOr (meters[3].load(), 0.0f);
    }

    const auto area = meterArea.toFloat();
    g.setColour (juce::Colour (0xff0f0917));
    g.fillRect (area);
    g.setColour (juce::Colour (0x66402a14));
    g.drawRect (meterArea, 1);

    const float centre = area.getX() + area.getWidth() * 0.5f;
    const float end = centre + c * area.getWidth() * 0.5f;
    const auto barColour = c < 0.0f ? juce::Colour (0xffff0000) : (c < 0.25f ? juce::Colour (0xffffa500) : accent);
    g.setColour (barColour.withAlpha (0.8f));
    g.fillRect (juce::Rectangle<float> (std::min (centre, end), area.getY(), std::abs (end - centre), area.getHeight()));
    g.setColour (juce::Colour (0xfff0e8ff).withAlpha (0.6f));
    g.drawLine (centre, area.getY(), centre, area.getBottom(), 1.0f);

    g.setColour (juce::Colour (0xfff0e8ff));
    const auto text = flipped > 0.5f ? "PHASE FLIPPED  MONO " + juce::String (mono, 1)
                                     : "CORR " + juce::String (c, 2) + "  MONO " + juce::String (mono, 1) + "  FIX "
                                           + juce::String (fix, 1);
    painted.draw (g, "meter", text, meterArea, juce::Font (9.0f), juce::Justification::centred);
}

juce::String QuorvelFxPanel::reductionText (float reductionDb)
{
    return "GR " + juce::String (std::clamp (-QuorvelFx::finiteOr (reductionDb, 0.0f), 0.0f, 24.0f), 1) + " dB";
}

void QuorvelFxPanel::paintReductionBar (juce::Graphics& g, int lane)
{
    const float reductionDb = QuorvelLaneAccess::isLane (lane)
                                  ? QuorvelFx::finiteOr (processor.compGainReduction[(size_t) lane].load(), 0.0f)
                                  : 0.0f;
    const float gr = std::clamp (-reductionDb, 0.0f, 24.0f);

    g.setColour (juce::Colour (0xff0f0917));
    g.fillRect (meterArea);
    g.setColour (accent);
    g.fillRect (meterArea.withWidth (std::max (0, (int) ((float) meterArea.getWidth() * gr / 24.0f))));
    g.setColour (juce::Colour (0x66402a14));
    g.drawRect (meterArea, 1);
    g.setColour (juce::Colour (0xfff0e8ff));
    painted.draw (g, "meter", reductionText (reductionDb), meterArea, juce::Font (10.0f), juce::Justification::centred);
}
