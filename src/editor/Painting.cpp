#include "editor/PluginEditor.h"
#include "editor/RowOutline.h"
#include "editor/art/ArtworkResample.h"
#include "editor/art/MascotArt.h"
#include "editor/widgets/CaptionFit.h"
#include "editor/widgets/PictureCaches.h"

// What lies beneath the child widgets: a dark fill, the artwork scaled to the
// canvas, the mascots, a glow and outline per row, the waveform strips and the
// header describing the active channel. The artwork is resampled once per
// canvas size into `artworkCache`, so a paint only blits it; where a display
// scale puts more than one device pixel on a canvas pixel, once per size and
// scale into a picture in device pixels, so it is never stretched. Each part is
// drawn only where the clip reaches it: a timer tick repaints small regions.

const std::array<juce::uint32, 9> QuorvelAudioProcessorEditor::laneRgb {
    { 0xffff4d02, 0xff00b4db, 0xfffeb300, 0xfffe5d02, 0xffaa5aec, 0xff51de1e, 0xff00c5e9, 0xfffeb401, 0xfffb2b8c }
};

const std::array<juce::uint32, 10> QuorvelAudioProcessorEditor::mixRgb {
    { 0xffff4d02, 0xff00b4db, 0xfffeb300, 0xfffe5d02, 0xffaa5aec, 0xff51de1e, 0xff00c5e9, 0xfffeb401, 0xfffb2b8c,
      0xfff3ead8 }
};

namespace
{
constexpr juce::uint32 windowFill = QuorvelAudioProcessorEditor::windowFillRgb;

/** The pixels of a row's outlines (RowOutline.h). */
juce::RectangleList<int> outlinePixels (int row, float s)
{
    juce::RectangleList<int> ring;
    for (const auto& part : QuorvelRowOutline::ring (row, s))
        ring.add (part.getSmallestIntegerContainer());
    return ring;
}

bool fullyOpaque (const juce::Image& image)
{
    if (! image.hasAlphaChannel())
        return true;
    const juce::Image::BitmapData data (image, juce::Image::BitmapData::readOnly);
    for (int y = 0; y < data.height; ++y)
    {
        const auto* pixel = reinterpret_cast<const juce::PixelARGB*> (data.getLinePointer (y));
        for (int x = 0; x < data.width; ++x)
            if (pixel[x].getAlpha() != 0xff)
                return false;
    }
    return true;
}

/** The artwork desaturated, then darkened by a translucent violet: the same pixel
    arithmetic as desaturate() followed by fillAll(), in one pass into fresh memory
    rather than three over a copy (at the largest window that copy alone took a
    third of the layout). An opaque pixel's result depends only on the sum of its
    components, so it comes from a table made with those same pixel operations. */
juce::Image dimmedCopy (const juce::Image& source)
{
    const auto veil = juce::Colour (0x8c0c0714).getPixelARGB();
    juce::Image dimmed (source.getFormat(), source.getWidth(), source.getHeight(), false, juce::SoftwareImageType());
    const juce::Image::BitmapData from (source, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData to (dimmed, juce::Image::BitmapData::writeOnly);
    if (source.isRGB())
    {
        std::array<juce::PixelRGB, 3 * 255 + 1> bySum;
        for (size_t sum = 0; sum < bySum.size(); ++sum)
        {
            const auto level = (juce::uint8) (sum / 3);
            bySum[sum].setARGB (0xff, level, level, level);
            bySum[sum].blend (veil);
        }
        for (int y = 0; y < from.height; ++y)
        {
            const auto* in = from.getLinePointer (y);
            auto* out = to.getLinePointer (y);
            for (int x = 0; x < from.width; ++x, in += from.pixelStride, out += to.pixelStride)
                *reinterpret_cast<juce::PixelRGB*> (out) = bySum[(size_t) in[0] + in[1] + in[2]];
        }
        return dimmed;
    }
    for (int y = 0; y < from.height; ++y)
    {
        const auto* in = reinterpret_cast<const juce::PixelARGB*> (from.getLinePointer (y));
        auto* out = reinterpret_cast<juce::PixelARGB*> (to.getLinePointer (y));
        for (int x = 0; x < from.width; ++x)
        {
            auto pixel = in[x];
            pixel.desaturate();
            pixel.blend (veil);
            out[x] = pixel;
        }
    }
    return dimmed;
}
/** A section of `size` at the top left of `backing`, which is kept from layout to
    layout: writing into memory already in use is far cheaper than into a fresh
    image, whose every page is mapped on its first write (at 5120 x 2880 that
    took most of a layout). The backing is made anew, with room to grow, only
    when it is too small or more than twice the size needed. */
juce::Image sectionOfBacking (juce::Image& backing, juce::Point<int> size)
{
    const bool fits = backing.isValid() && backing.getWidth() >= size.x && backing.getHeight() >= size.y;
    const double needed = (double) size.x * (double) size.y;
    if (! fits || 2.0 * needed < (double) backing.getWidth() * (double) backing.getHeight())
    {
        // A window dragged larger a few pixels at a time then maps new memory
        // only every few hundred pixels.
        const auto roomy = [] (int v) { return (v + 255) / 256 * 256; };
        backing = juce::Image (juce::Image::RGB, roomy (size.x), roomy (size.y), false, juce::SoftwareImageType());
    }
    return backing.getClippedImage ({ 0, 0, size.x, size.y });
}

/** The most pixels an artwork picture in device pixels may have. */
constexpr double largestArtworkPicture = 50.0e6;

/** The pixels of the artwork's picture for an artwork of `size` placed at
    `device`: a whole pixel more where its corner falls within one, so the
    picture starts on the device's grid, as the window's pixels do. */
juce::Rectangle<int> pictureBounds (juce::Point<int> size, const QuorvelDevicePixels& device)
{
    return { size.x + (device.fraction.x > 0.0f ? 1 : 0), size.y + (device.fraction.y > 0.0f ? 1 : 0) };
}
} // namespace

void QuorvelAudioProcessorEditor::rebuildArtworkCache()
{
    if (! artworkImage.isValid() || getWidth() <= 0 || getHeight() <= 0)
        return;
    // An opaque artwork is kept without alpha: its cache is then copied onto the
    // window rather than blended, and hides the fill beneath it.
    if (artworkImage.isARGB() && fullyOpaque (artworkImage))
        artworkImage = artworkImage.convertedToFormat (juce::Image::RGB);
    const auto size = EditorCanvas (getWidth(), getHeight()).artworkSize();
    // A layout at the size already drawn (a notice shown, a layout asked for
    // again) finds the picture made: it depends on nothing else.
    if (artworkCache.isValid() && artworkCache.getWidth() == size.x && artworkCache.getHeight() == size.y)
        return;
    if (artworkImage.isRGB() && (size.x != artworkImage.getWidth() || size.y != artworkImage.getHeight()))
    {
        artworkCache = sectionOfBacking (artworkBacking, size);
        QuorvelArtwork::resampleInto (artworkImage, artworkCache, juce::Colour (windowFill));
    }
    else
        artworkCache = artworkImage.rescaled (size.x, size.y, juce::Graphics::highResamplingQuality);
    QuorvelMascotArt::composeResampledAtRest (artworkCache, mascotSprites);
    ++artworkCachesMade; // the strips' opaque pictures were made over the old one
    dimmedArtwork = {}; // made again when the effect strip next shows a dimmed row
}

void QuorvelAudioProcessorEditor::setPictureCachesKept (bool keep)
{
    QuorvelPictureCaches::setKept (keep);
    repaint();
}

juce::Rectangle<int> QuorvelAudioProcessorEditor::dimmedArea() const
{
    // The effect strip's rows with a pixel or two around them: only there is the
    // dimmed picture ever shown.
    const float s = EditorCanvas (getWidth(), getHeight()).scale;
    return (juce::Rectangle<float> (1326.0f, 655.0f, 200.0f, 230.0f) * s).getSmallestIntegerContainer().expanded (2);
}

QuorvelDevicePixels QuorvelAudioProcessorEditor::artworkDevicePixels (juce::Graphics& g) const
{
    return QuorvelDevicePixels::at (g, *this, stripCanvasOrigin().toFloat());
}

juce::Point<int> QuorvelAudioProcessorEditor::artworkSizeIn (const QuorvelDevicePixels& device) const
{
    return EditorCanvas (getWidth(), getHeight()).artworkSize (device.scale);
}

void QuorvelAudioProcessorEditor::drawArtworkDirectly (juce::Graphics& g, const QuorvelDevicePixels& device)
{
    if (! artworkImage.isValid())
        return;
    const juce::Graphics::ScopedSaveState saved (g);
    g.setOpacity (1.0f);
    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
    const auto into = QuorvelMascotArt::artworkScale (artworkSizeIn (device)).translated (device.fraction);
    g.drawImageTransformed (artworkImage, into);
    // At the design size the artwork's own figures are the resting ones.
    if (! into.isIdentity())
    {
        static const QuorvelMascotFx resting;
        QuorvelMascotArt::drawFigures (g, mascotSprites, resting, into);
    }
}

const juce::Image* QuorvelAudioProcessorEditor::artworkPictureFor (const QuorvelDevicePixels& device)
{
    if (! QuorvelPictureCaches::kept())
        return nullptr;
    if (device.oneToOne() || ! artworkImage.isValid())
        return artworkCache.isValid() ? &artworkCache : nullptr;
    const auto size = artworkSizeIn (device);
    if (artworkDeviceCache.isValid() && artworkDeviceFor == device && artworkDeviceSize == size)
        return &artworkDeviceCache;
    const auto bounds = pictureBounds (size, device);
    artworkDeviceCache = {}; // the old one is let go before the new one is made
    dimmedArtwork = {};
    // A picture past about 150 MB (the largest window on a display of scale 2
    // or more) is not kept: the artwork is drawn directly instead.
    if ((double) bounds.getWidth() * (double) bounds.getHeight() > largestArtworkPicture)
        return nullptr;
    artworkDeviceCache = juce::Image (juce::Image::RGB, bounds.getWidth(), bounds.getHeight(), false,
                                      juce::SoftwareImageType());
    if (device.fraction.isOrigin() && artworkImage.isRGB())
    {
        // The resampler gives the renderer's pixels in a fraction of its time.
        QuorvelArtwork::resampleInto (artworkImage, artworkDeviceCache, juce::Colour (windowFill));
        QuorvelMascotArt::composeResampledAtRest (artworkDeviceCache, mascotSprites);
    }
    else
    {
        juce::Graphics pg (artworkDeviceCache);
        pg.fillAll (juce::Colour (windowFill));
        drawArtworkDirectly (pg, device);
    }
    artworkDeviceFor = device;
    artworkDeviceSize = size;
    return &artworkDeviceCache;
}

QuorvelFxStrip::Backdrop QuorvelAudioProcessorEditor::dimmedBackdrop (juce::Graphics& g)
{
    const auto device = artworkDevicePixels (g);
    const auto* picture = artworkPictureFor (device);
    if (picture == nullptr || dimmedFor != device)
        dimmedArtwork = {}; // made again for this paint
    if (! dimmedArtwork.isValid() && artworkImage.isValid())
    {
        // The area in the picture's pixels: where the device is one to one, the
        // canvas pixels themselves.
        const auto area = dimmedArea().toFloat().transformedBy (device.intoPicture ({})).getSmallestIntegerContainer();
        dimmedPixels = area.getIntersection (pictureBounds (artworkSizeIn (device), device));
        if (! dimmedPixels.isEmpty())
        {
            if (picture != nullptr)
                dimmedArtwork = dimmedCopy (picture->getClippedImage (dimmedPixels));
            else
            {
                juce::Image drawn (juce::Image::RGB, dimmedPixels.getWidth(), dimmedPixels.getHeight(), false,
                                   juce::SoftwareImageType());
                juce::Graphics dg (drawn);
                dg.fillAll (juce::Colour (windowFill));
                dg.setOrigin (-dimmedPixels.getPosition());
                drawArtworkDirectly (dg, device);
                dimmedArtwork = dimmedCopy (drawn);
            }
            dimmedFor = device;
        }
    }
    if (! dimmedArtwork.isValid())
        return {};
    return { dimmedArtwork, juce::AffineTransform::translation (dimmedPixels.getPosition().toFloat())
                                .followedBy (device.outOfPicture (stripCanvasOrigin().toFloat()))
                                .translated (-fxStrip.getPosition().toFloat()) };
}

void QuorvelAudioProcessorEditor::paint (juce::Graphics& g)
{
    const EditorCanvas canvas (getWidth(), getHeight());
    const float s = canvas.scale;
    const auto size = canvas.artworkSize();
    // The layout never runs here: until the timer lays the new size out, the old
    // cache is stretched over the canvas.
    const bool laidOut = getWidth() == laidOutSize.x && getHeight() == laidOutSize.y;
    if (laidOut && artworkCache.isValid()
        && (artworkCache.getWidth() != size.x || artworkCache.getHeight() != size.y))
        rebuildArtworkCache();

    const auto origin = canvas.integerOrigin();
    const bool blit = artworkCache.isValid() && artworkCache.getWidth() == size.x && artworkCache.getHeight() == size.y;
    // The artwork's picture in the pixels this paint fills: the canvas cache
    // where they are one to one, else a picture made in device pixels, so a
    // display scale never stretches it.
    const auto device = artworkDevicePixels (g);
    const auto* picture = blit ? artworkPictureFor (device) : nullptr;
    // A strip the clip reaches has its opaque picture copied over the artwork
    // beneath it (StripPicture.h): the fill and the artwork copy leave it out.
    juce::RectangleList<int> copiedStrips;
    for (int r = 0; r < rowCount; ++r)
    {
        stripPictures[(size_t) r].copiedNow = false;
        const auto area = stripPaintArea (stripBounds (r, s), s);
        if (! blit || ! stripStillFromPicture (r) || ! g.clipRegionIntersects (area + origin))
            continue;
        // Copied only where the artwork and the picture are both in device pixels.
        if (const auto strip = stripDevicePixels (g, area); strip.oneToOne() && device.oneToOne())
            if (const auto& made = stripPictureNow (r, s, strip, true); made.copiedNow)
                copiedStrips.add (made.copied);
    }
    {
        const juce::Graphics::ScopedSaveState saved (g);
        if (picture != nullptr && ! picture->hasAlphaChannel())
        {
            // The whole canvas pixels the opaque picture covers.
            const auto covered = picture->getBounds().toFloat().withTrimmedLeft (device.fraction.x)
                                     .withTrimmedTop (device.fraction.y)
                                     .transformedBy (device.outOfPicture (origin.toFloat()));
            const int x0 = (int) std::ceil (covered.getX() - 1.0e-3f), y0 = (int) std::ceil (covered.getY() - 1.0e-3f);
            const int x1 = (int) std::floor (covered.getRight() + 1.0e-3f);
            const int y1 = (int) std::floor (covered.getBottom() + 1.0e-3f);
            g.excludeClipRegion ({ x0, y0, std::max (0, x1 - x0), std::max (0, y1 - y0) });
        }
        for (const auto& part : copiedStrips)
            g.excludeClipRegion (part + origin);
        g.fillAll (juce::Colour (windowFill));
    }
    g.setOrigin (origin);
    // The artwork and the mascots' pictures are drawn at the alpha of the colour
    // set last, which is the one this paint was handed.
    g.setOpacity (1.0f);

    const juce::Rectangle<float> canvasArea (0.0f, 0.0f, EditorCanvas::designWidth * s, EditorCanvas::designHeight * s);
    if (picture != nullptr)
    {
        // Copied band by band where the clip reaches: an image drawn through a
        // tick's clip of many rectangles is first clipped as an edge table of its
        // whole size, and a tiled fill (which avoids that) pays a division for
        // every pixel. A band's copy is a plain row copy within the band's lines,
        // in device pixels a whole-pixel move.
        const juce::Graphics::ScopedSaveState saved (g);
        for (const auto& part : copiedStrips)
            g.excludeClipRegion (part);
        const auto out = device.outOfPicture ({});
        const auto reach = g.getClipBounds().toFloat().transformedBy (device.intoPicture ({}))
                               .getSmallestIntegerContainer().getIntersection (picture->getBounds());
        const int bandHeight = 32;
        for (int y = reach.getY() - reach.getY() % bandHeight; y < reach.getBottom(); y += bandHeight)
        {
            const juce::Rectangle<int> band (reach.getX(), y, reach.getWidth(),
                                             std::min (bandHeight, picture->getHeight() - y));
            // The band is a picture of its own whose pixels start band.getPosition()
            // device pixels into the whole one.
            if (g.clipRegionIntersects (band.toFloat().transformedBy (out).getSmallestIntegerContainer()))
                device.blit (g, picture->getClippedImage (band), band.getPosition().toFloat() / device.scale);
        }
    }
    else if (blit)
    {
        const juce::Graphics::ScopedSaveState saved (g);
        g.addTransform (device.outOfPicture ({}));
        drawArtworkDirectly (g, device);
    }
    else if (artworkCache.isValid())
        g.drawImage (artworkCache, canvasArea, juce::RectanglePlacement::stretchToFit);
    else if (artworkImage.isValid())
        g.drawImage (artworkImage, canvasArea, juce::RectanglePlacement::stretchToFit);

    paintMascots (g);
    paintRowFrames (g, s);
    for (int r = 0; r < rowCount; ++r)
        paintWaveformStrip (g, r, s);
    const auto headerArea = (juce::Rectangle<float> (270.0f, 11.0f, 660.0f, 39.0f) * s).getSmallestIntegerContainer();
    if (g.clipRegionIntersects (headerArea))
    {
        const juce::Graphics::ScopedSaveState saved (g);
        g.reduceClipRegion (headerArea);
        paintHeader (g, s);
    }
}

void QuorvelAudioProcessorEditor::paintRowFrames (juce::Graphics& g, float s)
{
    for (int r = 0; r < rowCount; ++r)
    {
        const float y = EditorCanvas::rowTop (r);
        // Drawn within the ring that holds them, which a tick's clip mostly misses;
        // a path is rasterised over the whole clip's bounds, so the ring is also
        // the clip for drawing them.
        const auto ring = outlinePixels (r, s);
        bool reached = false;
        for (const auto& part : ring)
            reached = reached || g.clipRegionIntersects (part);
        if (! reached)
            continue;
        const juce::Graphics::ScopedSaveState saved (g);
        g.reduceClipRegion (ring);
        const float glow = rowGlow[(size_t) r];
        if (glow >= 0.015f)
        {
            const float pulse = 0.5f + 0.5f * std::sin ((float) r + glowPhase);
            g.setColour (juce::Colour (laneRgb[(size_t) r]).brighter (0.3f).withAlpha (0.1f + 0.3f * glow + 0.06f * pulse));
            g.drawRoundedRectangle (juce::Rectangle<float> (10.5f, y - 1.5f, 1511.0f, 57.0f) * s, 8.0f * s,
                                    2.0f + 2.5f * glow);
        }
        const auto frame = juce::Rectangle<float> (10.0f, y - 2.0f, 1512.0f, 58.0f) * s;
        if (r != selectedRow && linkedRows[(size_t) r])
        {
            g.setColour (juce::Colour (0xff7df3ff).withAlpha (0.9f));
            g.drawRoundedRectangle (frame, 8.0f * s, std::max (2.4f * s, 2.0f));
        }
        if (r == selectedRow)
        {
            g.setColour (juce::Colour (0xfffff3c4).withAlpha (0.95f));
            g.drawRoundedRectangle (frame, 8.0f * s, std::max (2.6f * s, 2.0f));
        }
    }
}

void QuorvelAudioProcessorEditor::paintHeader (juce::Graphics& g, float s)
{
    const int r = juce::jlimit (0, 8, selectedRow);
    const int lane = uiToEngineLane (r);
    QuorvelAudioProcessor::ChannelSampleInfo info;
    if (processorRef.tryGetChannelSampleInfo (lane, info))
    {
        headerInfo = info;
        headerInfoLane = lane;
    }
    else if (headerInfoLane == lane)
    {
        info = headerInfo; // the lock is busy: keep the facts shown last
    }

    juce::String sample = activeView.name;
    if (sample.isEmpty())
        sample = processorRef.getLoadedSampleName (lane);
    if (sample.isEmpty())
        sample = "NO SAMPLE LOADED";
    const bool loop = info.hasSample && info.isLoop;
    const auto key = processorRef.getChannelDetectedKeyText (lane);
    const juce::String values[] = {
        row (r).nameLabel.getText(),
        sample,
        loop && info.bars > 0 ? juce::String (info.bars) : juce::String ("-"),
        loop && info.fileBpm > 0.0
            ? juce::String (info.fileBpm, 1) + "  >  " + juce::String (processorRef.hostBpm.load(), 1)
            : juce::String ("-"),
        info.hasSample ? juce::String (info.seconds, 2) + " s" : juce::String ("-"),
        key.isNotEmpty() ? key : juce::String ("-"),
    };
    static const char* const labels[] = { "ACTIVE CHANNEL", "SAMPLE", "BARS", "FILE BPM", "LENGTH", "KEY" };
    static const float xs[] = { 282, 372, 610, 658, 786, 856 };
    static const float ws[] = { 84, 232, 44, 124, 66, 66 };

    const juce::Font labelFont (std::max (9.0f * s, 7.0f), juce::Font::bold);
    const juce::Font valueFont (std::max (12.5f * s, 9.0f), juce::Font::bold);
    for (int i = 0; i < 6; ++i)
    {
        g.setColour (juce::Colour (0xffa890d8));
        paintedCaptions.draw (g, "info." + juce::String (labels[i]), labels[i],
                              juce::Rectangle<float> (xs[i], 13.0f, ws[i], 12.0f) * s, labelFont,
                              juce::Justification::centredLeft);
        g.setColour (i == 0 ? juce::Colour (laneRgb[(size_t) r]).darker (0.25f) : juce::Colour (0xfff0e8ff));
        // A value (a sample's name) may be longer than any box: it is cut when it must be.
        QuorvelCaption::draw (g, values[i], (juce::Rectangle<float> (xs[i], 26.0f, ws[i], 22.0f) * s).toNearestInt(), valueFont,
                              juce::Justification::centredLeft, 0.0f);
    }
}
