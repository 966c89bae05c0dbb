// The artwork resampled to the canvas size: the same pixels as the renderer's
// high-quality image transform over the window's fill, downscaled, at almost
// the design size (where the renderer copies) and upscaled.

#include "editor/art/ArtworkResample.h"
#include "editor/art/Artwork.h"
#include "support/TestWindow.h"

using namespace lumbrant::test;

namespace
{
/** What the renderer draws: the fill under the last column and row, the
    picture scaled over it. */
juce::Image byRenderer (const juce::Image& source, int w, int h, juce::Colour fill)
{
    juce::Image image (juce::Image::RGB, w, h, true, juce::SoftwareImageType());
    juce::Graphics g (image);
    g.setColour (fill);
    g.fillRect (w - 1, 0, 1, h);
    g.fillRect (0, h - 1, w, 1);
    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
    g.drawImageTransformed (source, juce::AffineTransform::scale ((float) w / (float) source.getWidth(),
                                                                  (float) h / (float) source.getHeight()));
    return image;
}
} // namespace

TEST (ArtworkResample, SamePixelsAsTheRenderersTransform)
{
    const SharedLookHolder look;
    const auto artwork = QuorvelArtwork::drawBackground().convertedToFormat (juce::Image::RGB);
    const juce::Colour fill (0xff0d0b08);
    struct Case
    {
        int width, height;
    };
    const Case cases[] = { { 1000, 513 }, { 1536, 787 }, { 1753, 899 }, { 2560, 1312 }, { 3001, 1541 } };
    for (const auto& c : cases)
    {
        const auto fast = QuorvelArtwork::resampled (artwork, { c.width, c.height }, fill);
        EXPECT_TRUE (sameImage (fast, byRenderer (artwork, c.width, c.height, fill))) << c.width << "x" << c.height;
    }
}

TEST (ArtworkResample, IntoASectionOfALargerImageAsIntoItsOwn)
{
    // The editor resamples into the top left of memory kept from an earlier,
    // larger layout: its rows are longer and hold an older picture.
    const SharedLookHolder look;
    const auto artwork = QuorvelArtwork::drawBackground().convertedToFormat (juce::Image::RGB);
    const juce::Colour fill (0xff0d0b08), stale (0xff20c040);
    juce::Image backing (juce::Image::RGB, 2048, 1280, false, juce::SoftwareImageType());
    backing.clear (backing.getBounds(), stale);
    struct Case
    {
        int width, height;
    };
    const Case cases[] = { { 1000, 513 }, { 1536, 787 }, { 1752, 898 } }; // each larger than the last
    for (const auto& c : cases)
    {
        auto section = backing.getClippedImage ({ 0, 0, c.width, c.height });
        QuorvelArtwork::resampleInto (artwork, section, fill);
        EXPECT_TRUE (sameImage (section.createCopy(), QuorvelArtwork::resampled (artwork, { c.width, c.height }, fill)))
            << c.width << "x" << c.height;
        EXPECT_EQ (backing.getPixelAt (c.width, 0), stale) << "beyond the section, untouched";
        EXPECT_EQ (backing.getPixelAt (0, c.height), stale);
    }
}
