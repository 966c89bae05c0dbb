/*
 * Shows the selected lane's transient shaper as eight knobs, power and reset buttons and a
 * scrolling display. `params` is the panel's copy of the record and `lastLane` the lane it was
 * read from. A knob move runs fromControls(), which updates the copy and sends it whole;
 * syncControls() carries a newly read record the other way. Repeated refresh() calls drive the
 * rest: they shift the meter histories and pick up changes made elsewhere.
 */
#include "editor/panels/TransientPanel.h"

#include "editor/EditorClock.h"
#include "editor/widgets/BufferedPicture.h"
#include "effects/DspCommon.h"

#include <algorithm>
#include <cmath>

namespace
{
using QuorvelSkin::lightText;
const juce::Colour accent (0xffff287b);

struct KnobSetting
{
    double low, high, step, home;
    const char* suffix;
    juce::uint32 colour;
    const char* tooltip;
};

// Indexed by the `Knob` enum, so a new or moved knob needs its row at the same place here and in
// the values of syncControls().
const KnobSetting settings[QuorvelTransientPanel::knobCount] = {
    { -100.0, 100.0, 1.0, 0.0, " %", 0xffff287b, "ATTACK: positive = punchier, negative = softer. Double-click = 0" },
    { -100.0, 100.0, 1.0, 0.0, " %", 0xff18e0ff, "SUSTAIN: positive = longer tail, negative = tighter. Double-click = 0" },
    { 0.0, 100.0, 1.0, 50.0, " %", 0xffb04bff, "SENSITIVITY: how small a level change already counts as a full transient" },
    { 2.0, 60.0, 0.5, 15.0, " ms", 0xffffd000, "LENGTH of the attack window" },
    { 0.0, 100.0, 1.0, 100.0, " %", 0xff18e0ff, "Dry / processed balance" },
    { -12.0, 12.0, 0.1, 0.0, " dB", 0xffb4ff43, "Output gain of the shaper" },
    { 0.0, 100.0, 1.0, 10.0, " %", 0xffff9a3c,
      "SHAPE of the attack: left = snappy and sharp, right = rounded and softer. Double-click = default" },
    { -12.0, 0.0, 0.1, 0.0, "", 0xffff4d4d,
      "CEILING of the soft clipper after the shaper: the level never goes above it. All the way right = clipper off" },
};

// The knob moves in steps of 0.1, so its first value below the top is -0.1; the small margin lets
// a top position with a rounding error still count as OFF.
constexpr float ceilingOff = -0.001f; // CEILING at or above this is "OFF"

/** A meter read from the audio thread; anything not finite counts as 0 dB. */
float meterDb (const std::atomic<float>& meter) noexcept
{
    return QuorvelFx::finiteOr (meter.load (std::memory_order_relaxed), 0.0f);
}

// Tells refresh() whether to reload. The crossovers count although no knob sets them: a change
// there must reach `params`, or the next send would write the old ones back. A new record field
// belongs here for the same reason.
bool sameRecord (const QuorvelTransient::Params& a, const QuorvelTransient::Params& b) noexcept
{
    return a.on == b.on && std::equal (a.crossover, a.crossover + 3, b.crossover)
        && std::equal (a.attack, a.attack + 4, b.attack) && std::equal (a.sustain, a.sustain + 4, b.sustain)
        && a.sensitivity == b.sensitivity && a.length == b.length && a.mix == b.mix && a.output == b.output
        && a.shape == b.shape && a.clip == b.clip && a.ceiling == b.ceiling;
}

/** Round half to even, as the display's height is laid out. */
int roundEven (double v) noexcept
{
    return (int) std::nearbyint (v);
}
} // namespace

// The clock casts through a 64-bit integer because converting a double beyond the 32-bit range
// straight to uint32_t is undefined, while the second cast simply wraps.
QuorvelTransientPanel::QuorvelTransientPanel (QuorvelAudioProcessor& p, std::function<int()> channel,
                                              std::function<juce::String()> channelName)
    : processor (p), currentChannel (std::move (channel)), currentChannelName (std::move (channelName)),
      clock ([] { return (uint32_t) (juce::int64) QuorvelEditorClock::nowMs(); })
{
    powerButton.setMouseCursor (juce::MouseCursor::PointingHandCursor);
    powerButton.setTooltip ("Transient shaper on / bypass for the selected channel");
    // `params.on` changes before the lane check. If the send is refused, the copy no longer
    // matches the stored record, so the next refresh() reloads it and puts the button back.
    powerButton.onClick = [this]
    {
        params.on = powerButton.getToggleState();
        if (const int lane = sendLane(); lane >= 0)
            processor.setChannelShaper (lane, params);
        repaint();
    };
    addAndMakeVisible (powerButton);

    resetButton.setColour (juce::TextButton::buttonColourId, juce::Colour (0xff160c24));
    resetButton.setColour (juce::TextButton::textColourOffId, lightText);
    resetButton.setTooltip ("Reset the shaper of the selected channel");
    // With `lastLane` at -1, refresh() reloads a valid lane even if its record compares equal, so
    // the controls are rewritten at once.
    resetButton.onClick = [this]
    {
        processor.resetChannelShaper (currentChannel());
        lastLane = -1;
        refresh();
    };
    addAndMakeVisible (resetButton);

    for (int k = 0; k < knobCount; ++k)
        setupKnob (knobs[(size_t) k], juce::Colour (settings[k].colour));
    // The two text functions must mirror each other: -3.5 shows as "-3.5 dB" and reads back as
    // -3.5, since getDoubleValue() stops at the unit, and 0 shows as "OFF" and reads back as 0.
    auto& ceilingKnob = knobs[ceiling];
    ceilingKnob.textFromValueFunction = [] (double v)
    { return v >= ceilingOff ? juce::String ("OFF") : juce::String (v, 1) + " dB"; };
    ceilingKnob.valueFromTextFunction = [] (const juce::String& text)
    { return text.trim().equalsIgnoreCase ("OFF") ? 0.0 : text.getDoubleValue(); };
    for (auto& knob : knobs)
        knob.updateText();
    syncControls();
}

QuorvelTransientPanel::~QuorvelTransientPanel()
{
    for (auto& knob : knobs)
        knob.setLookAndFeel (nullptr);
}

// `knob` must be an element of `knobs`: its distance from the start of that array is the index
// into `settings`.
void QuorvelTransientPanel::setupKnob (juce::Slider& knob, juce::Colour colour)
{
    const auto& s = settings[&knob - knobs.data()];
    knob.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    knob.setTextBoxStyle (juce::Slider::TextBoxBelow, false, 56, 18);
    knob.setRange (s.low, s.high, s.step);
    // Puts 15 ms at the middle of the travel, where a linear knob would have 31. The skew is
    // worked out from the range, so this has to follow setRange().
    if (&knob == &knobs[length])
        knob.setSkewFactorFromMidPoint (15.0);
    knob.setTextValueSuffix (s.suffix);
    knob.setDoubleClickReturnValue (true, s.home);
    knob.setColour (juce::Slider::rotarySliderFillColourId, colour);
    knob.setColour (juce::Slider::thumbColourId, colour);
    knob.setColour (juce::Slider::textBoxTextColourId, juce::Colours::white);
    knob.setColour (juce::Slider::textBoxBackgroundColourId, juce::Colour (0xff0f0917));
    knob.setColour (juce::Slider::textBoxOutlineColourId, colour.withAlpha (0.8f));
    knob.setLookAndFeel (&knobLook);
    knob.setTooltip (s.tooltip);
    QuorvelBufferedPicture::keepFor (knob); // drawn from its own state only: a panel paint blits it
    knob.onValueChange = [this] { fromControls(); };
    knob.onDragStart = [this] { guard.begin (currentChannel()); };
    knob.onDragEnd = [this] { guard.end(); };
    addAndMakeVisible (knob);
}

// Returns the lane to write to, or a negative number when nothing may be sent. After a channel
// switch and before the next refresh(), `params` still holds the settings of `lastLane`, not of
// the current channel.
int QuorvelTransientPanel::sendLane()
{
    return guard.check (currentChannel(), lastLane);
}

void QuorvelTransientPanel::fromControls()
{
    // Values written by syncControls() come from the record itself; sending them back would also
    // switch a bypassed shaper on.
    if (syncing)
        return;
    const int lane = sendLane();
    if (lane < 0)
        return;
    auto value = [this] (Knob k) { return (float) knobs[(size_t) k].getValue(); };
    // Moving any knob makes the four bands equal, not just ATTACK or SUSTAIN: bands of 0.2, 0.4, 0
    // and 0 show as 15 % and are sent as 0.15 each.
    for (int b = 0; b < 4; ++b)
    {
        params.attack[b] = value (attack) / 100.0f;
        params.sustain[b] = value (sustain) / 100.0f;
    }
    params.sensitivity = value (sensitivity) / 100.0f;
    params.length = value (length);
    params.mix = value (mix) / 100.0f;
    params.output = value (output);
    params.shape = value (shape) / 100.0f;
    // At OFF the flag is cleared and the record keeps its last ceiling instead of storing 0 dB.
    // With the knob at -3.0, clip becomes 1 and the ceiling -3.0.
    params.clip = value (ceiling) < ceilingOff ? 1 : 0;
    if (params.clip != 0)
        params.ceiling = value (ceiling);
    // Done before the send, so one record carries both the new value and the switch. A
    // notification here would run the button's onClick and send a second time.
    if (! params.on)
    {
        params.on = true;
        powerButton.setToggleState (true, juce::dontSendNotification);
    }
    processor.setChannelShaper (lane, params);
}

// The inverse of fromControls(): a mix of 0.35 becomes 35. Knobs round to their step, so a shown
// value can differ slightly from `params`, which stays exact until the next knob move.
void QuorvelTransientPanel::syncControls()
{
    const juce::ScopedValueSetter<bool> quiet (syncing, true);
    auto mean = [] (const float* v) { return (v[0] + v[1] + v[2] + v[3]) / 4.0f; };
    const double values[knobCount] = { mean (params.attack) * 100.0, mean (params.sustain) * 100.0,
                                       params.sensitivity * 100.0,    params.length,
                                       params.mix * 100.0,            params.output,
                                       params.shape * 100.0,          params.clip != 0 ? params.ceiling : 0.0 };
    for (int k = 0; k < knobCount; ++k)
        knobs[(size_t) k].setValue (values[k], juce::dontSendNotification);
}

void QuorvelTransientPanel::refresh()
{
    const int lane = currentChannel();
    const bool known = lane >= 0 && lane < QuorvelAudioProcessor::laneCount;
    const uint32_t now = clock();
    bool displayMoved = false;
    // Unsigned subtraction survives the counter's wrap: from 4294967290 to 20 is 26 ms, enough for
    // a step. A late call still makes one step, so the 240 samples span about six seconds or more.
    if ((uint32_t) (now - lastShiftMs) > 24u)
    {
        lastShiftMs = now;
        float g = 0.0f, c = 0.0f;
        if (known && params.on)
        {
            for (const auto& band : processor.shaperBandGain[(size_t) lane])
                g += meterDb (band);
            g /= 4.0f;
            c = meterDb (processor.shaperClip[(size_t) lane]);
        }
        // A history of one value throughout scrolls into the same picture.
        const auto is = [] (float v) { return [v] (float x) { return x == v; }; };
        // Tested before the shift, while the oldest sample is still in place: with an oldest 1.5
        // followed by zeros, a new 0 does change the picture.
        displayMoved = ! (std::all_of (gainHistory.begin(), gainHistory.end(), is (g))
                          && std::all_of (clipHistory.begin(), clipHistory.end(), is (c)));
        std::rotate (gainHistory.begin(), gainHistory.begin() + 1, gainHistory.end());
        std::rotate (clipHistory.begin(), clipHistory.begin() + 1, clipHistory.end());
        gainHistory.back() = g;
        clipHistory.back() = c;
    }

    const auto record = processor.getChannelShaper (lane);
    if (lane == lastLane && sameRecord (record, params))
    {
        if (params.on && displayMoved)
            repaint (displayArea.toNearestInt());
        return;
    }
    // These two must change together, since sendLane() relies on `lastLane` naming the lane
    // `params` came from.
    lastLane = lane;
    params = record;
    powerButton.setToggleState (record.on, juce::dontSendNotification);
    syncControls();
    repaint();
}

void QuorvelTransientPanel::resized()
{
    const juce::Rectangle<int> inner (8, 6, std::max (0, getWidth() - 16), std::max (0, getHeight() - 12));
    auto r = inner;
    auto top = r.removeFromTop (std::min (r.getHeight(), 24));
    resetButton.setBounds (top.removeFromRight (std::min (top.getWidth(), 64)));
    top.removeFromRight (std::min (top.getWidth(), 6));
    powerButton.setBounds (top.removeFromRight (std::min (top.getWidth(), 56)));
    r.removeFromTop (std::min (r.getHeight(), 4));

    // A 600 x 220 panel leaves h1 = 180 below the button row. The right block takes 168 and the
    // gap 8, so dw = 408; the display is 61 high (0.34 * 180 = 61.2), and ATTACK and SUSTAIN share
    // the 115 below it.
    const int h1 = r.getHeight();
    auto right = r.removeFromRight (std::min (inner.getWidth(), 168));
    r.removeFromRight (std::min (r.getWidth(), 8));
    const int dw = r.getWidth();

    auto left = r;
    displayArea = left.removeFromTop (std::min (h1, roundEven (0.34 * h1))).toFloat();
    left.removeFromTop (std::min (left.getHeight(), 4));
    // An odd width gives its spare pixel to the second half: 409 splits into 204 and 205. The
    // array is indexed by knob, so `attack` and `sustain` must stay 0 and 1 in the enum.
    const int halves[] = { dw / 2, dw - dw / 2 };
    int x = left.getX();
    for (int k : { (int) attack, (int) sustain })
    {
        const juce::Rectangle<int> half (x, left.getY(), halves[k], left.getHeight());
        captionAreas[(size_t) k] = half.withHeight (std::min (half.getHeight(), 14));
        knobs[(size_t) k].setBounds (half.getX() + 2, captionAreas[(size_t) k].getBottom(), std::max (halves[k] - 4, 0),
                                     half.getBottom() - captionAreas[(size_t) k].getBottom());
        x += halves[k];
    }

    // The last column takes what the division leaves over: 168 gives 56, 56, 56, and 100 gives 33,
    // 33, 34.
    const int cw = right.getWidth();
    const int c = cw / 3;
    const int widths[] = { c, std::min (cw - c, c), cw - c - std::min (cw - c, c) };
    const int heights[] = { h1 / 2, h1 - h1 / 2 };
    const Knob grid[2][3] = { { sensitivity, length, shape }, { mix, output, ceiling } };
    int y = right.getY();
    for (int row = 0; row < 2; ++row)
    {
        int cx = right.getX();
        for (int col = 0; col < 3; ++col)
        {
            const juce::Rectangle<int> cell (cx, y, widths[col], heights[row]);
            captionAreas[(size_t) grid[row][col]] = cell;
            knobs[(size_t) grid[row][col]].setBounds (cell.getX() + 1, cell.getY() + 14, std::max (cell.getWidth() - 2, 0),
                                                      std::max (cell.getHeight() - 14, 0));
            cx += widths[col];
        }
        y += heights[row];
    }
}

void QuorvelTransientPanel::paintDisplay (juce::Graphics& g)
{
    // Repainted alone every tick while the shaper is on: the rest of the panel is
    // drawn only where the clip reaches beyond it.
    if (! g.clipRegionIntersects (displayArea.getSmallestIntegerContainer().expanded (1)))
        return;
    const auto d = displayArea;
    const float x = d.getX(), y = d.getY(), w = d.getWidth(), h = d.getHeight();
    const bool on = params.on;
    g.setColour (juce::Colour (0xff0f0917));
    g.fillRect (d);
    g.setColour (juce::Colour (0xaa7846be));
    g.drawRect (d, 1.0f);
    g.setColour (accent.withAlpha (on ? 0.14f : 0.06f));
    g.fillRect (d.reduced (1.0f));

    // 12 dB lies `s` pixels from the centre line, so the two guide lines at half of it mark +6 and
    // -6 dB. At h = 61, s is 27.5 and the guides sit 13.75 from the centre.
    const float cy = y + h / 2.0f, s = h / 2.0f - 3.0f;
    g.setColour (juce::Colour (0x44c9b6f2));
    g.drawHorizontalLine ((int) (cy - s / 2.0f), x, x + w);
    g.drawHorizontalLine ((int) (cy + s / 2.0f), x, x + w);
    g.setColour (juce::Colour (0x88c9b6f2));
    g.drawHorizontalLine ((int) cy, x, x + w);

    const int n = (int) gainHistory.size();
    {
        const juce::Graphics::ScopedSaveState saved (g);
        g.reduceClipRegion (d.toNearestInt());
        // The outline starts and ends on the 0 dB line, so the fill covers just the area between
        // that line and the curve. Dividing by n - 1 puts the newest sample on the right edge.
        juce::Path gain;
        gain.startNewSubPath (x, cy);
        for (int i = 0; i < n; ++i)
        {
            const float v = std::clamp (gainHistory[(size_t) i] / 12.0f, -1.0f, 1.0f);
            gain.lineTo (x + (float) i * w / (float) (n - 1), cy - v * s);
        }
        gain.lineTo (x + w, cy);
        gain.closeSubPath();
        g.setColour (accent.withAlpha (on ? 0.45f : 0.12f));
        g.fillPath (gain);
        g.setColour (accent.withAlpha (on ? 1.0f : 0.3f));
        g.strokePath (gain, juce::PathStrokeType (1.4f));

        if (params.clip != 0)
        {
            juce::Path clip;
            for (int i = 0; i < n; ++i)
            {
                // Gain reduction rises from the bottom edge: 0 dB lies one pixel above it and 12
                // dB or more one pixel below the top.
                const float u = std::clamp (clipHistory[(size_t) i] / 12.0f, 0.0f, 1.0f);
                const juce::Point<float> p (x + (float) i * w / (float) (n - 1), y + h - 1.0f - u * (h - 2.0f));
                if (i == 0)
                    clip.startNewSubPath (p);
                else
                    clip.lineTo (p);
            }
            g.setColour (juce::Colour (0xffff4d4d));
            g.strokePath (clip, juce::PathStrokeType (1.2f));
        }
    }

    const juce::Rectangle<float> readouts (x + 6.0f, y + 2.0f, std::max (w - 12.0f, 0.0f), std::max (h - 4.0f, 0.0f));
    const juce::Font readoutFont (10.5f, juce::Font::bold);
    // The readouts use the newest samples unclamped, so they can show more than the 12 dB at which
    // the curves stop.
    const float gainNow = gainHistory.back(), clipNow = clipHistory.back();
    g.setColour (lightText);
    // The two readouts share the display's top line: each gets its half.
    const auto readoutHalves = readouts.withWidth (readouts.getWidth() / 2.0f);
    painted.draw (g, "gain", "GAIN  " + juce::String (gainNow > 0.0f ? "+" : "") + juce::String (gainNow, 1) + " dB",
                  readoutHalves, readoutFont, juce::Justification::topLeft);
    // `painted` lists what the last paint drew, so the CLIP entry has to go when the readout is
    // not drawn.
    if (params.clip != 0)
    {
        g.setColour (juce::Colour (clipNow > 0.1f ? 0xffff4d4du : 0xffb49ce0u));
        painted.draw (g, "clip", "CLIP  -" + juce::String (clipNow, 1) + " dB",
                      readoutHalves.withX (readouts.getCentreX()), readoutFont, juce::Justification::topRight);
    }
    else
        painted.forget ("clip");
}

void QuorvelTransientPanel::paint (juce::Graphics& g)
{
    const auto bounds = getLocalBounds().toFloat();
    backdrop.paint (g, *this, bounds, 8.0f, juce::Colour (0xffe82b82));
    // In a panel of normal height the display starts at y = 34, so a repaint of the display alone
    // skips these titles.
    if (g.clipRegionIntersects (juce::Rectangle<int> (0, 0, getWidth(), 30)))
    {
        g.setColour (lightText);
        painted.draw (g, "title", "TRANSIENT SHAPER", juce::Rectangle<float> (12.0f, 6.0f, 150.0f, 22.0f),
                      juce::Font (12.5f, juce::Font::bold), juce::Justification::centredLeft);
        g.setColour (juce::Colour (0xffb49ce0));
        // Starting at 150 and 290 narrower than the panel, the subtitle ends 140 from the right
        // edge. The buttons and their margins take 134 of that, which leaves a gap of 6.
        painted.draw (g, "subtitle", currentChannelName() + "  |  1 BAND",
                      juce::Rectangle<float> (150.0f, 6.0f, std::max (bounds.getWidth() - 290.0f, 0.0f), 22.0f),
                      juce::Font (10.5f, juce::Font::bold), juce::Justification::centredLeft);
    }

    paintDisplay (g);

    const juce::Font captionFont (11.0f, juce::Font::bold);
    g.setColour (juce::Colour (0xffff7fb0));
    painted.draw (g, "ATTACK.caption", "ATTACK", captionAreas[attack], captionFont, juce::Justification::centred);
    g.setColour (juce::Colour (0xff6fe8ff));
    painted.draw (g, "SUSTAIN.caption", "SUSTAIN", captionAreas[sustain], captionFont, juce::Justification::centred);
    g.setColour (lightText);
    // For these six knobs resized() stores the whole cell as caption area, so the text is cut to
    // the top 14 pixels, the strip left free above the knob.
    const std::pair<Knob, const char*> small[] = { { sensitivity, "SENS" }, { length, "LENGTH" }, { shape, "SHAPE" },
                                                    { mix, "MIX" },         { output, "OUT" },     { ceiling, "CEIL" } };
    for (const auto& [k, text] : small)
        painted.draw (g, juce::String (text) + ".caption", text, captionAreas[(size_t) k].withHeight (14), captionFont,
                      juce::Justification::centred);
}
