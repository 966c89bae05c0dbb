#include "processor/PlaybackBlock.h"

#include <algorithm>
#include <cmath>

// The meters the editor and the panels poll, written once per block, and the
// master stage. Every meter is an atomic the editor reads without a lock; the
// peaks it resets (by exchange with 0 or a plain store of 0 on a click) are only
// ever raised here by compare-exchange, so a reset is never lost.
//
// Audio thread only. Levels are linear amplitudes after the master gain.

namespace QuorvelPlayback
{
namespace
{
float peakOf (const float* samples, int n) noexcept
{
    const auto range = juce::FloatVectorOperations::findMinAndMax (samples, n);
    return std::max (std::abs (range.getStart()), std::abs (range.getEnd()));
}

double sumOfSquares (const float* samples, int n) noexcept
{
    double sum = 0.0;
    for (int k = 0; k < n; ++k)
        sum += (double) samples[k] * samples[k];
    return sum;
}
} // namespace

void writeLaneMeters (Processor& processor, const Block& block, float master) noexcept
{
    const int n = block.n;
    for (int l = 0; l < laneCount; ++l)
    {
        const double energy = block.energy[(size_t) l];
        const float level = (float) std::sqrt (energy / n) * master;
        processor.laneLevels[(size_t) l].store (juce::jlimit (0.0f, 1.0f, level), std::memory_order_relaxed);

        if (energy > 0.0)
        {
            float peak = peakOf (processor.laneScratch.getReadPointer (2 * l), n);
            if (block.outputChannels >= 2)
                peak = std::max (peak, peakOf (processor.laneScratch.getReadPointer (2 * l + 1), n));
            raiseMeter (processor.lanePeaks[(size_t) l], peak * master);
        }

        const auto& voice = processor.voices[(size_t) l];
        const int frames = block.snapshot->channels[(size_t) l].frames;
        processor.lanePlayPositions[(size_t) l].store (voice.active && frames > 0 ? (float) (voice.position / frames) : -1.0f,
                                                       std::memory_order_relaxed);
    }
}

void runMasterStage (Processor& processor, const Block& block, juce::AudioBuffer<float>& output) noexcept
{
    const int n = block.n;
    if (! output.hasBeenCleared())
        output.applyGain (processor.masterGain.load (std::memory_order_relaxed));

    const float* left = output.getReadPointer (0);
    const float* right = output.getReadPointer (block.outputChannels >= 2 ? 1 : 0);
    const float peakLeft = peakOf (left, n);
    const float peakRight = peakOf (right, n);

    // Mean squares smoothed with a 50 ms time constant.
    const double coef = 1.0 - std::exp (-(double) n / (0.05 * std::max (block.sampleRate, 1.0)));
    processor.masterMeanSquareLeft += (sumOfSquares (left, n) / n - processor.masterMeanSquareLeft) * coef;
    processor.masterMeanSquareRight += (sumOfSquares (right, n) / n - processor.masterMeanSquareRight) * coef;
    // A non-finite sample must not freeze the meters for good.
    if (! std::isfinite (processor.masterMeanSquareLeft))
        processor.masterMeanSquareLeft = 0.0;
    if (! std::isfinite (processor.masterMeanSquareRight))
        processor.masterMeanSquareRight = 0.0;
    processor.masterRmsLeft.store ((float) std::sqrt (processor.masterMeanSquareLeft), std::memory_order_relaxed);
    processor.masterRmsRight.store ((float) std::sqrt (processor.masterMeanSquareRight), std::memory_order_relaxed);

    raiseMeter (processor.masterPeakLeft, peakLeft);
    raiseMeter (processor.masterPeakRight, peakRight);
    raiseMeter (processor.masterPeakHold, std::max (peakLeft, peakRight));
}
} // namespace QuorvelPlayback
