#include "editor/PluginEditor.h"
#include "editor/art/Artwork.h"
#include "editor/art/MascotArt.h"

// The two mascot figures in motion. At rest the figures painted into the
// artwork show and nothing is drawn here; while the mascot moves, blinks or
// flashes, each figure is redrawn inside its own clip from its opaque plate and
// its moving parts, so no ghost of the resting pose remains. At a scaled size
// the resampled artwork gets its figures redrawn at rest the same way, so the
// redraw and the artwork agree pixel for pixel when the figures start or stop;
// at a display scale other than 1 both are drawn in device pixels.

namespace
{
using namespace QuorvelMascotArt;

constexpr juce::uint32 lidColour = 0xfffbe4b4, lidEdge = 0xff1a0d10;

/** How far the lids are closed, 0..1: they close in 0.072 s and open in 0.108 s. */
float blinkAmount (float t) noexcept
{
    if (! (t < 0.18f) || t < 0.0f)
        return 0.0f;
    const float u = t / 0.18f;
    return u < 0.4f ? u / 0.4f : 1.0f - (u - 0.4f) / 0.6f;
}

/** Clips to the whole pixels inside a figure's scaled rectangle less a 2 px
    ring, then scales the context. The ring is the plate's static frame, which
    the artwork already shows: a plate resampled on its own differs from the
    resampled artwork within a pixel or two of its edges, so redrawing the ring
    would flicker its frame whenever the figures start or stop moving. */
void clipInside (juce::Graphics& g, juce::Rectangle<int> clip, const juce::AffineTransform& toCanvas)
{
    const auto r = clip.toFloat().transformedBy (toCanvas).reduced (2.0f);
    const int x0 = (int) std::ceil (r.getX()), y0 = (int) std::ceil (r.getY());
    const int x1 = (int) std::floor (r.getRight()), y1 = (int) std::floor (r.getBottom());
    g.reduceClipRegion (juce::Rectangle<int> (x0, y0, std::max (0, x1 - x0), std::max (0, y1 - y0)));
    g.addTransform (toCanvas);
}

void drawSprite (juce::Graphics& g, const juce::Image& image, int sprite, const juce::AffineTransform& motion)
{
    const auto at = restingPosition (sprite).toFloat();
    g.drawImageTransformed (image, juce::AffineTransform::translation (at.x, at.y).followedBy (motion));
}

void drawLids (juce::Graphics& g, const juce::AffineTransform& transform,
               const std::array<juce::Rectangle<float>, 2>& eyes, float blink)
{
    if (blink <= 0.01f)
        return;
    for (const auto& e : eyes)
    {
        juce::Graphics::ScopedSaveState saved (g);
        g.addTransform (transform);
        juce::Path clip;
        clip.addEllipse (e.expanded (0.6f));
        g.reduceClipRegion (clip);
        const float lidY = e.getY() + e.getHeight() * (0.15f + 0.85f * blink);
        g.setColour (juce::Colour (lidColour));
        g.fillRect (juce::Rectangle<float> (e.getX() - 2.0f, e.getY() - 2.0f, e.getWidth() + 4.0f,
                                            lidY - e.getY() + 2.0f));
        juce::Path edge;
        edge.startNewSubPath (e.getX() - 1.0f, lidY);
        edge.quadraticTo (e.getCentreX(), lidY + 2.2f * blink, e.getRight() + 1.0f, lidY);
        g.setColour (juce::Colour (lidEdge));
        g.strokePath (edge, juce::PathStrokeType (1.7f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    }
}

void drawBurst (juce::Graphics& g, float x0, float y0, float strength, float startAngle, float sinceHit)
{
    if (! (sinceHit < 0.5f) || sinceHit < 0.0f)
        return;
    const float u = 2.0f * sinceHit, f = 1.0f - u;
    const float alpha = juce::jlimit (0.0f, 1.0f, f * f * strength);
    const float r0 = 6.0f + 30.0f * u, r1 = r0 + 2.0f + 7.0f * f;
    for (int i = 0; i < 7; ++i)
    {
        const float a = startAngle + 0.55f * (float) i;
        const float c = std::cos (a), s = std::sin (a);
        g.setColour (juce::Colour (i % 2 == 0 ? 0xffff9628 : 0xffffe25a).withAlpha (alpha));
        g.drawLine (x0 + c * r0, y0 + s * r0, x0 + c * r1, y0 + s * r1, 2.2f);
    }
    g.setColour (juce::Colours::white.withAlpha (juce::jlimit (0.0f, 1.0f, 0.8f * f * alpha)));
    g.fillEllipse (juce::Rectangle<float> (18.0f * (u + 0.4f), 10.0f * (u + 0.4f)).withCentre ({ x0, y0 }));
}
} // namespace

namespace QuorvelMascotArt
{
juce::AffineTransform artworkScale (juce::Point<int> size) noexcept
{
    return juce::AffineTransform::scale ((float) size.x / (float) QuorvelArtwork::width,
                                         (float) size.y / (float) QuorvelArtwork::height);
}

void drawFigures (juce::Graphics& g, const std::array<juce::Image, spriteCount>& sprites, const QuorvelMascotFx& m,
                  const juce::AffineTransform& toCanvas)
{
    juce::Graphics::ScopedSaveState saved (g);
    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
    const float blink = blinkAmount (m.blinkClock);
    const auto pose = poses (m);
    const auto reaches = [&g, &toCanvas] (juce::Rectangle<int> clip)
    { return g.clipRegionIntersects (clip.toFloat().transformedBy (toCanvas).getSmallestIntegerContainer()); };
    if (reaches (upperClip))
    {
        juce::Graphics::ScopedSaveState figure (g);
        clipInside (g, upperClip, toCanvas);
        drawSprite (g, sprites[genPlate], genPlate, {});
        drawSprite (g, sprites[genHead], genHead, pose[genHead]);
        drawLids (g, pose[genHead], upperEyes(), blink);
        drawSprite (g, sprites[genCap], genCap, pose[genCap]);
        drawSprite (g, sprites[genHand], genHand, pose[genHand]);
        drawBurst (g, 1604.0f, 314.0f, 0.9f * m.strength, 3.6f, m.sinceHit);
    }
    if (reaches (lowerClip))
    {
        juce::Graphics::ScopedSaveState figure (g);
        clipInside (g, lowerClip, toCanvas);
        drawSprite (g, sprites[trPlate], trPlate, {});
        drawSprite (g, sprites[trHead], trHead, pose[trHead]);
        drawLids (g, pose[trHead], lowerEyes(), blink);
        drawSprite (g, sprites[trHammer], trHammer, pose[trHammer]);
        drawBurst (g, 147.0f, 836.0f, m.strength, 3.4f, m.sinceHit);
    }
}

void composeResampledAtRest (juce::Image& artwork, const std::array<juce::Image, spriteCount>& sprites)
{
    if (! artwork.isValid() || ! sprites[genPlate].isValid() || ! sprites[trPlate].isValid())
        return;
    // At the design size the artwork's own figures are already exactly this.
    if (artwork.getWidth() == QuorvelArtwork::width && artwork.getHeight() == QuorvelArtwork::height)
        return;
    static const QuorvelMascotFx resting;
    juce::Graphics g (artwork);
    drawFigures (g, sprites, resting, artworkScale ({ artwork.getWidth(), artwork.getHeight() }));
}
} // namespace QuorvelMascotArt

void QuorvelAudioProcessorEditor::paintMascots (juce::Graphics& g)
{
    const auto& m = generatorMascot;
    if (m.atRest() || ! mascotSprites[genPlate].isValid() || ! mascotSprites[trPlate].isValid())
        return;
    // In the pixels of the artwork's picture beneath, whose figures this redraws:
    // at a display scale other than 1, device pixels.
    const auto device = artworkDevicePixels (g);
    const juce::Graphics::ScopedSaveState saved (g);
    g.addTransform (device.outOfPicture ({}));
    drawFigures (g, mascotSprites, m, artworkScale (artworkSizeIn (device)).translated (device.fraction));
}
