#include "analysis/Stretch.h"
#include "analysis/StretchResample.h"

#include <climits>
#include <cmath>

namespace QuorvelStretch
{
namespace
{
using Channels = std::vector<std::vector<float>>;

bool render (const float* const* channels, int channelCount, int inFrames, int outFrames,
             double semitones, Channels& out,
             const std::vector<QuorvelTempo::WarpAnchor>* anchors, double sampleRate)
{
    if (channels == nullptr || channelCount <= 0 || inFrames < 4096 || outFrames < 4096)
        return false;
    for (int ch = 0; ch < channelCount; ++ch)
        if (channels[ch] == nullptr)
            return false;
    if (! std::isfinite (semitones))
        return false;

    // A handful of anchors cannot describe a loop's timing: treat it as none.
    static const std::vector<QuorvelTempo::WarpAnchor> noAnchors;
    const bool useAnchors = anchors != nullptr && anchors->size() >= 4;

    if (std::abs (semitones) <= 0.01)
    {
        if (useAnchors)
            return wsolaWarp (channels, channelCount, inFrames, out, outFrames, *anchors, sampleRate);

        const double deviation = std::abs ((double) outFrames / (double) inFrames - 1.0);
        if (deviation >= 0.004)
            return wsolaWarp (channels, channelCount, inFrames, out, outFrames, noAnchors, sampleRate);
        if (deviation < 5.0e-5)
            return false;

        // Under 0.4 % the pitch change of plain resampling (under 7 cents)
        // is cheaper and cleaner than overlap-add.
        detail::resampleChannels (channels, channelCount, inFrames, out, outFrames);
        return true;
    }

    // Stretch to the intermediate length, then resample back to outFrames:
    // playing `middle` samples in outFrames raises the pitch by their ratio.
    const double exactMiddle = std::pow (2.0, semitones / 12.0) * (double) outFrames;
    if (! (exactMiddle <= 3.0 * (double) inFrames + 1.0) || exactMiddle > (double) INT_MAX)
        return false; // beyond any length ratio the stretch accepts
    const int middle = (int) std::llround (exactMiddle);

    if (std::abs ((double) middle / (double) inFrames - 1.0) < 0.002)
    {
        // The input is already within 3.5 cents of the wanted length.
        detail::resampleChannels (channels, channelCount, inFrames, out, outFrames);
        return true;
    }

    Channels intermediate;
    if (! wsolaWarp (channels, channelCount, inFrames, intermediate, middle,
                     useAnchors ? *anchors : noAnchors, sampleRate))
        return false;

    detail::resampleChannels (intermediate, middle, out, outFrames);
    return true;
}
} // namespace

bool renderTempoPitch (const float* const* channels, int channelCount, int inFrames, int outFrames,
                       double semitones, std::vector<std::vector<float>>& out,
                       const std::vector<QuorvelTempo::WarpAnchor>* anchors, double sampleRate)
{
    try
    {
        out.clear();
        if (render (channels, channelCount, inFrames, outFrames, semitones, out, anchors, sampleRate))
            return true;
    }
    catch (...)
    {
        // Out of memory for a huge loop: report nothing rendered.
    }
    out.clear();
    return false;
}
} // namespace QuorvelStretch
