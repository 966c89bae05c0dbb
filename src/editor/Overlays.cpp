/*
 * Small functions without state turn levels, beats and drag targets into labels, steps and a
 * MeterLook, and the editor's paint methods draw from those results. paintOverChildren draws the
 * drag feedback in window coordinates first, then moves the origin to the canvas and draws the
 * rest in design pixels times the scale s. The kept pictures depend on their keys: whatever
 * changes how one looks must be part of its key or of the choice of picture, or an old image stays
 * on screen.
 */
#include "editor/Overlays.h"

#include "editor/EditorClock.h"
#include "editor/PluginEditor.h"
#include "editor/art/LogoSprites.h"
#include "editor/widgets/CaptionFit.h"

// What lies above the child widgets: the feedback of the two drag gestures
// between rows, the logo pulsing with the beat, the sprites, a peak pill per
// row and the master meter. Every frame is drawn from the state the timer, the
// drag gestures and the processor keep; the logo, the pills and the meter are
// blitted from pictures kept for what they show (OverlayPictures.h). Each of
// them is drawn only where the clip reaches it.

namespace QuorvelOverlays
{
juce::String rowMoveLabel (int source, int target)
{
    // Rows count from 0 in the code and from 1 in the label, so target 2 reads MOVE TO ROW 3. A
    // negative target, or the dragged row itself, would move nothing and gets the neutral hint.
    if (target >= 0 && target != source)
        return "MOVE TO ROW " + juce::String (target + 1);
    return "DROP ON A ROW";
}

juce::String channelDragLabel (int target, bool mix)
{
    if (target < 0)
        return "DROP ON A CHANNEL";
    return mix ? "MIX HERE" : "COPY HERE";
}

float peakDb (float linear) noexcept
{
    // Tested before the logarithm, which has no finite value at zero or below. A level of 1.0
    // gives 0 dB, 0.5 gives about -6.02 dB, and very small levels stop at -100.
    if (! std::isfinite (linear) || linear <= 0.0f)
        return -100.0f;
    return std::max (20.0f * std::log10 (linear), -100.0f);
}

juce::String peakText (float db)
{
    // The limit lies 1 dB above the floor of peakDb(), so silence reads as -inf and not as -100.0.
    if (! std::isfinite (db) || db <= -99.0f)
        return "-inf";
    return juce::String (db, 1);
}

juce::Colour segmentColour (float f) noexcept
{
    // f is the fraction at a segment's upper end. On the arc of 36, orange starts at the 25th
    // segment (0.694) and red at the 33rd (0.917); on a bar of 22 they start at the 15th (0.682)
    // and the 20th (0.909).
    if (f > 0.9f)
        return juce::Colour (meterRed);
    if (f > 0.68f)
        return juce::Colour (meterOrange);
    return juce::Colour (meterYellow);
}

float logoPulse (double beat) noexcept
{
    // Only the fraction of the beat counts: 1 on the beat, 0.125 half way, close to 0 just before
    // the next. Using floor keeps this right for negative beats, so -1 gives the full pulse.
    return (float) std::pow (1.0 - (beat - std::floor (beat)), 3.0);
}

int logoPulseSteps (float s) noexcept
{
    // The full pulse grows the logo by 1.2 % about its centre, 131 design
    // pixels from its side edges.
    const float travel = 0.012f * 131.0f * (std::isfinite (s) ? std::max (s, 0.0f) : 1.0f);
    // One step for each quarter pixel the side edge travels, plus the resting size. At s = 1 the
    // travel is 1.572 px, 1.572 / 0.25 rounds up to 7, and there are 8 steps. The minimum of 2
    // matters because paintLogo divides by steps - 1.
    return juce::jlimit (2, 40, 1 + (int) std::ceil (travel / 0.25f));
}

int logoPulseStep (float pulse, int steps) noexcept
{
    const float p = std::isfinite (pulse) ? juce::jlimit (0.0f, 1.0f, pulse) : 1.0f;
    // Step 0 is the resting size and steps - 1 the full pulse. With 8 steps, a pulse of 0.125
    // gives 0.875, which rounds to step 1.
    return juce::jlimit (0, steps - 1, juce::roundToInt (p * (float) (steps - 1)));
}

MeterLook meterLook (const std::array<float, 2>& meter, const std::array<float, 2>& hold,
                     const std::array<float, 2>& fall, bool clip, float peakDb)
{
    MeterLook look;
    // The arc shows the louder of the two channels, while the bars below show each channel on its
    // own.
    const float m = std::max (meter[0], meter[1]);
    const float h = std::max (hold[0], hold[1]);
    for (int i = 0; i < 36; ++i)
    {
        // A segment lights once the level reaches its middle, hence the half segment of 1/72: a
        // level of 0.5 lights 18 of 36. Lit is tested before tip, so the hold mark shows only
        // above the lit run.
        const float f = (float) (i + 1) / 36.0f;
        // The clip light: a segment whose fraction is 1 is red anyway, so while
        // the clip holds the top segment is lit rather than merely red.
        if (m >= f - 1.0f / 72.0f || (clip && i == 35))
            look.arc[(size_t) i] = MeterLook::lit;
        else if (i == (int) std::floor (36.0f * h) && h > 0.02f)
            look.arc[(size_t) i] = MeterLook::tip;
    }
    for (size_t ch = 0; ch < 2; ++ch)
    {
        // The bars light from fall and take their tip from hold. The limit keeps a hold of 1 or
        // more on the top segment: 22 * 1.0 would give index 22, one past the end.
        const int top = juce::jlimit (0, 21, (int) std::floor (22.0f * hold[ch]));
        for (int j = 0; j < 22; ++j)
        {
            const float f = (float) (j + 1) / 22.0f;
            if (fall[ch] >= f - 1.0f / 44.0f || (clip && j == 21))
                look.bars[ch][(size_t) j] = MeterLook::lit;
            else if (j == top && hold[ch] > 0.02f)
                look.bars[ch][(size_t) j] = MeterLook::tip;
        }
    }
    look.peak = peakText (peakDb);
    // From -0.05 dB up, the readout with one decimal rounds to zero or more, so the colour turns
    // red along with the text.
    look.peakRed = peakDb >= -0.05f;
    return look;
}
} // namespace QuorvelOverlays

namespace
{
using namespace QuorvelOverlays;

constexpr juce::uint32 labelBox = 0xe00b0f18, moveGreen = 0xff59f0a0, dragOrange = 0xffffa028;

juce::Rectangle<float> labelArea (juce::Point<int> p, float width)
{
    // Set off to the right of and below the pointer. The callers also clip to this rectangle, so
    // the width they pass must match the one given to labelAt().
    return { (float) p.x + 12.0f, (float) p.y + 6.0f, width, 18.0f };
}

void labelAt (juce::Graphics& g, juce::Point<int> p, float width, juce::Colour colour, const juce::String& text)
{
    const auto box = labelArea (p, width);
    g.setColour (juce::Colour (labelBox));
    g.fillRoundedRectangle (box, 5.0f);
    g.setColour (colour);
    g.drawRoundedRectangle (box, 5.0f, 1.2f);
    QuorvelCaption::draw (g, text, box, juce::Font (10.5f, juce::Font::bold), juce::Justification::centred);
}

juce::Rectangle<float> rowBand (const EditorCanvas& c, int row)
{
    // Gives window coordinates, scaled first and then shifted by the canvas origin. Row 2 starts
    // at design y 145 + 112 = 257.
    return juce::Rectangle<float> (12.0f, 145.0f + 56.0f * (float) row, 1508.0f, 56.0f) * c.scale
        + juce::Point<float> (c.originX, c.originY);
}
} // namespace

void QuorvelAudioProcessorEditor::paintOverChildren (juce::Graphics& g)
{
    // The notice is a child component and this method paints above the children, so anything drawn
    // now would cover its card.
    if (notice.isVisible())
        return;
    const bool mixerShown = mixer != nullptr && mixer->isVisible();
    const EditorCanvas canvas (getWidth(), getHeight());
    const float s = canvas.scale;

    if (! mixerShown)
        paintDragFeedback (g, canvas);

    // From here on the canvas origin is part of the graphics state and must not be added again.
    // The drag feedback adds it itself and therefore has to be painted before this line.
    g.setOrigin (canvas.integerOrigin());
    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
    // Relaxed order is enough for a single value that is only displayed. A phase that is not
    // finite becomes -1, a whole beat, which shows the logo at its full pulse.
    const float beatRead = processorRef.beatPhase.load (std::memory_order_relaxed);
    const double beat = std::isfinite (beatRead) ? (double) beatRead : -1.0;

    const auto logoArea = (juce::Rectangle<float> (0.0f, 0.0f, 262.0f, 144.0f) * s).toNearestInt();
    if (logoImage.isValid() && g.clipRegionIntersects (logoArea))
        paintLogo (g, logoArea, s, beat);

    if (artworkCache.isValid())
        paintLogoSprites (g, s, beat);
    if (! mixerShown)
        paintPeakPills (g, s);
    const auto meterArea = juce::Rectangle<float> (1596.0f, 383.0f, 146.0f, 110.0f) * s; // the arc, the bars, PEAK
    if (g.clipRegionIntersects (meterArea.getSmallestIntegerContainer()))
    {
        // Paths are rasterised over the bounds of the clip: drawn within its own
        // area, the meter costs the same whatever else a tick repaints.
        const auto area = meterArea.getSmallestIntegerContainer();
        const auto look = meterLook (masterMeter, masterHold, masterFall, clipHold > 0, masterPeakDb);
        // Drawn again only when a segment, the readout or the scale changes.
        juce::String key (s, 7);
        // The segments alone take 36 + 2 * 22 = 80 characters, added one at a time; reserving room
        // for them, the scale and the readout avoids repeated growth on each tick.
        key.preallocateBytes (128);
        key << (look.peakRed ? " red " : " ") << look.peak << ' ';
        for (const auto segment : look.arc)
            key << (char) ('0' + segment);
        for (const auto& bar : look.bars)
            for (const auto segment : bar)
                key << (char) ('0' + segment);
        // paintMasterMeter gets only s and the look, and both are in the key. Anything else it
        // came to depend on would have to be added there too.
        overlayPictures.meter.paint (g, area, key,
                                     [&] (juce::Graphics& into)
                                     {
                                         const juce::Graphics::ScopedSaveState saved (into);
                                         into.reduceClipRegion (area);
                                         paintMasterMeter (into, s, look);
                                     });
    }
}

void QuorvelAudioProcessorEditor::paintDragFeedback (juce::Graphics& g, const EditorCanvas& canvas)
{
    const float s = canvas.scale;
    // Each piece is drawn clipped to its own area, and only where the clip reaches it.
    const auto within = [&g] (juce::Rectangle<float> r, auto&& draw)
    {
        // The margin of 2 px leaves room for smoothed edges and for the label's outline, which
        // reaches 0.6 px outside its box.
        const auto area = r.getSmallestIntegerContainer().expanded (2);
        if (! g.clipRegionIntersects (area))
            return;
        const juce::Graphics::ScopedSaveState saved (g);
        g.reduceClipRegion (area);
        draw();
    };
    if (rowDragSource >= 0)
    {
        const auto band = rowBand (canvas, rowDragSource);
        within (band,
                [&]
                {
                    g.setColour (juce::Colours::white.withAlpha (0.1f));
                    g.fillRoundedRectangle (band, 6.0f);
                });
        if (rowDragTarget >= 0 && rowDragTarget != rowDragSource)
        {
            // The line marks the side on which the row will land: the lower edge when moving down,
            // the upper edge when moving up. For target 3 that is 146 + 168 + 55 = 369 from row 1,
            // and 313 from row 5. Taking off 2 px centres the 4 px line on that edge.
            const float edge = rowDragTarget > rowDragSource ? 55.0f : -1.0f;
            g.setColour (juce::Colour (moveGreen));
            g.fillRect (juce::Rectangle<float> (canvas.originX + 12.0f * s,
                                                canvas.originY + (146.0f + 56.0f * (float) rowDragTarget + edge) * s - 2.0f,
                                                1508.0f * s, 4.0f));
        }
        within (labelArea (rowDragPosition, 120.0f),
                [&]
                {
                    labelAt (g, rowDragPosition, 120.0f, juce::Colour (moveGreen),
                             rowMoveLabel (rowDragSource, rowDragTarget));
                });
    }
    if (channelDragRow >= 0)
    {
        if (channelDragTarget >= 0)
        {
            const auto band = rowBand (canvas, channelDragTarget);
            within (band,
                    [&]
                    {
                        g.setColour (juce::Colour (dragOrange).withAlpha (0.16f));
                        g.fillRoundedRectangle (band, 6.0f);
                        g.setColour (juce::Colour (dragOrange));
                        g.drawRoundedRectangle (band.reduced (1.0f), 6.0f, 2.0f);
                    });
        }
        const auto pointer = channelDragPointer.roundToInt();
        within (labelArea (pointer, 112.0f),
                [&]
                {
                    labelAt (g, pointer, 112.0f, juce::Colour (dragOrange),
                             channelDragLabel (channelDragTarget, channelDragMix));
                });
    }
}

bool QuorvelAudioProcessorEditor::spriteShown (int row) const
{
    // The range is tested before the index is used, so any row number may be passed in. A sprite
    // whose image did not load counts as not shown.
    if (row < 0 || row >= QuorvelLogoSprites::count || ! logoSprites[(size_t) row].isValid())
        return false;
    const auto& e = QuorvelLogoSprites::kLogoSprites[(size_t) row];
    // With a valid logo image, sprites of kind 0 and 1 stay hidden, as do those that start in the
    // logo's corner.
    if (logoImage.isValid() && (e.kind < 2 || (e.x <= 261 && e.y < 144)))
        return false;
    const bool fxShown = fxPanel.isVisible();
    if (fxShown && e.x >= 1520 && e.y <= 499)
        return false;
    // The ornaments of the empty corner would lie over the open effect panel's knobs.
    const juce::Rectangle<int> panel (1530, 508, 214, 372);
    return ! (fxShown && juce::Rectangle<int> (e.x, e.y, e.w, e.h).intersects (panel));
}

void QuorvelAudioProcessorEditor::paintLogoSprites (juce::Graphics& g, float s, double beat)
{
    // Read once per frame, so that all the sprites move by the same moment.
    const double t = QuorvelEditorClock::nowSeconds();
    for (int row = 0; row < QuorvelLogoSprites::count; ++row)
    {
        if (! spriteShown (row))
            continue;
        const auto& image = logoSprites[(size_t) row];
        const auto& e = QuorvelLogoSprites::kLogoSprites[(size_t) row];
        const auto m = QuorvelLogoSprites::motion (e, t, beat, s);
        // The bounds are taken after the transform, because motion() can move a sprite away from
        // its resting place; the extra pixel covers smoothed edges.
        const auto drawn =
            image.getBounds().toFloat().transformedBy (m.transform).getSmallestIntegerContainer().expanded (1);
        if (! g.clipRegionIntersects (drawn))
            continue;
        const juce::Graphics::ScopedSaveState saved (g);
        g.reduceClipRegion (drawn);
        g.setOpacity (m.opacity);
        g.drawImageTransformed (image, m.transform);
    }
    g.setOpacity (1.0f);
}

void QuorvelAudioProcessorEditor::paintLogo (juce::Graphics& g, juce::Rectangle<int> logoArea, float s, double beat)
{
    // The pulse is shown in steps, each a picture made the first time it shows
    // (a stopped host shows the last): a tick blits one.
    auto& frames = overlayPictures.logo;
    const int steps = logoPulseSteps (s);
    // Another number of steps gives each index another size, so all the pictures are dropped. A
    // change of scale that leaves the count alone is caught by the key, which holds s.
    if ((int) frames.size() != steps)
        frames = std::vector<QuorvelStillPicture> ((size_t) steps);
    const int step = logoPulseStep (logoPulse (beat), steps);
    // With 8 steps, step 4 gives 1 + 0.012 * 4 / 7, about 1.0069.
    const float k = 1.0f + 0.012f * (float) step / (float) (steps - 1);
    frames[(size_t) step].paint (g, logoArea, juce::String (s, 7),
                                 [&] (juce::Graphics& into)
                                 {
                                     juce::Graphics::ScopedSaveState saved (into);
                                     into.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
                                     into.reduceClipRegion (logoArea);
                                     const auto fit = juce::AffineTransform::scale (
                                         262.0f * s / (float) logoImage.getWidth(), 144.0f * s / (float) logoImage.getHeight());
                                     // The image is first fitted to the 262 by 144 design area and
                                     // then grown about that area's centre, at 131 and 72, so it
                                     // swells evenly. The clip cuts off what grows past the area.
                                     into.drawImageTransformed (logoImage, fit.scaled (k, k, 131.0f * s, 72.0f * s));
                                 });
}

void QuorvelAudioProcessorEditor::paintPeakPills (juce::Graphics& g, float s)
{
    for (int r = 0; r < rowCount; ++r)
    {
        const float y = 180.0f + 56.0f * (float) r;
        const auto pill = juce::Rectangle<float> (294.0f, y, 60.0f, 18.0f) * s;
        const auto area = pill.getSmallestIntegerContainer().expanded (2);
        if (! g.clipRegionIntersects (area))
            continue;
        // The level is looked up by engine lane, while the position, the colour and the kept
        // picture go by screen row. Mixing the two would show a peak on the wrong row.
        const float db = peakDb (processorRef.lanePeaks[(size_t) uiToEngineLane (r)].load (std::memory_order_relaxed));
        // Exactly 0 dB does not count as clipped. The flag is also in the key because 0.02 dB and
        // 0 dB both read 0.0 but are drawn differently.
        const bool clipped = db > 0.0f;
        const auto text = peakText (db);
        // A held peak changes seldom: the pill is drawn again only when its text does.
        overlayPictures.pills[(size_t) r].paint (
            g, area, juce::String (s, 7) + (clipped ? " clipped " : " ") + text,
            [&] (juce::Graphics& into)
            {
                const juce::Graphics::ScopedSaveState saved (into);
                into.reduceClipRegion (area);
                const juce::Colour c (laneRgb[(size_t) r]);
                into.setColour (clipped ? c : juce::Colour (0xff120d1c));
                into.fillRoundedRectangle (pill, 5.0f * s);
                into.setColour (juce::Colour (0xff05030a));
                into.drawRoundedRectangle (pill, 5.0f * s, 1.4f * s);
                if (! clipped)
                {
                    into.setColour (c.withAlpha (0.7f));
                    into.drawRoundedRectangle (juce::Rectangle<float> (295.5f, y + 1.5f, 57.0f, 15.0f) * s, 4.0f * s, s);
                }
                into.setColour (clipped ? juce::Colour (0xff0b0907) : c.brighter (0.25f));
                paintedCaptions.draw (into, "row" + juce::String (r) + ".peak", text, pill,
                                      juce::Font (10.8f * s, juce::Font::bold), juce::Justification::centred);
            });
    }
}

void QuorvelAudioProcessorEditor::paintMasterMeter (juce::Graphics& g, float s, const MeterLook& look)
{
    // Unlit segments keep the colour of their zone at a low alpha, so the scale stays readable in
    // silence.
    const auto colourOf = [] (juce::uint8 segment, float f, float dimAlpha)
    {
        if (segment == MeterLook::lit)
            return segmentColour (f);
        if (segment == MeterLook::tip)
            return juce::Colour (meterTip);
        return segmentColour (f).withAlpha (dimAlpha);
    };
    const float pi = juce::MathConstants<float>::pi;
    // Butt ends keep the segments apart: the gap is about 1.2 design pixels, and rounded ends
    // would add 1.2 on either side and close it.
    const juce::PathStrokeType arcStroke (2.4f * s, juce::PathStrokeType::curved, juce::PathStrokeType::butt);
    for (int i = 0; i < 36; ++i)
    {
        const float f = (float) (i + 1) / 36.0f;
        // JUCE measures these angles clockwise from the top, so the arc runs from -135 to 135
        // degrees with its opening at the bottom. Each segment spans 7.5 degrees, less 0.012
        // radians at both ends for the gap.
        const float from = -0.75f * pi + 1.5f * pi * (float) i / 36.0f + 0.012f;
        const float to = -0.75f * pi + 1.5f * pi * (float) (i + 1) / 36.0f - 0.012f;
        juce::Path arc;
        arc.addCentredArc (1649.0f * s, 436.0f * s, 49.8f * s, 49.8f * s, 0.0f, from, to, true);
        g.setColour (colourOf (look.arc[(size_t) i], f, 0.13f));
        g.strokePath (arc, arcStroke);
    }

    const auto box = juce::Rectangle<float> (1708.0f, 390.0f, 32.0f, 102.0f) * s;
    g.setColour (juce::Colour (0xff0b0907));
    g.fillRoundedRectangle (box, 3.0f * s);
    g.setColour (juce::Colour (0xff6b5028));
    g.drawRoundedRectangle (box, 3.0f * s, s);

    // The 22 segments share 64 design pixels, about 2.91 each, and 0.7 is taken off above and
    // below for the gaps. They are stacked upwards from y = 460, so the top one starts at 460 - 64
    // + 0.7 = 396.7.
    const float p = 64.0f / 22.0f;
    const float xs[2] = { 1711.5f, 1725.0f };
    for (size_t ch = 0; ch < 2; ++ch)
        for (int j = 0; j < 22; ++j)
        {
            g.setColour (colourOf (look.bars[ch][(size_t) j], (float) (j + 1) / 22.0f, 0.12f));
            g.fillRect (juce::Rectangle<float> (xs[ch], 460.0f - (float) (j + 1) * p + 0.7f, 11.0f, p - 1.4f) * s);
        }

    g.setColour (juce::Colour (look.peakRed ? meterRed : meterYellow));
    // Readout and caption follow each other below the bars, from 465 to 478 and from 478 to 488,
    // inside the box that ends at 492.
    paintedCaptions.draw (g, "master.peak", look.peak, juce::Rectangle<float> (1708.0f, 465.0f, 32.0f, 13.0f) * s,
                          juce::Font (10.5f * s, juce::Font::bold), juce::Justification::centred);
    g.setColour (juce::Colour (0xffc9a86a));
    paintedCaptions.draw (g, "master.peak.caption", "PEAK dB", juce::Rectangle<float> (1708.0f, 478.0f, 32.0f, 10.0f) * s,
                          juce::Font (7.5f * s, juce::Font::bold), juce::Justification::centred);
}
