#include "editor/widgets/BufferedPicture.h"

#include "editor/widgets/PictureCaches.h"

void QuorvelBufferedPicture::keepFor (juce::Component& component)
{
    component.setCachedComponentImage (new QuorvelBufferedPicture (component));
}

void QuorvelBufferedPicture::paint (juce::Graphics& g)
{
    const auto bounds = owner.getLocalBounds();
    if (bounds.isEmpty())
        return;
    if (! QuorvelPictureCaches::kept())
    {
        // As the framework draws a widget without a picture, alpha and all.
        owner.paintEntireComponent (g, false);
        return;
    }

    const auto placed = QuorvelDevicePixels::at (g, owner, {});
    if (! image.isValid() || placed != device || size != bounds.getBottomRight())
    {
        const auto pixels = placed.pixelsFor (bounds.getBottomRight().toFloat());
        image = juce::Image (owner.isOpaque() ? juce::Image::RGB : juce::Image::ARGB, std::max (1, pixels.x),
                             std::max (1, pixels.y), ! owner.isOpaque());
        device = placed;
        size = bounds.getBottomRight();
        validArea.clear();
    }

    if (! validArea.containsRectangle (bounds))
    {
        juce::Graphics into (image);
        auto& context = into.getInternalContext();
        // Only where widget pixels are device pixels does a part of the picture
        // end on a pixel's edge; elsewhere the whole of it is drawn again.
        if (device.oneToOne())
            for (const auto& valid : validArea)
                context.excludeClipRectangle (valid);
        if (! owner.isOpaque())
        {
            context.setFill (juce::Colours::transparentBlack);
            context.fillRect (image.getBounds(), true);
            context.setFill (juce::Colours::black);
        }
        into.addTransform (device.intoPicture ({}));
        owner.paintEntireComponent (into, true);
        validArea = bounds;
        ++drawCount;
    }

    // The framework draws an image at the alpha of the colour set last: the
    // widget's own alpha, whatever the paint around it left set.
    g.setColour (juce::Colours::black.withAlpha (owner.getAlpha()));
    device.blit (g, image, {});
}

bool QuorvelBufferedPicture::invalidateAll()
{
    validArea.clear();
    return true;
}

bool QuorvelBufferedPicture::invalidate (const juce::Rectangle<int>& area)
{
    validArea.subtract (area);
    return true;
}

void QuorvelBufferedPicture::releaseResources()
{
    image = {};
    validArea.clear();
}
