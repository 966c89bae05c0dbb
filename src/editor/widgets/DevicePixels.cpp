/*
 * Works out how a component's pixels map onto device pixels, then builds the transforms between an
 * area and its picture. A placement comes from the painting context first; the picture's size and
 * both transforms then depend on that same scale and fraction, so a picture must be blitted with
 * the placement it was made for.
 */
#include "editor/widgets/DevicePixels.h"

#include <cmath>

QuorvelDevicePixels QuorvelDevicePixels::at (juce::Graphics& g, const juce::Component& component,
                                             juce::Point<float> point)
{
    QuorvelDevicePixels placed;
    placed.scale = g.getInternalContext().getPhysicalPixelScaleFactor();
    // Written as a negated comparison so that NaN is caught too, along with zero and negative
    // scales.
    if (! (placed.scale > 0.0f) || ! std::isfinite (placed.scale))
    {
        placed.scale = 1.0f;
        return placed;
    }
    const float ownScale = juce::Component::getApproximateScaleFactorForComponent (&component);
    const auto* top = component.getTopLevelComponent();
    if (! (ownScale > 0.0f) || top == nullptr)
        return placed;
    // The window's coordinates already include the component's own scale, so only the rest is
    // applied: with a device scale of 3 and an own scale of 1.5, a corner at 10.25 lands on 20.5,
    // fraction 0.5.
    const auto corner = top->getLocalPoint (&component, point) * (placed.scale / ownScale);
    placed.fraction = { corner.x - std::floor (corner.x), corner.y - std::floor (corner.y) };
    // A corner within a rounding error of a whole pixel lies on it: the picture is
    // then the same one whatever error the sum carried.
    const auto snapped = [] (float f) { return f < 1.0e-3f || f > 1.0f - 1.0e-3f ? 0.0f : f; };
    placed.fraction = { snapped (placed.fraction.x), snapped (placed.fraction.y) };
    return placed;
}

juce::Point<int> QuorvelDevicePixels::pixelsFor (juce::Point<float> size) const noexcept
{
    // Rounds up so a partly covered last pixel is kept: 0.5 + 10 * 1.5 = 15.5 gives 16, while
    // 15.0004 stays 15.
    return { (int) std::ceil (fraction.x + size.x * scale - 1.0e-3f),
             (int) std::ceil (fraction.y + size.y * scale - 1.0e-3f) };
}

juce::AffineTransform QuorvelDevicePixels::intoPicture (juce::Point<float> areaCorner) const noexcept
{
    return juce::AffineTransform::translation (-areaCorner).scaled (scale).translated (fraction);
}

void QuorvelDevicePixels::blit (juce::Graphics& g, const juce::Image& picture, juce::Point<float> areaCorner) const
{
    const juce::Graphics::ScopedSaveState saved (g);
    g.setImageResamplingQuality (juce::Graphics::lowResamplingQuality);
    g.drawImageTransformed (picture, outOfPicture (areaCorner));
}

juce::AffineTransform QuorvelDevicePixels::outOfPicture (juce::Point<float> areaCorner) const noexcept
{
    return juce::AffineTransform::translation (-fraction).scaled (1.0f / scale).translated (areaCorner);
}
