/*
 * Keeps `bands`, a working copy of the shown set, in step with the processor in both directions.
 * `refresh` reads the processor and replaces the copy when something differs; the controls change
 * the copy and send it back, as the graph's gestures do. An edit runs `sendLane`, then the change,
 * then `switchOn`, then `push` or the options call, and is dropped when the lane is negative.
 * `syncKnobs` brings the controls in line with the selected band, with `syncing` set so that their
 * callbacks do not take this for an edit. Setting `lastLane` to -1 makes the next `refresh` load
 * everything again.
 */
#include "editor/panels/EqPanel.h"
#include "editor/widgets/BufferedPicture.h"

#include <algorithm>
#include <cmath>

// The equaliser panel's controls, layout and data flow. Every edit of a band or
// an option switches the lane's equaliser on (silently setting the power button),
// except RESET, the power button itself and a node's double-click; a node press
// only selects and starts the drag, so a double-click's first press switches
// nothing on.

namespace
{
using QuorvelSkin::lightText;
const juce::Colour darkButton (0xff160c24), amber (0xffffb21f);

// This table, `setTexts` and `setWidths` are indexed by the set number that also goes to the
// processor, and `setLabel` uses the same order. A new or moved set has to change in all of them.
const char* const setTooltips[QuorvelEq::setCount] = {
    "Whole EQ on both channels",
    "A complete EQ that works only on the LEFT channel",
    "A complete EQ that works only on the RIGHT channel",
    "A complete EQ on the MID (centre / mono) part of the signal",
    "A complete EQ on the SIDE (stereo width) part of the signal",
};
const char* const setTexts[QuorvelEq::setCount] = { "STEREO", "L", "R", "MID", "SIDE" };
const int setWidths[QuorvelEq::setCount] = { 58, 32, 32, 44, 44 };

// Decides whether `refresh` has to take the processor's bands. `reserved` is not compared here,
// unlike in the graph's `computedFor`, so a difference in that field alone does not reload the
// panel.
bool sameBand (const QuorvelEq::Band& a, const QuorvelEq::Band& b) noexcept
{
    return a.freq == b.freq && a.gain == b.gain && a.q == b.q && a.type == b.type && a.slope == b.slope && a.on == b.on;
}

bool isCut (int type) noexcept
{
    return type == QuorvelEq::lowCut || type == QuorvelEq::highCut;
}

/** Whether a set changes anything: a band that is on and boosts or cuts, a notch,
    a high cut, or a low cut (the first band's only away from its resting 30 Hz). */
bool setInUse (const QuorvelEq::BandSet& set)
{
    for (size_t i = 0; i < set.size(); ++i)
    {
        const auto& b = set[i];
        if (! b.on)
            continue;
        // Types with a gain count from 0.01 dB, so a bell that is on but flat leaves its set
        // unused. Of the types without a gain, a notch or high cut counts at once, while a low cut
        // falls through to the frequency test below: the first band at 30 Hz does not count, at 80
        // Hz it does.
        if (QuorvelEq::hasGain (b.type) ? std::abs (b.gain) >= 0.01f : b.type != QuorvelEq::lowCut)
            return true;
        if (b.type == QuorvelEq::lowCut && (i != 0 || b.freq != 30.0f))
            return true;
    }
    return false;
}

void styleButton (juce::TextButton& b)
{
    b.setColour (juce::TextButton::buttonColourId, darkButton);
    b.setColour (juce::TextButton::textColourOffId, lightText);
}

void styleBox (juce::ComboBox& box)
{
    box.setColour (juce::ComboBox::backgroundColourId, darkButton);
    box.setColour (juce::ComboBox::textColourId, lightText);
    box.setColour (juce::ComboBox::outlineColourId, juce::Colour (0x66402a14));
    box.setColour (juce::ComboBox::arrowColourId, lightText);
    box.setJustificationType (juce::Justification::centred);
}
} // namespace

QuorvelEqPanel::QuorvelEqPanel (QuorvelAudioProcessor& p, std::function<int()> channel,
                                std::function<juce::String()> channelName)
    : processor (p), currentChannel (std::move (channel)), currentChannelName (std::move (channelName))
{
    // The same floor that `updateSpectrum` uses, so the spectrum lies on the bottom edge until the
    // first snapshot arrives.
    spectrum.fill (-120.0f);

    powerButton.setMouseCursor (juce::MouseCursor::PointingHandCursor);
    powerButton.setTooltip ("Equaliser on / bypass for the selected channel");
    powerButton.onClick = [this]
    {
        if (const int lane = sendLane(); lane >= 0)
            processor.setChannelEqEnabled (lane, powerButton.getToggleState());
        repaint();
    };
    addAndMakeVisible (powerButton);

    styleButton (resetButton);
    resetButton.setTooltip ("Reset every band of every set (stereo, left, right, mid, side) of the selected channel");
    resetButton.onClick = [this]
    {
        processor.resetChannelEq (currentChannel());
        // RESET goes to the processor directly and does not touch `bands`. Forgetting the lane
        // makes `refresh` load the result whatever the comparison of the bands says.
        lastLane = -1;
        refresh();
    };
    addAndMakeVisible (resetButton);

    setupKnob (freqKnob, juce::Colour (0xffe0620f), "FREQ of the selected band");
    freqKnob.setRange (20.0, 20000.0, 0.1);
    freqKnob.setSkewFactorFromMidPoint (1000.0);
    freqKnob.onValueChange = [this] { fromKnobs (0); };
    setupKnob (gainKnob, juce::Colour (0xffc2185b), "GAIN of the selected band");
    // The range is wider than some of the graph's scales; a gain outside the shown scale keeps its
    // value and its node waits on the edge.
    gainKnob.setRange (-60.0, 24.0, 0.1);
    gainKnob.onValueChange = [this] { fromKnobs (1); };
    setupKnob (qKnob, juce::Colour (0xff3f7d2a), "Q (width) of the selected band");
    qKnob.setRange (0.2, 10.0, 0.01);
    qKnob.setSkewFactorFromMidPoint (1.0);
    qKnob.onValueChange = [this] { fromKnobs (2); };
    setupKnob (outputKnob, juce::Colour (0xff2a7fa8), "Output gain of this channel's whole EQ. Double-click = 0 dB");
    outputKnob.setRange (-15.0, 15.0, 0.1);
    outputKnob.setDoubleClickReturnValue (true, 0.0);
    outputKnob.onValueChange = [this] { fromOptions(); };

    for (auto* b : { &adaptiveButton, &fftButton })
    {
        styleButton (*b);
        b->setClickingTogglesState (true);
        b->setColour (juce::TextButton::buttonOnColourId, amber);
        b->setColour (juce::TextButton::textColourOnId, juce::Colours::black);
        addAndMakeVisible (*b);
    }
    adaptiveButton.setTooltip ("Adaptive Q: bells and shelves get narrower the more they boost or cut");
    adaptiveButton.onClick = [this] { fromOptions(); };
    // Set without a notification, so building the panel does not run the button's callback.
    fftButton.setToggleState (true, juce::dontSendNotification);
    fftButton.setTooltip ("Spectrum analyser behind the curve on / off");
    fftButton.onClick = [this]
    {
        showSpectrum = fftButton.getToggleState();
        repaint();
    };

    // The steepness box offers the three cut slopes, so 24 dB/oct can be chosen.
    styleBox (steepnessBox);
    // The entries get the ids 1 to 3 for the slopes 0 to 2. `fromBoxes` and `syncKnobs` convert
    // with that offset of one, so the order of the texts is fixed.
    steepnessBox.addItemList ({ "12 dB/oct", "24 dB/oct", "48 dB/oct" }, 1);
    steepnessBox.setTooltip ("Cut steepness (dB per octave)");
    steepnessBox.onChange = [this] { fromBoxes(); };
    // Added without being shown: `syncKnobs` makes it visible while the selected band is a cut.
    addChildComponent (steepnessBox);

    styleBox (scaleBox);
    scaleBox.addItemList ({ "+-3 dB", "+-6 dB", "+-12 dB", "+-15 dB", "+-24 dB", "+-36 dB" }, 1);
    scaleBox.setSelectedId (4, juce::dontSendNotification);
    scaleBox.setTooltip ("How many dB the graph shows above and below its middle line; a smaller range gives finer control");
    scaleBox.onChange = [this]
    {
        // In the order of the box's entries, so id 4 gives 15 dB. The scale belongs to the view:
        // it changes the drawing and the gains a drag can reach, and nothing is sent to the
        // processor.
        static constexpr float scales[] = { 3.0f, 6.0f, 12.0f, 15.0f, 24.0f, 36.0f };
        scale = scales[std::clamp (scaleBox.getSelectedId(), 1, 6) - 1];
        repaint();
    };
    addAndMakeVisible (scaleBox);

    for (int s = 0; s < QuorvelEq::setCount; ++s)
    {
        auto& b = setButtons[(size_t) s];
        b.setButtonText (setTexts[s]);
        styleButton (b);
        b.setColour (juce::TextButton::buttonOnColourId, amber);
        b.setColour (juce::TextButton::textColourOnId, juce::Colours::black);
        b.setTooltip (setTooltips[s]);
        b.setToggleState (s == 0, juce::dontSendNotification);
        b.onClick = [this, s] { selectSet (s); };
        addAndMakeVisible (b);
    }

    for (int i = 0; i < QuorvelEq::bandCount; ++i)
    {
        auto tile = std::make_unique<QuorvelEqBandColumn> (i + 1);
        tile->onClick = [this, i]
        {
            // A click on the tile already selected does nothing, which saves a repaint of the
            // whole panel.
            if (i == selectedBand)
                return;
            selectedBand = i;
            syncKnobs();
            repaint();
        };
        tile->onPick = [this, i] (int entry)
        {
            // `pickType` works on the selected band, so the tile's own band has to be selected
            // first. The menu can be opened on a tile other than the selected one.
            selectedBand = i;
            pickType (entry);
        };
        tile->onToggle = [this, i] (bool on) { toggleBand (i, on); };
        addAndMakeVisible (*tile);
        tiles[(size_t) i] = std::move (tile);
    }

    // Has to come after the loop above, because it uses each tile through its pointer.
    syncKnobs();
}

QuorvelEqPanel::~QuorvelEqPanel()
{
    // `setupKnob` gave these knobs `knobLook`. JUCE expects no component to be using a look when
    // that look is destroyed, so they let go of it before the members are torn down.
    for (auto* knob : { &freqKnob, &gainKnob, &qKnob, &outputKnob })
        knob->setLookAndFeel (nullptr);
}

void QuorvelEqPanel::setupKnob (juce::Slider& knob, juce::Colour colour, const juce::String& tooltip)
{
    knob.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    knob.setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
    knob.setColour (juce::Slider::rotarySliderFillColourId, colour);
    knob.setColour (juce::Slider::thumbColourId, colour);
    knob.setColour (juce::Slider::rotarySliderOutlineColourId, juce::Colour (0x55402a14));
    knob.setLookAndFeel (&knobLook);
    knob.setTooltip (tooltip);
    QuorvelBufferedPicture::keepFor (knob); // drawn from its own state only: a panel paint blits it
    // A knob drag is bracketed by the same begin and end calls as a node drag. It does not set
    // `dragging`, so `refresh` goes on reading the bands meanwhile.
    knob.onDragStart = [this] { beginGesture(); };
    knob.onDragEnd = [this] { endGesture(); };
    addAndMakeVisible (knob);
}

// The edit handlers ask here before they touch `bands`. A negative answer means the edit must be
// dropped; changing the copy first would leave the panel showing a value that was never sent.
int QuorvelEqPanel::sendLane()
{
    return guard.check (currentChannel(), lastLane);
}

void QuorvelEqPanel::beginGesture()
{
    guard.begin (currentChannel());
}

void QuorvelEqPanel::endGesture()
{
    guard.end();
}

// Called by the edits that should be heard at once. The button is set without a notification, so
// its own callback does not send the state a second time.
void QuorvelEqPanel::switchOn (int lane)
{
    if (powerButton.getToggleState())
        return;
    powerButton.setToggleState (true, juce::dontSendNotification);
    // Recorded as already shown, so the next `refresh` does not take the panel's own change for
    // one from outside and reload the bands.
    eqOnShown = true;
    processor.setChannelEqEnabled (lane, true);
}

// Sends the whole band, not just the changed field, into the set being shown. Callers must have
// finished changing `bands` by then.
void QuorvelEqPanel::push (int band, int lane)
{
    processor.setChannelEqBandFull (lane, band, bands[(size_t) band], currentSet);
    eqOnShown = powerButton.getToggleState();
}

void QuorvelEqPanel::fromKnobs (int knob)
{
    if (syncing)
        return;
    const int lane = sendLane();
    if (lane < 0)
        return;
    // Only the moved knob is copied: the others show rounded values (Q 0.707 as 0.71).
    auto& band = bands[(size_t) selectedBand];
    if (knob == 0)
        band.freq = (float) freqKnob.getValue();
    else if (knob == 1)
        band.gain = (float) gainKnob.getValue();
    else
        band.q = (float) qKnob.getValue();
    switchOn (lane);
    push (selectedBand, lane);
    repaint();
}

void QuorvelEqPanel::fromOptions()
{
    if (syncing)
        return;
    const int lane = sendLane();
    if (lane < 0)
        return;
    // Both values are read whichever control moved, because the processor takes them in one call.
    // Keeping them in the members also lets the next `refresh` find no difference.
    outputDb = (float) outputKnob.getValue();
    adaptiveQ = adaptiveButton.getToggleState();
    switchOn (lane);
    processor.setChannelEqOptions (lane, outputDb, adaptiveQ);
    repaint();
}

void QuorvelEqPanel::fromBoxes()
{
    if (syncing)
        return;
    const int lane = sendLane();
    if (lane < 0)
        return;
    const int id = steepnessBox.getSelectedId();
    // Ids 2 and 3 become slopes 1 and 2; id 1, or 0 when nothing is selected, becomes slope 0.
    bands[(size_t) selectedBand].slope = id < 2 ? 0 : id - 1;
    sendCut (lane);
}

// The common end of the steepness box and the type menu. Other types pass through with their
// frequency unchanged. A bell at 5 kHz turned into a low cut moves to 80 Hz, one at 500 Hz turned
// into a high cut moves to 12 kHz, and exactly 2 kHz stays for both.
void QuorvelEqPanel::sendCut (int lane)
{
    // A cut moved to its type's side of the spectrum: a low cut above 2 kHz or a
    // high cut below it would take most of the signal away.
    auto& band = bands[(size_t) selectedBand];
    if (band.type == QuorvelEq::lowCut && band.freq > 2000.0f)
        band.freq = 80.0f;
    if (band.type == QuorvelEq::highCut && band.freq < 2000.0f)
        band.freq = 12000.0f;
    switchOn (lane);
    push (selectedBand, lane);
    syncKnobs();
    repaint();
}

void QuorvelEqPanel::pickType (int entry)
{
    const int lane = sendLane();
    if (lane < 0)
        return;
    auto& band = bands[(size_t) selectedBand];
    // The type is stored first because `isCut` and `sendCut` read it from the band.
    band.type = EqBandChoice::type (entry);
    // An answer of -1 keeps the band's slope, so it is still there when the band becomes a cut
    // again.
    if (const int slope = EqBandChoice::slope (entry); slope >= 0)
        band.slope = slope;
    if (isCut (band.type))
        band.q = 0.707f;
    sendCut (lane);
}

void QuorvelEqPanel::toggleBand (int band, bool on)
{
    selectedBand = band;
    const int lane = sendLane();
    if (lane >= 0)
    {
        bands[(size_t) band].on = on;
        switchOn (lane);
        push (band, lane);
    }
    syncKnobs();
    repaint();
}

void QuorvelEqPanel::syncKnobs()
{
    const juce::ScopedValueSetter<bool> quiet (syncing, true);
    const auto& band = bands[(size_t) selectedBand];
    freqKnob.setValue (band.freq, juce::dontSendNotification);
    gainKnob.setValue (band.gain, juce::dontSendNotification);
    qKnob.setValue (band.q, juce::dontSendNotification);

    for (int i = 0; i < QuorvelEq::bandCount; ++i)
    {
        auto& tile = *tiles[(size_t) i];
        const int entry = EqBandChoice::of (bands[(size_t) i]);
        const bool on = bands[(size_t) i].on, selected = i == selectedBand;
        if (tile.menuIndex == entry && tile.on == on && tile.selected == selected)
            continue;
        tile.menuIndex = entry;
        tile.on = on;
        tile.selected = selected;
        tile.repaint();
    }

    steepnessBox.setSelectedId (band.slope + 1, juce::dontSendNotification);
    steepnessBox.setVisible (isCut (band.type));
    gainKnob.setEnabled (QuorvelEq::hasGain (band.type));
    gainKnob.setAlpha (QuorvelEq::hasGain (band.type) ? 1.0f : 0.35f);

    const auto defaults = QuorvelEq::defaultBandSet();
    const auto& home = defaults[(size_t) selectedBand];
    freqKnob.setDoubleClickReturnValue (true, home.freq);
    gainKnob.setDoubleClickReturnValue (true, 0.0);
    qKnob.setDoubleClickReturnValue (true, home.q);
}

void QuorvelEqPanel::selectSet (int set)
{
    if (set == currentSet)
        return;
    currentSet = set;
    for (int s = 0; s < QuorvelEq::setCount; ++s)
        setButtons[(size_t) s].setToggleState (s == set, juce::dontSendNotification);
    lastLane = -1;
    dragging = false;
    refresh();
}

void QuorvelEqPanel::refresh()
{
    updateSpectrum();
    if (dragging)
        return;

    const int lane = currentChannel();
    float out = 0.0f;
    bool adaptive = false;
    processor.getChannelEqOptions (lane, out, adaptive);
    if (out != outputDb || adaptive != adaptiveQ || lane != lastLane)
    {
        outputDb = out;
        adaptiveQ = adaptive;
        const juce::ScopedValueSetter<bool> quiet (syncing, true);
        outputKnob.setValue (out, juce::dontSendNotification);
        adaptiveButton.setToggleState (adaptive, juce::dontSendNotification);
        repaint();
    }

    QuorvelEq::BandSet shown;
    bool changed = lane != lastLane;
    for (int s = 0; s < QuorvelEq::setCount; ++s)
    {
        const auto set = processor.getChannelEq (lane, s);
        if (s == currentSet)
            shown = set;
        const bool used = setInUse (set);
        if (used != inUse[(size_t) s])
        {
            inUse[(size_t) s] = used;
            changed = true;
        }
    }
    const bool on = processor.isChannelEqEnabled (lane);
    changed = changed || on != eqOnShown;
    for (size_t i = 0; i < shown.size() && ! changed; ++i)
        changed = ! sameBand (shown[i], bands[i]);
    if (! changed)
        return;

    lastLane = lane;
    eqOnShown = on;
    bands = shown;
    powerButton.setToggleState (on, juce::dontSendNotification);
    for (int s = 0; s < QuorvelEq::setCount; ++s)
    {
        auto& b = setButtons[(size_t) s];
        b.setColour (juce::TextButton::buttonColourId, inUse[(size_t) s] ? juce::Colour (0xffd9a05b) : darkButton);
        b.repaint();
    }
    syncKnobs();
    repaint();
}

void QuorvelEqPanel::resized()
{
    auto r = getLocalBounds().reduced (8, 5);
    const int w = r.getWidth();

    auto top = r.removeFromTop (std::min (r.getHeight(), 24));
    resetButton.setBounds (top.removeFromRight (std::min (top.getWidth(), 64)));
    top.removeFromRight (std::min (top.getWidth(), 6));
    powerButton.setBounds (top.removeFromRight (std::min (top.getWidth(), 56)));
    top.removeFromRight (std::min (top.getWidth(), 4));
    fftButton.setBounds (top.removeFromRight (std::min (top.getWidth(), 34)).reduced (0, 2));
    top.removeFromRight (std::min (top.getWidth(), 2));
    adaptiveButton.setBounds (top.removeFromRight (std::min (top.getWidth(), 34)).reduced (0, 2));
    top.removeFromLeft (std::min (top.getWidth(), 34));
    for (int s = 0; s < QuorvelEq::setCount; ++s)
        setButtons[(size_t) s].setBounds (top.removeFromLeft (std::min (top.getWidth(), setWidths[s])).reduced (1));

    auto bottom = r.removeFromBottom (std::min (r.getHeight(), 54));
    auto tileRow = bottom.removeFromTop (std::min (bottom.getHeight(), 34));
    for (int i = 0; i < QuorvelEq::bandCount; ++i)
        tiles[(size_t) i]->setBounds (tileRow.getX() + i * (w / 8), tileRow.getY(), w / 8, tileRow.getHeight());
    auto boxRow = bottom.removeFromTop (std::min (bottom.getHeight(), 18));
    scaleBox.setBounds (boxRow.removeFromRight (std::min (boxRow.getWidth(), 76)).reduced (0, 1));
    boxRow.removeFromRight (std::min (boxRow.getWidth(), 4));
    steepnessBox.setBounds (boxRow.removeFromRight (std::min (boxRow.getWidth(), 70)).reduced (0, 1));
    boxRow.removeFromRight (std::min (boxRow.getWidth(), 4));
    infoArea = boxRow;

    auto middle = r;
    auto knobBlock = middle.removeFromRight (std::min (middle.getWidth(), 106));
    const int kw = knobBlock.getWidth() / 2, hh = knobBlock.getHeight() / 2;
    juce::Slider* knobs[] = { &freqKnob, &gainKnob, &qKnob, &outputKnob };
    for (int k = 0; k < 4; ++k)
    {
        const juce::Rectangle<int> cell (knobBlock.getX() + (k % 2) * kw, knobBlock.getY() + (k / 2) * hh, kw, hh);
        const int caption = std::min (hh, 26);
        captionAreas[(size_t) k] = cell.withTrimmedTop (hh - caption);
        const int side = std::max (std::min (kw - 4, hh - caption - 2), 0);
        knobs[k]->setBounds (cell.getX() + (kw - side) / 2, cell.getY() + 2, side, side);
    }
    graphArea = middle.toFloat().reduced (2.0f);
}
