/*
 * Turns mouse gestures on painted channel strips into calls on a bridge of callbacks, and paints
 * the strips from what the same bridge answers. The mixer keeps only gesture state and meter
 * ballistics; volume, pan, mute and the rest live behind the bridge and are asked for again at
 * each use. Painting and hit testing derive their rectangles from the same geometry methods, so a
 * control moves on screen and under the pointer together. While visible, a timer advances the
 * meters, compares each strip's facts with those last seen and repaints only what changed.
 */
#include "editor/mixer/Mixer.h"

#include "editor/VolumeLaw.h"

#include <algorithm>
#include <cmath>

namespace
{
/** Nearest integer, halves to the even neighbour. */
int nearestEven (double x) noexcept
{
    // Follows the rounding mode in force, which by default gives 2.5 -> 2 and 3.5 -> 4.
    return (int) std::nearbyint (x);
}

/** A bridge getter's answer, or `fallback` when the callback is empty. */
template <typename Result, typename Fn, typename... Args>
Result ask (const Fn& fn, Result fallback, Args... args)
{
    // The fallback also fixes the return type, so pass 0.0f rather than 0 for a float getter.
    return fn ? fn (args...) : fallback;
}

// Runs a bridge command, or does nothing when that callback is empty, so a gesture needs no check
// of its own.
template <typename Fn, typename... Args>
void call (const Fn& fn, Args... args)
{
    if (fn)
        fn (args...);
}

/** A meter reading 0..1 on the 60 dB scale; anything not finite reads as silence. */
float meterPosition (float level) noexcept
{
    // The finite test comes first because clamping a NaN would return the NaN.
    const float v = std::isfinite (level) ? std::clamp (level, 0.0f, 4.0f) : 0.0f;
    // Zero skips the logarithm. For example, 0.1 is -20 dB and reads (-20 + 60) / 60 = 0.67; 1.0
    // and louder all read 1.
    const float db = v > 0.0f ? std::max (-60.0f, 20.0f * std::log10 (v)) : -60.0f;
    return std::clamp ((db + 60.0f) / 60.0f, 0.0f, 1.0f);
}

/** How far a strip's drawing reaches past its bounds (the pan slider's R label). */
constexpr int stripReach = 6;

// These promises are kept in mouseDown: the double-click position, the peak half of the readout
// and the header band. Change both together.
const char* const headerText =
    "MIXER  -  Tab to go back  -  double-click a fader = 0 dB  -  click a PEAK (dB) to reset it, the title to reset all";

// The selected strip's outline: drawn on the strip inset by `selectionInset`,
// `selectionLine` wide. The volume readout keeps clear of it.
constexpr float selectionInset = 1.0f, selectionLine = 2.2f;

/** The name a strip's painted controls are listed under. */
juce::String stripName (int strip)
{
    // Gives prefixes such as "row3." or "master.", to which paintStrip adds the control, as in
    // "row3.fader".
    return strip == QuorvelMixer::masterStrip ? juce::String ("master.") : "row" + juce::String (strip) + ".";
}
} // namespace

// Whole-pixel measures shared by all strips: side margin, the y where strips start and end, the
// space between them, strip width and row height. They are worked out anew on each request, so a
// resize leaves nothing stale.
struct QuorvelMixer::Layout
{
    int pad, top, bottom, gap, sw, rh;
};

// The timer is not started here; visibilityChanged does that once the mixer is shown.
QuorvelMixer::QuorvelMixer (Bridge b) : bridge (std::move (b))
{
    setInterceptsMouseClicks (true, true);
    setWantsKeyboardFocus (false);
}

// Emptying the bridge first turns any later ask into its fallback and any later call into nothing,
// so the callbacks' targets are not touched during teardown.
QuorvelMixer::~QuorvelMixer()
{
    bridge = {};
    stopTimer();
}

// For 1000 x 600: pad 20, inner width 960, gap 8, strip width (960 - 72) / 10 = 88, top 54, bottom
// 600 - 24 = 576, and row height 522 / 16 = 32, held to 30. Divisions drop the remainder, so
// strips stay equally wide.
QuorvelMixer::Layout QuorvelMixer::layout() const noexcept
{
    const int W = getWidth(), H = getHeight();
    Layout l {};
    l.pad = nearestEven (0.02 * W);
    const int innerWidth = std::max (0, W - 2 * l.pad);
    // The header is limited to H and the bottom margin to what then remains, so top never passes
    // bottom.
    const int header = std::min (H, nearestEven (0.09 * H));
    const int bottomMargin = std::min (H - header, nearestEven (0.04 * H));
    l.top = header;
    l.bottom = H - bottomMargin;
    l.gap = std::max (4, innerWidth / 120);
    l.sw = std::max (0, (innerWidth - 9 * l.gap) / 10);
    l.rh = std::clamp ((l.bottom - l.top) / 16, 16, 30);
    return l;
}

// Must use the same share of the height as the top in layout(), so that the clickable header ends
// where the strips begin. The painted title band is shorter: 42 of 54 pixels at a height of 600.
int QuorvelMixer::headerHeight() const noexcept
{
    return nearestEven (0.09 * getHeight());
}

// The master strip stands two extra gaps apart from the rows. At a width of 1000, strip 1 starts
// at 20 + 88 + 8 = 116.
juce::Rectangle<int> QuorvelMixer::stripBounds (int strip) const noexcept
{
    const auto l = layout();
    const int x = l.pad + strip * (l.sw + l.gap) + (strip == masterStrip ? 2 * l.gap : 0);
    return { x, l.top, l.sw, l.bottom - l.top };
}

// Rows counted down from the top: 0 name, 1 mute, solo and hold, 2 generate and on/off, 3 pan.
juce::Rectangle<int> QuorvelMixer::rowTop (int strip, int k) const noexcept
{
    const auto l = layout();
    const auto s = stripBounds (strip);
    return { s.getX(), l.top + k * l.rh, l.sw, l.rh };
}

// Rows counted up from the bottom edge: 0 readouts, 1 MIDI and drag, 2 undo, redo and flip.
juce::Rectangle<int> QuorvelMixer::rowBottom (int strip, int k) const noexcept
{
    const auto l = layout();
    const auto s = stripBounds (strip);
    return { s.getX(), l.bottom - (k + 1) * l.rh, l.sw, l.rh };
}

// The fader takes the height left between the four top rows and the three bottom rows, less 6
// pixels per block and 8 at each end. At 1000 x 600 that is 522 - 126 - 96 - 16 = 284, starting at
// y = 188. In a very short window the height can fall to zero or below, so code that divides by it
// needs a lower limit.
juce::Rectangle<int> QuorvelMixer::faderArea (int strip) const noexcept
{
    const auto l = layout();
    const auto s = stripBounds (strip);
    const int a = l.bottom - l.top;
    const int topBlock = std::min (a, 4 * l.rh + 6);
    const int rest = a - topBlock;
    const int bottomBlock = std::min (rest, 3 * l.rh + 6);
    return { s.getX() + l.sw / 8, l.top + topBlock + 8, 3 * l.sw / 8, rest - bottomBlock - 16 };
}

// Shares the fader's top and height, so it follows when the fader area changes. The width stays at
// least 8 pixels on narrow strips.
juce::Rectangle<int> QuorvelMixer::meterArea (int strip) const noexcept
{
    const auto f = faderArea (strip);
    const int m = layout().sw / 5;
    return { f.getRight() + m, f.getY(), std::max (8, m), f.getHeight() };
}

// The 8-pixel side inset is repeated in movePan; the two must agree or the knob would be drawn
// away from the pointer.
juce::Rectangle<int> QuorvelMixer::panTrack (int strip) const noexcept
{
    const auto r = rowTop (strip, 3);
    return { r.getX() + 8, r.getY() + 4, std::max (0, r.getWidth() - 16), std::max (0, r.getHeight() - 8) };
}

// Splits a row into equal cells and insets each one, leaving 6 pixels between neighbours where a
// click hits no button. An 88-pixel row in three parts has cells of 29 and buttons of 23. Painting
// and mouseDown must pass the same row, parts and index for a control.
juce::Rectangle<int> QuorvelMixer::button (juce::Rectangle<int> r, int parts, int j) noexcept
{
    const int w = r.getWidth() / parts;
    return { r.getX() + j * w + 3, r.getY() + 2, std::max (0, w - 6), std::max (0, r.getHeight() - 4) };
}

// -1 means no strip is held, so later mouse movement no longer changes a volume or a pan.
void QuorvelMixer::endDrags() noexcept
{
    faderRow = -1;
    panRow = -1;
}

// Maps the top of the fader to 1 and the bottom to 0, the inverse of the cap position in
// paintStrip. With top 188 and height 284, y = 259 gives 1 - 71 / 284 = 0.75. Clamping lets the
// pointer travel past either end.
void QuorvelMixer::moveFader (int strip, float y)
{
    const auto f = faderArea (strip);
    const float position = 1.0f - (y - (float) f.getY()) / (float) std::max (f.getHeight(), 1);
    call (bridge.setVolume, strip, std::clamp (position, 0.0f, 1.0f));
}

// Maps the track to -1..1. With the track running from x = 124 for 72 pixels, x = 160 gives 0 and
// x = 178 gives 2 * 54 / 72 - 1 = 0.5.
void QuorvelMixer::movePan (int strip, const juce::MouseEvent& e)
{
    const auto r = rowTop (strip, 3);
    const float pan = 2.0f * (e.position.x - (float) (r.getX() + 8)) / (float) std::max (r.getWidth() - 16, 1) - 1.0f;
    call (bridge.setPan, strip, std::clamp (pan, -1.0f, 1.0f));
}

// Tests the controls strip by strip and stops at the first hit. Buttons act on the press itself,
// while fader, pan and DRAG store their strip number for mouseDrag and mouseUp to continue with.
void QuorvelMixer::mouseDown (const juce::MouseEvent& e)
{
    // The right button (a popup-menu click) does nothing anywhere in the mixer.
    if (e.mods.isPopupMenu())
        return;

    // Clears what an earlier press may have left, so at most one of the three gestures is under
    // way.
    faderRow = panRow = dragRow = -1;
    const auto at = e.getPosition();
    if (e.y < headerHeight())
    {
        // -1 in place of a strip number asks for all peaks to be reset.
        call (bridge.resetPeak, -1);
        repaint();
        return;
    }

    const bool twice = e.getNumberOfClicks() >= 2;
    for (int i = 0; i < stripCount; ++i)
    {
        const bool rowStrip = i != masterStrip;
        const auto readout = rowBottom (i, 0);
        // The peak half is the right one, rounded down: a width of 89 splits into 45 for volume
        // and 44 for peak, exactly as paintStrip divides it.
        if (readout.withTrimmedLeft (readout.getWidth() - readout.getWidth() / 2).contains (at))
        {
            call (bridge.resetPeak, i);
            repaint();
            return;
        }
        // The master strip has none of the controls below and goes straight to its fader test.
        if (rowStrip)
        {
            if (rowTop (i, 0).contains (at))
            {
                call (bridge.select, i);
                repaint();
                return;
            }
            if (button (rowTop (i, 1), 3, 0).contains (at))
            {
                // The toggle inverts the state the bridge reports now, so a mute changed elsewhere
                // is not undone by an outdated copy.
                call (bridge.setMuted, i, ! ask (bridge.isMuted, false, i));
                repaint();
                return;
            }
            if (button (rowTop (i, 1), 3, 1).contains (at))
            {
                call (bridge.setSoloed, i, ! ask (bridge.isSoloed, false, i));
                repaint();
                return;
            }
            // The array index is the code sent to bridge.action: 0 hold, 1 generate, 2 on/off, 3
            // MIDI, 4 undo, 5 redo, 6 flip. Reordering the entries changes what each button does.
            const juce::Rectangle<int> actions[] = { button (rowTop (i, 1), 3, 2),    button (rowTop (i, 2), 2, 0),
                                                     button (rowTop (i, 2), 2, 1),    button (rowBottom (i, 1), 2, 0),
                                                     button (rowBottom (i, 2), 3, 0), button (rowBottom (i, 2), 3, 1),
                                                     button (rowBottom (i, 2), 3, 2) };
            for (int code = 0; code < 7; ++code)
                if (actions[code].contains (at))
                {
                    call (bridge.action, i, code);
                    repaint();
                    return;
                }
            if (button (rowBottom (i, 1), 2, 1).contains (at))
            {
                // The press only arms the button: moving far enough drags the audio out, releasing
                // before that copies it.
                dragRow = i;
                dragStart = at;
                return;
            }
            // Widening by 8 pixels covers the row's full width, so the round knob can be grabbed
            // at either end of the track.
            if (panTrack (i).expanded (8, 6).contains (at))
            {
                // Set for a double-click too, so moving before release carries on from the centre
                // as a normal drag.
                panRow = i;
                if (twice)
                    call (bridge.setPan, i, 0.0f);
                else
                    movePan (i, e);
                repaint();
                return;
            }
        }
        const auto f = faderArea (i);
        // The margin around the fader keeps the cap, which reaches 8 pixels above and below its
        // value, within reach at both ends.
        const juce::Rectangle<int> zone (f.getX() - 14, f.getY() - 10, std::max (0, f.getWidth() + 28),
                                         std::max (0, f.getHeight() + 20));
        if (zone.contains (at))
        {
            faderRow = i;
            if (twice)
                call (bridge.setVolume, i, 0.75f);
            else
                moveFader (i, e.position.y);
            repaint();
            return;
        }
    }
}

void QuorvelMixer::mouseDrag (const juce::MouseEvent& e)
{
    if (faderRow >= 0)
    {
        moveFader (faderRow, e.position.y);
        repaint();
    }
    else if (panRow >= 0)
    {
        movePan (panRow, e);
        repaint();
    }
    else if (dragRow >= 0 && (int) dragStart.getDistanceFrom (e.getPosition()) >= 7)
    {
        const int strip = dragRow;
        // Cleared before the call, so the drag starts once per press and the release does not also
        // copy the audio.
        dragRow = -1;
        call (bridge.dragAudio, strip);
    }
}

void QuorvelMixer::mouseUp (const juce::MouseEvent&)
{
    // dragRow is still set only when DRAG was pressed and the pointer never went far enough to
    // start a drag.
    if (dragRow >= 0)
        call (bridge.copyAudio, dragRow);
    faderRow = panRow = dragRow = -1;
}

void QuorvelMixer::visibilityChanged()
{
    if (isVisible())
        startTimerHz (meterHz);
    else
        stopTimer();
    // Meters start from silence when shown again instead of falling from the values held when
    // hidden.
    levels.fill (0.0f);
    holds.fill (0.0f);
}

// Collects what paintStrip asks the bridge for, so that timerCallback can detect a change. A new
// painted value must be added here as well, or its change would not trigger a repaint. For the
// master strip the row-only fields keep their defaults and so cannot differ.
QuorvelMixer::StripFacts QuorvelMixer::factsOf (int i) const
{
    StripFacts f;
    f.volume = ask (bridge.getVolume, 0.0f, i);
    f.peak = ask (bridge.peakHold, 0.0f, i);
    f.name = ask (bridge.name, juce::String(), i);
    f.colour = ask (bridge.colour, juce::Colour (0xff808080), i).getARGB();
    if (i != masterStrip)
    {
        f.pan = ask (bridge.getPan, 0.0f, i);
        f.muted = ask (bridge.isMuted, false, i);
        f.soloed = ask (bridge.isSoloed, false, i);
        f.held = ask (bridge.isHeld, false, i);
        f.on = ask (bridge.isOn, false, i);
        f.selected = ask (bridge.isSelected, false, i);
    }
    return f;
}

void QuorvelMixer::timerCallback()
{
    for (int i = 0; i < stripCount; ++i)
    {
        const float n = meterPosition (ask (bridge.level, 0.0f, i));
        auto& level = levels[(size_t) i];
        auto& hold = holds[(size_t) i];
        const float levelBefore = level, holdBefore = hold;
        // A rise is taken at once; a fall is limited to 0.0225 per tick, or 1.35 dB. From 0.8 with
        // a reading of 0.5 the bar goes to 0.7775, and it never drops below the reading.
        level = n > level ? n : std::max (n, level - 0.0225f);
        // The hold line sinks more slowly, by 0.375 dB per tick, and takes 160 ticks from top to
        // bottom.
        hold = n > hold ? n : std::max (0.0f, hold - 0.00625f);

        // A strip whose values changed is repainted whole; otherwise only its
        // meter, and only when the bar or the hold line moved.
        auto facts = factsOf (i);
        if (! (facts == shownFacts[(size_t) i]))
        {
            shownFacts[(size_t) i] = std::move (facts);
            // Expanded by the same reach that paint() clips to, so labels past the strip's edge
            // are refreshed too.
            repaint (stripBounds (i).expanded (stripReach));
        }
        else if (level != levelBefore || hold != holdBefore)
        {
            repaint (meterArea (i).expanded (1));
        }
    }
}

void QuorvelMixer::paint (juce::Graphics& g)
{
    const int W = getWidth(), H = getHeight();
    g.fillAll (juce::Colour (0xff100a18));
    const juce::Rectangle<int> header (0, 0, W, std::min (H, nearestEven (0.07 * H)));
    if (g.clipRegionIntersects (header))
    {
        g.setColour (juce::Colour (0xffe8dcc4));
        painted.draw (g, "header", headerText, header, juce::Font (std::max (12.0f, 0.028f * (float) H), juce::Font::bold),
                      juce::Justification::centred);
    }
    for (int i = 0; i < stripCount; ++i)
    {
        // Drawn within its own reach, and only where the clip reaches it.
        const auto area = stripBounds (i).expanded (stripReach);
        if (! g.clipRegionIntersects (area))
            continue;
        // Restores the clip after each strip. Without it the reduced regions would add up and the
        // following strips would be cut away.
        const juce::Graphics::ScopedSaveState saved (g);
        g.reduceClipRegion (area);
        paintStrip (g, i);
    }
}

// Reads the bridge afresh for everything but the meter, whose bar and hold line come from the
// timer's smoothed values. The order matters where shapes overlap: panel first, selection outline
// last.
void QuorvelMixer::paintStrip (juce::Graphics& g, int i)
{
    const auto c = ask (bridge.colour, juce::Colour (0xff808080), i);
    const auto s = stripBounds (i);
    const auto sf = s.toFloat();
    const float sw = (float) s.getWidth();
    const auto bold = [] (float h) { return juce::Font (h, juce::Font::bold); };
    const auto prefix = stripName (i);

    g.setColour (juce::Colour (0xff1c1230));
    g.fillRoundedRectangle (sf, 8.0f);
    g.setColour (c.withAlpha (0.55f));
    g.drawRoundedRectangle (sf.getX() + 0.5f, sf.getY() + 0.5f, std::max (0.0f, sf.getWidth() - 1.0f),
                            std::max (0.0f, sf.getHeight() - 1.0f), 8.0f, 1.4f);

    g.setColour (c.brighter (0.3f));
    painted.draw (g, prefix + "name", ask (bridge.name, juce::String(), i), rowTop (i, 0), bold (std::max (9.0f, 0.17f * sw)),
                  juce::Justification::centred);

    // Fader.
    painted.note (prefix + "fader", faderArea (i));
    const auto f = faderArea (i).toFloat();
    const float volume = ask (bridge.getVolume, 0.0f, i);
    // A volume that is not finite is drawn at the bottom, since the clamp alone would let a NaN
    // through into the coordinates.
    const float p = std::clamp (std::isfinite (volume) ? volume : 0.0f, 0.0f, 1.0f);
    const float cx = f.getX() + f.getWidth() / 2.0f, yv = f.getBottom() - p * f.getHeight();
    g.setColour (juce::Colour (0xff05030a));
    g.fillRoundedRectangle (cx - 3.0f, f.getY(), 6.0f, f.getHeight(), 3.0f);
    g.setColour (juce::Colour (0x66ffffff));
    g.drawHorizontalLine ((int) (f.getBottom() - 0.75f * f.getHeight()), cx - 12.0f, cx + 12.0f);
    g.setColour (c.withAlpha (0.35f));
    g.fillRoundedRectangle (cx - 3.0f, yv, 6.0f, f.getBottom() - yv, 3.0f);
    g.setColour (juce::Colour (0xfff3ead8));
    g.fillRoundedRectangle (cx - 15.0f, yv - 8.0f, 30.0f, 16.0f, 4.0f);
    g.setColour (juce::Colours::black.withAlpha (0.6f));
    g.drawHorizontalLine ((int) yv, cx - 11.0f, cx + 11.0f);

    // Meter.
    const auto m = meterArea (i).toFloat();
    g.setColour (juce::Colour (0xff05030a));
    g.fillRect (m);
    // The gradient spans the full meter height rather than the bar, so each colour belongs to a
    // fixed level. Yellow sits 18% from the top, at 0.82 or -10.8 dB, and a low bar shows only the
    // greener part.
    juce::ColourGradient gradient (juce::Colour (0xffff4a3a), 0.0f, f.getY(), juce::Colour (0xff3fe06a), 0.0f,
                                   f.getBottom(), false);
    gradient.addColour (0.18, juce::Colour (0xffffd24a));
    g.setGradientFill (gradient);
    const float level = std::clamp (levels[(size_t) i], 0.0f, 1.0f);
    g.fillRect (juce::Rectangle<float> (m.getX(), f.getBottom() - level * f.getHeight(), m.getWidth(), level * f.getHeight()));
    g.setColour (juce::Colours::white.withAlpha (0.9f));
    g.drawHorizontalLine ((int) (f.getBottom() - std::clamp (holds[(size_t) i], 0.0f, 1.0f) * f.getHeight()), m.getX(),
                          m.getRight());

    // Readouts.
    const auto readout = rowBottom (i, 0);
    g.setColour (juce::Colour (0xffe8dcc4));
    // Positions below 0.004 are shown as "-inf dB", which keeps the logarithm away from the very
    // bottom of the fader.
    const auto volumeText = p < 0.004f ? juce::String ("-inf dB")
                                       : juce::String (20.0f * std::log10 (knobPositionToGain (p)), 1) + " dB";
    // Inside the selected strip's outline, and shrunk rather than cut: at the
    // design size "-10.0 dB" is wider than half a strip.
    const auto volumeArea = readout.withWidth (readout.getWidth() - readout.getWidth() / 2).toFloat();
    painted.draw (g, prefix + "volume", volumeText, volumeArea.withTrimmedLeft (selectionInset + selectionLine),
                  juce::Font (std::max (9.0f, 0.16f * sw)), juce::Justification::centred);

    const float peak = ask (bridge.peakHold, 0.0f, i);
    // Silence and values that are not finite become -100, shown as "-inf". A peak of 0.5 is -6.0
    // in green, exactly 1.0 is 0.0 in yellow, and 1.12 is about 1.0 on red.
    float peakDb = peak > 0.0f && std::isfinite (peak) ? 20.0f * std::log10 (peak) : -100.0f;
    if (peakDb <= -100.0f)
        peakDb = -100.0f;
    const auto peakArea = readout.withTrimmedLeft (readout.getWidth() - readout.getWidth() / 2);
    const bool over = peakDb > 0.0f;
    g.setColour (juce::Colour (over ? 0xffe0301f : 0xff05030a));
    g.fillRoundedRectangle (peakArea.reduced (3, 2).toFloat(), 3.0f);
    g.setColour (over ? juce::Colours::white : juce::Colour (peakDb > -3.0f ? 0xffffd24a : 0xff7df3a8));
    painted.draw (g, prefix + "peak", peakDb <= -99.0f ? juce::String ("-inf") : juce::String (peakDb, 1), peakArea,
                  bold (std::max (9.0f, 0.15f * sw)), juce::Justification::centred);

    if (i == masterStrip)
        return;

    // A lit button has a coloured face and black text. GENERATE, FLIP and DRAG are always lit and
    // UNDO, REDO and MIDI never are, so only the others show a state.
    const auto paintButton = [&] (juce::Rectangle<int> r, const char* name, const juce::String& text, bool lit,
                                  juce::Colour colour)
    {
        g.setColour (lit ? colour : juce::Colour (0xff2c2142));
        g.fillRoundedRectangle (r.toFloat(), 4.0f);
        g.setColour (lit ? juce::Colours::black : juce::Colour (0xffb9a88a));
        painted.draw (g, prefix + name, text, r, bold (std::max (8.0f, 0.5f * (float) r.getHeight())),
                      juce::Justification::centred);
    };
    const bool on = ask (bridge.isOn, false, i);
    paintButton (button (rowTop (i, 1), 3, 0), "M", "M", ask (bridge.isMuted, false, i), juce::Colour (0xffff5a4a));
    paintButton (button (rowTop (i, 1), 3, 1), "S", "S", ask (bridge.isSoloed, false, i), juce::Colour (0xffffd24a));
    paintButton (button (rowTop (i, 1), 3, 2), "HOLD", "HOLD", ask (bridge.isHeld, false, i), juce::Colour (0xff59f0a0));
    paintButton (button (rowTop (i, 2), 2, 0), "GENERATE", "GENERATE", true, c.darker (0.35f));
    paintButton (button (rowTop (i, 2), 2, 1), "ONOFF", on ? "ON" : "OFF", on, c);
    paintButton (button (rowBottom (i, 2), 3, 0), "UNDO", "UNDO", false, c);
    paintButton (button (rowBottom (i, 2), 3, 1), "REDO", "REDO", false, c);
    paintButton (button (rowBottom (i, 2), 3, 2), "FLIP", "FLIP", true, juce::Colour (0xffffe14a));
    paintButton (button (rowBottom (i, 1), 2, 0), "MIDI", "MIDI", false, c);
    paintButton (button (rowBottom (i, 1), 2, 1), "DRAG", "DRAG", true, c.darker (0.2f));

    // Pan slider.
    painted.note (prefix + "pan", panTrack (i));
    const auto t = panTrack (i).toFloat();
    const float cy = t.getY() + t.getHeight() / 2.0f, tx = t.getX() + t.getWidth() / 2.0f;
    const float pan = std::clamp (ask (bridge.getPan, 0.0f, i), -1.0f, 1.0f);
    // The clamp has already limited infinities to the ends, but a NaN passes through it and is
    // centred here. On a 72-pixel track a pan of -0.5 lies 18 pixels left of the centre.
    const float px = tx + (std::isfinite (pan) ? pan : 0.0f) * t.getWidth() / 2.0f;
    g.setColour (juce::Colour (0xff05030a));
    g.fillRoundedRectangle (t.getX(), cy - 2.0f, t.getWidth(), 4.0f, 2.0f);
    g.setColour (juce::Colour (0x66ffffff));
    g.drawVerticalLine ((int) tx, cy - 5.0f, cy + 5.0f);
    g.setColour (c.withAlpha (0.6f));
    // The fill runs from the centre to the knob on either side; the minimum and the absolute value
    // keep its width from going negative.
    g.fillRect (juce::Rectangle<float> (std::min (tx, px), cy - 2.0f, std::abs (px - tx), 4.0f));
    g.setColour (juce::Colour (0xfff3ead8));
    g.fillEllipse (px - 6.0f, cy - 6.0f, 12.0f, 12.0f);
    g.setColour (juce::Colour (0xffb9a88a));
    const juce::Font sideFont (std::max (8.0f, 0.8f * t.getHeight()));
    QuorvelCaption::draw (g, "L", juce::Rectangle<float> (t.getX() - 9.0f, t.getY(), 10.0f, t.getHeight()), sideFont,
                          juce::Justification::centred);
    // The label box ends 3 pixels past the strip's right edge (-8 + 1 + 10), so the clip in
    // paint() must reach beyond the bounds.
    QuorvelCaption::draw (g, "R", juce::Rectangle<float> (t.getRight() + 1.0f, t.getY(), 10.0f, t.getHeight()), sideFont,
                          juce::Justification::centred);

    if (ask (bridge.isSelected, false, i))
    {
        g.setColour (juce::Colour (0xfffff3c4).withAlpha (0.9f));
        // The stroke is centred on the inset and reaches 1 + 1.1 = 2.1 pixels inward, short of the
        // 3.2 that the volume text leaves free.
        g.drawRoundedRectangle (sf.getX() + selectionInset, sf.getY() + selectionInset,
                                std::max (0.0f, sf.getWidth() - 2.0f * selectionInset),
                                std::max (0.0f, sf.getHeight() - 2.0f * selectionInset), 8.0f, selectionLine);
    }
}
