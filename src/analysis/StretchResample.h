#pragma once

// Internal to the stretch code: the windowed-sinc resampler behind
// QuorvelStretch::resampleSinc, for several channels at once so that they
// share one kernel interpolation per output sample. Same threads as Stretch.h.

#include <vector>

namespace QuorvelStretch::detail
{
/** Resamples each channel's first inFrames samples (a loop) to outFrames
    samples. `out` ends with channelCount vectors, each of max(outFrames, 0)
    samples. Every one of the channelCount inputs must hold inFrames samples. */
void resampleChannels (const float* const* in, int channelCount, int inFrames,
                       std::vector<std::vector<float>>& out, int outFrames);

/** The same over vectors; inFrames is capped to the shortest channel. */
void resampleChannels (const std::vector<std::vector<float>>& in, int inFrames,
                       std::vector<std::vector<float>>& out, int outFrames);
} // namespace QuorvelStretch::detail
