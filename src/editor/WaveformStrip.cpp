#include "editor/PluginEditor.h"
#include "editor/RowOutline.h"
#include "editor/widgets/PictureCaches.h"

// One row's waveform strip, drawn by paint() in the canvas-translated context:
// the beat grid, the loop's min/max outline, the trimmed-off shade and the trim
// handles, and the play position. The selected row's strip is the editing
// surface and also shows its window of the zoom, the selection, the magnet
// line, the toast, the repeat bar, the fades and the cut markers.
//
// A strip never touches audio: it reads the 512-column overview, so a paint
// costs the same for any sample length. Nothing here waits for the lane lock.
// The still part is drawn into the row's picture (StripPicture.h) and blitted;
// a strip outside the clip is not drawn at all.

namespace geo = QuorvelWaveGeometry;

namespace
{
/** The lines of `image` (which lies at `area`) holding a pixel that is not fully transparent. */
juce::RectangleList<int> inkedLines (const juce::Image& image, juce::Rectangle<int> area)
{
    juce::RectangleList<int> lines;
    const juce::Image::BitmapData data (image, juce::Image::BitmapData::readOnly);
    for (int y = 0; y < data.height; ++y)
    {
        const auto* pixel = reinterpret_cast<const juce::PixelARGB*> (data.getLinePointer (y));
        if (std::any_of (pixel, pixel + data.width, [] (juce::PixelARGB p) { return p.getAlpha() != 0; }))
            lines.add ({ area.getX(), area.getY() + y, area.getWidth(), 1 });
    }
    return lines;
}

const juce::Colour lime (0xffb4ff43), aqua (0xff00ffff), yellow (0xffffff00), barInk (0xffffd84a);

juce::Font boldFont (float height)
{
    return juce::Font (height, juce::Font::bold);
}
} // namespace

void QuorvelAudioProcessorEditor::paintWaveGrid (juce::Graphics& g, int r, juce::Rectangle<float> strip, double start,
                                                 double vf, float t, float s)
{
    const float X = strip.getX(), Y = strip.getY(), W = strip.getWidth(), H = strip.getHeight();
    const int bars = gridBarsOfRow (r);
    const int beats = 4 * bars;
    const double pxPerBeat = W / vf / beats;
    const int d = gridPerBeatFor (r);
    const int n = beats * d;
    const int first = std::max ((int) std::floor (start * n), 1) - 1;
    const int last = std::min ((int) std::ceil ((start + vf) * n) + 1, n);
    const bool barsOnly = pxPerBeat < 5.0;
    const bool numbers = bars >= 2 && 4.0 * pxPerBeat >= 26.0;
    g.setFont (boldFont (std::max (9.0f * s, 8.0f)));
    for (int j = first; j <= last; ++j)
    {
        const float x = X + (float) (((double) j / n - start) * W / vf);
        if (x < X - 0.5f || x > X + W + 0.5f)
            continue;
        const bool bar = j % (4 * d) == 0;
        if (barsOnly && ! bar)
            continue;
        juce::Colour c;
        if (bar)
            c = barInk.withAlpha (0.6f * t);
        else if (j % d == 0)
            c = juce::Colour (0xff6fe3ff).withAlpha (0.34f * t);
        else if (d >= 2 && j % (d / 2) == 0)
            c = juce::Colours::white.withAlpha (0.2f * t);
        else
            c = juce::Colours::white.withAlpha (0.11f * t);
        g.setColour (c);
        g.fillRect (juce::Rectangle<float> (std::floor (x), Y + 1.0f, 1.0f, H - 2.0f));
        // The line at the loop's end would be numbered bars + 1, beside the strip.
        // In a zoomed window a bar line at or near the right edge would also put
        // its number beside the strip: numbers stay inside it.
        if (bar && numbers && j < n)
        {
            const juce::Graphics::ScopedSaveState insideStrip (g);
            g.reduceClipRegion (strip.toNearestInt());
            g.setColour (barInk.withAlpha (0.85f * t));
            g.drawText (juce::String (j / (4 * d) + 1), juce::Rectangle<float> (x + 2.0f, Y + 1.0f, 22.0f * s, 11.0f * s),
                        juce::Justification::centredLeft, true);
        }
    }
}

void QuorvelAudioProcessorEditor::paintWaveFades (juce::Graphics& g, juce::Rectangle<float> strip, double start,
                                                  double vf, float s)
{
    const float X = strip.getX(), Y = strip.getY(), W = strip.getWidth(), H = strip.getHeight();
    const auto xOf = [&] (double f) { return X + (float) ((f - start) * W / vf); };
    const double fin = fadeInKnob.getValue(), fout = fadeOutKnob.getValue();
    const bool inActive = fadeInKnob.isMouseOverOrDragging() || dragZone == geo::fadeInDot;
    const bool outActive = fadeOutKnob.isMouseOverOrDragging() || dragZone == geo::fadeOutDot;
    const bool active = inActive || outActive;
    const double ts = activeView.trimStart, te = activeView.trimEnd;
    const double L = std::max (te - ts, 0.001);
    const float xs = xOf (ts), xe = xOf (te);

    if (shownRepeat)
    {
        const bool handling = dragZone == geo::trimStartEdge || dragZone == geo::trimEndEdge || dragZone == geo::repeatBar;
        g.setColour (lime.withAlpha (handling ? 0.18f : 0.1f));
        g.fillRect (juce::Rectangle<float> (xs, Y, xe - xs, H));
        g.setGradientFill (juce::ColourGradient (lime.brighter (0.2f), 0.0f, Y + s, lime.darker (0.2f), 0.0f, Y + 11.0f * s,
                                                 false));
        g.fillRoundedRectangle (juce::Rectangle<float> (xs, Y + s, xe - xs, 10.0f * s), 2.0f);
        g.setColour (lime);
        for (const float x : { xs, xe })
        {
            g.fillRect (juce::Rectangle<float> (x - 1.0f, Y, 2.0f, H));
            g.fillRoundedRectangle (juce::Rectangle<float> (x - 3.0f * s, Y + s, 6.0f * s, 10.0f * s), 2.0f);
        }
    }

    if (! (shownRepeat || fin > 0.0005 || fout > 0.0005 || active))
        return;

    const float top = Y + 6.0f * s, bottom = Y + H - 4.0f * s;
    juce::Path curve, area;
    area.startNewSubPath (X, bottom);
    for (int k = 0; k <= 240; ++k)
    {
        const double f = start + vf * k / 240.0;
        const double q = (f - ts) / L;
        const double gIn = fin > 0.0005 ? juce::jlimit (0.0, 1.0, q / fin) : 1.0;
        const double gOut = fout > 0.0005 ? juce::jlimit (0.0, 1.0, (1.0 - q) / fout) : 1.0;
        const double gain = (q >= 0.0 && q <= 1.0) ? std::min (gIn, gOut) : 0.0;
        const juce::Point<float> p (X + (float) k * W / 240.0f, bottom - (float) gain * (bottom - top));
        if (k == 0)
            curve.startNewSubPath (p);
        else
            curve.lineTo (p);
        area.lineTo (p);
    }
    area.lineTo (X + W, bottom);
    area.closeSubPath();
    g.setColour (juce::Colour (0xffff9a1f).withAlpha (active ? 0.3f : 0.16f));
    g.fillPath (area);
    g.setColour (aqua.withAlpha (active ? 1.0f : 0.75f));
    g.strokePath (curve, juce::PathStrokeType (active ? 2.2f : 1.4f));

    g.setColour (juce::Colours::white.withAlpha (active ? 1.0f : 0.85f));
    g.setFont (boldFont (std::max (9.5f * s, 8.0f)));
    if (fin > 0.0005 || inActive)
        g.drawText ("FADE IN " + juce::String (juce::roundToInt (fin * 100.0)) + "%",
                    juce::Rectangle<float> (X + 6.0f, Y + H - 13.0f * s, 90.0f * s, 11.0f * s),
                    juce::Justification::centredLeft, true);
    if (fout > 0.0005 || outActive)
        g.drawText ("FADE OUT " + juce::String (juce::roundToInt (fout * 100.0)) + "%",
                    juce::Rectangle<float> (X + W - 96.0f * s, Y + H - 13.0f * s, 90.0f * s, 11.0f * s),
                    juce::Justification::centredRight, true);

    const float rad = 4.0f * s;
    const auto dot = [&] (float x, juce::Colour c, bool lit)
    {
        g.setColour (c.withAlpha (lit ? 0.45f : 0.25f));
        g.fillEllipse (juce::Rectangle<float> (2.8f * rad, 2.8f * rad).withCentre ({ x, top }));
        g.setColour (c);
        g.fillEllipse (juce::Rectangle<float> (2.0f * rad, 2.0f * rad).withCentre ({ x, top }));
        g.setColour (juce::Colours::white);
        g.drawEllipse (juce::Rectangle<float> (2.0f * rad, 2.0f * rad).withCentre ({ x, top }), 1.0f);
    };
    dot (xOf (ts + fin * L), aqua, inActive);
    dot (xOf (te - fout * L), juce::Colour (0xffff287b), outActive);
}

double QuorvelAudioProcessorEditor::playPositionOf (int r) const
{
    if (r == selectedRow)
        return activeView.frames > 0 ? activeView.playPos : -1.0;
    const int lane = uiToEngineLane (r);
    if (rowViews[(size_t) r].frames <= 0 || lane < 0 || lane >= rowCount)
        return -1.0;
    return processorRef.lanePlayPositions[(size_t) lane].load (std::memory_order_relaxed);
}

juce::Rectangle<float> QuorvelAudioProcessorEditor::stripBounds (int r, float s)
{
    return { (float) geo::stripX * s, (float) geo::stripTop (r) * s, (float) geo::stripWidth * s,
             (float) geo::stripHeight * s };
}

juce::Rectangle<int> QuorvelAudioProcessorEditor::stripPaintArea (juce::Rectangle<float> strip, float s)
{
    // Two pixels around the strip hold the outline's stroke and the selected
    // strip's frame; a bar number may start just inside the right edge and run
    // out of the strip by its own width.
    return strip.getSmallestIntegerContainer().expanded (2).withTrimmedRight (-(int) std::ceil (22.0f * s + 3.0f));
}

void QuorvelAudioProcessorEditor::paintStripStill (juce::Graphics& g, int r, const QuorvelAudioProcessor::SampleView& v,
                                                   juce::Rectangle<float> strip, double start, double vf, bool magnet,
                                                   float s)
{
    const bool selected = r == selectedRow;
    const float X = strip.getX(), Y = strip.getY(), W = strip.getWidth(), H = strip.getHeight();
    const float cy = Y + H * 0.5f;
    const juce::Colour C (laneRgb[(size_t) r]);
    const float t = selected ? 1.0f : 0.6f;
    const auto xOf = [&] (double f) { return X + (float) ((f - start) * W / vf); };

    // The renderer sizes a path's edge table by the clip, not by the path: kept
    // to the strip, the outline's table holds the strip's rows only.
    const juce::Graphics::ScopedSaveState saved (g);
    g.reduceClipRegion (stripPaintArea (strip, s));

    if (v.frames <= 0)
    {
        g.setColour (juce::Colours::white.withAlpha (0.22f));
        g.setFont (boldFont (std::max (10.0f * s, 8.0f)));
        g.drawText ("NO SAMPLE", strip, juce::Justification::centred, true);
        return;
    }

    paintWaveGrid (g, r, strip, start, vf, t, s);

    if (selected)
    {
        g.setColour (juce::Colours::white.withAlpha (0.07f));
        g.fillRect (juce::Rectangle<float> (X, Y, W, 0.32f * H));
        const float x = xOf (magnetLine);
        if (magnet && x >= X && x <= X + W)
        {
            g.setColour (juce::Colours::white.withAlpha (0.95f));
            g.fillRect (juce::Rectangle<float> (x - 0.75f, Y + 1.0f, 1.5f, H - 2.0f));
            g.setColour (lime.withAlpha (0.9f));
            g.fillRect (juce::Rectangle<float> (x - 3.0f, Y + 1.0f, 6.0f, 3.0f));
            g.fillRect (juce::Rectangle<float> (x - 3.0f, Y + H - 4.0f, 6.0f, 3.0f));
        }
    }

    // The outline: one segment per column, interpolated between overview columns.
    const int N = std::max (64, (int) W);
    juce::Path outline;
    outline.preallocateSpace (N * 6);
    const int last = QuorvelAudioProcessor::overviewColumns - 1;
    for (int k = 0; k < N; ++k)
    {
        const float x = X + (float) k * W / (float) (N - 1);
        const double p = (start + vf * k / (N - 1)) * last;
        const int i = juce::jlimit (0, last, (int) p);
        const int i2 = std::min (i, last - 1) + 1;
        const float u = (float) (p - i);
        const float hi = juce::jlimit (-1.0f, 1.0f, v.waveMax[(size_t) i] + (v.waveMax[(size_t) i2] - v.waveMax[(size_t) i]) * u);
        const float lo = juce::jlimit (-1.0f, 1.0f, v.waveMin[(size_t) i] + (v.waveMin[(size_t) i2] - v.waveMin[(size_t) i]) * u);
        outline.startNewSubPath (x, cy - 0.45f * H * hi);
        outline.lineTo (x, cy - 0.45f * H * lo - 0.6f);
    }
    g.setColour (C.withAlpha (selected ? 1.0f : 0.8f));
    g.strokePath (outline, juce::PathStrokeType (std::max (1.1f * s, 1.0f)));

    g.reduceClipRegion (strip.toNearestInt());

    const float xs = xOf (v.trimStart), xe = xOf (v.trimEnd);
    g.setColour (juce::Colours::black.withAlpha (0.58f));
    g.fillRect (juce::Rectangle<float> (X, Y, std::max (0.0f, xs - X), H));
    g.fillRect (juce::Rectangle<float> (xe, Y, std::max (0.0f, X + W - xe), H));

    if (v.trimStart > 0.0005f || selected || v.trimEnd < 0.9995f)
    {
        g.setColour (lime.withAlpha (selected ? 1.0f : 0.6f));
        g.fillRect (juce::Rectangle<float> (std::floor (xs), Y, 1.0f, H));
        g.fillRect (juce::Rectangle<float> (std::floor (xe), Y, 1.0f, H));
        const float h = std::min (22.0f * s, H * 0.5f);
        const auto handle = [&] (float left, float grip)
        {
            g.setColour (lime.withAlpha (selected ? 0.95f : 0.55f));
            g.fillRoundedRectangle (juce::Rectangle<float> (left, cy - h * 0.5f, 5.0f * s, h), 1.5f * s);
            g.setColour (juce::Colours::black.withAlpha (0.55f));
            g.fillRect (juce::Rectangle<float> (std::floor (grip), cy - h * 0.5f + 3.0f * s, 1.0f, h - 6.0f * s));
        };
        if (v.trimStart > 0.0005f)
            handle (xs, xs + 2.5f * s);
        if (v.trimEnd < 0.9995f)
            handle (xe - 5.0f * s, xe - 2.5f * s);
    }
}

bool QuorvelAudioProcessorEditor::stripMagnetShown (int r) const
{
    return r == selectedRow && magnetLine >= 0.0 && (selecting || selectionMoving || dragZone != 0);
}

bool QuorvelAudioProcessorEditor::stripStillFromPicture (int r) const
{
    return QuorvelPictureCaches::kept() && ! stripMagnetShown (r);
}

QuorvelDevicePixels QuorvelAudioProcessorEditor::stripDevicePixels (juce::Graphics& g, juce::Rectangle<int> area) const
{
    return QuorvelDevicePixels::at (g, *this, (area.getPosition() + stripCanvasOrigin()).toFloat());
}

StripPicture& QuorvelAudioProcessorEditor::stripPictureNow (int r, float s, const QuorvelDevicePixels& device,
                                                            bool overArtwork)
{
    const bool selected = r == selectedRow;
    const auto& v = selected ? activeView : rowViews[(size_t) r];
    const auto strip = stripBounds (r, s);
    const auto area = stripPaintArea (strip, s);
    const double vf = selected ? geo::visibleWidth (waveZoom) : 1.0;
    const double start = selected ? geo::visibleStart (waveZoom, waveCentre) : 0.0;

    StripPicture::Source source;
    source.hasAudio = v.frames > 0;
    if (source.hasAudio)
    {
        source.waveMin = v.waveMin;
        source.waveMax = v.waveMax;
        source.trimStart = v.trimStart;
        source.trimEnd = v.trimEnd;
        source.start = start;
        source.width = vf;
        source.selected = selected;
        source.bars = gridBarsOfRow (r);
        source.perBeat = gridPerBeatFor (r);
    }
    source.scale = s;
    source.device = device;
    auto& picture = stripPictures[(size_t) r];
    if (! picture.shows (source, area))
    {
        // Drawn where the strip falls in device pixels: the same fractions of a
        // pixel as drawing directly, shifted by whole pixels.
        const auto pixels = device.pixelsFor ({ (float) area.getWidth(), (float) area.getHeight() });
        picture.image = juce::Image (juce::Image::ARGB, std::max (1, pixels.x), std::max (1, pixels.y), true,
                                     juce::SoftwareImageType());
        juce::Graphics pg (picture.image);
        pg.addTransform (device.intoPicture (area.getPosition().toFloat()));
        paintStripStill (pg, r, v, strip, start, vf, false, s);
        picture.inked = device.oneToOne() ? inkedLines (picture.image, area) : juce::RectangleList<int>();
        picture.source = source;
        picture.area = area;
        ++picture.draws;
    }
    picture.copiedNow = false;
    if (! overArtwork || ! artworkCache.isValid() || ! device.oneToOne())
        return picture;

    if (! picture.opaqueOver (artworkCachesMade))
    {
        // The same pixel operations paint() does: the fill, the artwork copied,
        // the still part blended over it.
        picture.opaque = juce::Image (juce::Image::RGB, area.getWidth(), area.getHeight(), false,
                                      juce::SoftwareImageType());
        juce::Graphics pg (picture.opaque);
        pg.fillAll (juce::Colour (windowFillRgb));
        pg.drawImageAt (artworkCache, -area.getX(), -area.getY());
        pg.drawImageAt (picture.image, 0, 0);
        picture.opaqueArtwork = artworkCachesMade;
        picture.opaqueDraw = picture.draws;
        ++picture.opaqueMakes;

        // The outlines of this row and of its neighbours, stroked over the artwork
        // before the strips, may reach the strip's first and last lines; there the
        // still part is blended as before, on the lines it draws on. The mascots
        // never reach a strip. Both depend only on the area, the scale and the
        // artwork, so they are worked out with the picture.
        picture.copied.clear();
        picture.copied.add (area.getIntersection (artworkCache.getBounds()));
        for (int k = std::max (0, r - 1); k <= std::min (rowCount - 1, r + 1); ++k)
            for (const auto& part : QuorvelRowOutline::ring (k, s))
                picture.copied.subtract (part.getSmallestIntegerContainer());
        picture.blended = picture.inked;
        for (const auto& part : picture.copied)
            picture.blended.subtract (part);
    }
    picture.copiedNow = ! picture.copied.isEmpty();
    return picture;
}

void QuorvelAudioProcessorEditor::paintWaveformStrip (juce::Graphics& g, int r, float s)
{
    const bool selected = r == selectedRow;
    const auto& v = selected ? activeView : rowViews[(size_t) r];
    const auto strip = stripBounds (r, s);
    const auto area = stripPaintArea (strip, s);
    if (! g.clipRegionIntersects (area))
        return;
    // Everything below is drawn within the area; clipped to it, the renderer
    // works over the area rather than over the bounds of the whole clip.
    const juce::Graphics::ScopedSaveState clipped (g);
    g.reduceClipRegion (area);
    const double play = playPositionOf (r);
    const float X = strip.getX(), Y = strip.getY(), W = strip.getWidth(), H = strip.getHeight();
    const double vf = selected ? geo::visibleWidth (waveZoom) : 1.0;
    const double start = selected ? geo::visibleStart (waveZoom, waveCentre) : 0.0;
    const auto xOf = [&] (double f) { return X + (float) ((f - start) * W / vf); };

    // The magnet line lies between the grid and the outline: while a gesture
    // shows it, the still part is drawn directly, without its picture.
    if (! stripStillFromPicture (r))
    {
        paintStripStill (g, r, v, strip, start, vf, stripMagnetShown (r), s);
    }
    else
    {
        const auto device = stripDevicePixels (g, area);
        auto& picture = stripPictures[(size_t) r].copiedNow ? stripPictures[(size_t) r]
                                                              : stripPictureNow (r, s, device, false);
        g.setOpacity (1.0f); // an image is drawn at the alpha of the colour set last
        if (! picture.copiedNow) // only ever copied where the device's pixels are one to one
        {
            device.blit (g, picture.image, area.getPosition().toFloat());
        }
        else
        {
            {
                const juce::Graphics::ScopedSaveState copy (g);
                g.reduceClipRegion (picture.copied);
                g.drawImageAt (picture.opaque, area.getX(), area.getY());
            }
            // Where an outline may lie, paint() copied the artwork and stroked the
            // outlines: the still part goes over them.
            if (g.clipRegionIntersects (picture.blended.getBounds()))
            {
                const juce::Graphics::ScopedSaveState rest (g);
                g.reduceClipRegion (picture.blended);
                g.drawImageAt (picture.image, area.getX(), area.getY());
            }
        }
    }
    if (v.frames <= 0)
        return;

    if (selected)
    {
        readStripFacts();
        const juce::Graphics::ScopedSaveState saved (g);
        g.reduceClipRegion (strip.toNearestInt());
        if (selectionStart >= 0.0 && selectionEnd >= 0.0)
        {
            const float a = xOf (std::min (selectionStart, selectionEnd)), b = xOf (std::max (selectionStart, selectionEnd));
            g.setColour (yellow.withAlpha (0.2f));
            g.fillRect (juce::Rectangle<float> (a, Y, b - a, H));
            g.setColour (yellow);
            g.fillRect (juce::Rectangle<float> (std::floor (a), Y, 1.0f, H));
            g.fillRect (juce::Rectangle<float> (std::floor (b), Y, 1.0f, H));
        }
        if (toastShowing())
        {
            const juce::Rectangle<float> box (X + W * 0.5f - 70.0f * s, Y + 2.0f * s, 140.0f * s, 16.0f * s);
            g.setColour (juce::Colours::black.withAlpha (0.65f));
            g.fillRoundedRectangle (box, 3.0f * s);
            g.setColour (juce::Colour (0xffffe14a));
            g.setFont (boldFont (std::max (12.0f * s, 9.0f)));
            g.drawText (toastText, box, juce::Justification::centred, true);
        }
        paintWaveFades (g, strip, start, vf, s);
        g.setColour (aqua.withAlpha (0.9f));
        for (const float c : shownCuts)
            g.fillRect (juce::Rectangle<float> (std::floor (xOf (c)), Y + 2.0f, 1.0f, H - 4.0f));
    }

    if (play >= 0.0)
    {
        const double q = std::min (play, 1.0);
        if (q >= start && q <= start + vf)
        {
            g.setColour (selected ? yellow : juce::Colours::white.withAlpha (0.85f));
            g.fillRect (juce::Rectangle<float> (std::floor (xOf (q)), Y, 1.0f, H));
        }
    }

    if (selected)
    {
        g.setColour (juce::Colour (0xfffff3c4).withAlpha (0.85f));
        g.drawRoundedRectangle (juce::Rectangle<float> (X - 0.5f, Y - 0.5f, W + 1.0f, H + 1.0f), 4.0f, 1.4f);
    }
}
