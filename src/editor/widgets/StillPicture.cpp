#include "editor/widgets/StillPicture.h"

#include "editor/widgets/PictureCaches.h"

#include <cmath>

void QuorvelStillPicture::paint (juce::Graphics& g, juce::Rectangle<int> area, const juce::String& key,
                                 const std::function<void (juce::Graphics&)>& draw)
{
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
