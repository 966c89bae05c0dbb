#include "editor/widgets/StillPicture.h"

#include "editor/widgets/PictureCaches.h"

#include <cmath>

void QuorvelStillPicture::paint (juce::Graphics& g, juce::Rectangle<int> area, const juce::String& key,
                                 const std::function<void (juce::Graphics&)>& draw)
{
    // The picture is drawn in a fresh context, whose colour is opaque black, and
    // blitted at full opacity: the framework draws an image at the alpha of the
    // colour set last, which a translucent ring or glow may have left. Drawn
    // directly, the same start: a draw that sets no colour before an image then
    // shows it as the picture does.
    const juce::Graphics::ScopedSaveState saved (g);
    g.setColour (juce::Colours::black);
    if (area.isEmpty() || ! QuorvelPictureCaches::kept()
        || std::abs (g.getInternalContext().getPhysicalPixelScaleFactor() - 1.0f) > 0.001f)
    {
        draw (g);
        return;
    }
    if (! image.isValid() || key != imageKey || area != imageArea)
    {
        image = juce::Image (juce::Image::ARGB, area.getWidth(), area.getHeight(), true);
        juce::Graphics into (image);
        into.setOrigin (-area.getPosition());
        draw (into);
        imageKey = key;
        imageArea = area;
        ++drawCount;
    }
    g.drawImageAt (image, area.getX(), area.getY());
}
