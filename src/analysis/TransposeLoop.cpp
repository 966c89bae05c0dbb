/*
 * Renders a loop to a new tempo and pitch, then checks the result against the sixteenth grid and
 * keeps the best attempt. transposeLoop wraps a single TransposeJob, whose run() derives warp
 * anchors from the source, passes them to renderWarped, which stretches and then rotates, and
 * scores the outcome with gridResidualMs. Percussive loops may be rendered again with other
 * anchors, and a steady bias is removed by one more rotation. An abort seen after a render sets a
 * flag that stays set for the job, so the end result is null.
 */
#include "analysis/TransposeLoop.h"

#include "analysis/AbortFlag.h"
#include "analysis/GridWarp.h"
#include "analysis/LoopRotation.h"
#include "analysis/MonoMix.h"
#include "analysis/Onset.h"
#include "analysis/Stretch.h"

#include <algorithm>
#include <cmath>

namespace QuorvelLoopRender
{
namespace
{
constexpr int analysisFrames = 16384;  // shorter loops are not analysed or measured
constexpr int alignFrames = 8192;      // shorter loops are not rotated onto the grid
constexpr int shortestRender = 4096;   // frames
// Below the largest int, so the rounded output length can be cast without overflow.
constexpr double largestOutput = 1.0e9; // frames; a longer output cannot be rendered

/** Signed distance in seconds of t from the nearest sixteenth at `step`
    seconds, the odd sixteenths moved later by 0.48 x swing of a step. */
double gridDeviation (double t, double step, double swing, bool useSwing)
{
    const double a = t / step;
    // Straight grid: the nearest line is the rounded step count. The result is positive when t
    // comes after the line.
    if (! (useSwing && swing > 0.0))
        return (a - (double) std::llround (a)) * step;

    const double base = std::floor (a);
    double best = 0.0;
    bool first = true;
    for (double k = base - 1.0; k <= base + 2.0; k += 1.0)
    {
        const bool odd = std::fmod (std::abs (k), 2.0) == 1.0;
        const double position = (k + (odd ? 0.48 * swing : 0.0)) * step;
        const double d = t - position;
        if (first || std::abs (d) < std::abs (best))
        {
            best = d;
            first = false;
        }
    }
    return best;
}
} // namespace

// run() writes just the values it measured and tests gGridFirstErr for being below 0, so call this
// before a render whose figures are to be read on their own.
void resetLoopRenderDiagnostics() noexcept
{
    gGridFirstErr = -1.0;
    gGridBestErr = -1.0;
    gGridBias = 0.0;
    gDispState = 0;
    gDispMedian = 0.0;
    gDispWorst = 0.0;
}

// Non-finite arguments become 0, which turns the feature they control off: no stretch, no shift,
// no swing, or, for the rate, no render at all. The source is held by reference and must outlive
// the job.
TransposeJob::TransposeJob (const Buffer& sourceIn, double semisIn, double fileBpmIn, double targetIn,
                            double sampleRateIn, double* alignMsIn, double swingIn, bool percussiveIn)
    : source (sourceIn),
      semis (std::isfinite (semisIn) ? std::clamp (semisIn, -18.0, 18.0) : 0.0),
      fileBpm (std::isfinite (fileBpmIn) ? fileBpmIn : 0.0),
      target (std::isfinite (targetIn) ? targetIn : 0.0),
      rate (std::isfinite (sampleRateIn) ? sampleRateIn : 0.0),
      swing (std::isfinite (swingIn) ? std::clamp (swingIn, 0.0, 1.0) : 0.0),
      alignMs (alignMsIn),
      percussive (percussiveIn)
{
    // Cleared up front so that the caller reads 0 when no rotation takes place.
    if (alignMs != nullptr)
        *alignMs = 0.0;
    channelCount = std::min (source.getNumChannels(), 2);
    frames = source.getNumSamples();
    stretching = target > 0.0 && fileBpm > 0.0;
    outLen = frames;
    if (stretching)
    {
        // A faster target shortens the loop: 96000 frames from 100 to 120 bpm become 80000.
        const double exact = (double) frames * fileBpm / target;
        if (exact < largestOutput)
            outLen = std::max ((int) std::llround (exact), shortestRender);
        else
            lengthRefused = true;
    }
}

bool TransposeJob::aborted() const noexcept
{
    return QuorvelAbort::requested();
}

std::shared_ptr<Buffer> TransposeJob::copyOfSource() const
{
    // A copy is needed because alignLoopToGrid rotates its buffer in place and the source is
    // const.
    auto copy = std::make_shared<Buffer> (channelCount, frames);
    for (int ch = 0; ch < channelCount; ++ch)
        copy->copyFrom (ch, 0, source, ch, 0, frames);
    return copy;
}

std::shared_ptr<Buffer> TransposeJob::alignLoopToGrid (std::shared_ptr<Buffer> buffer, bool useSwing)
{
    // The buffer comes back unchanged when it cannot be aligned, so callers can chain this without
    // checking, null included.
    if (buffer == nullptr || ! (target > 0.0) || buffer->getNumSamples() < alignFrames)
        return buffer;

    const auto rotation = QuorvelLoopRotation::rotateOntoGrid (*buffer, buffer->getNumSamples(), channelCount, rate,
                                                               target, useSwing ? swing : 0.0);
    if (rotation.shift != 0 && alignMs != nullptr)
        *alignMs = 1000.0 * rotation.offsetSeconds;
    return buffer;
}

std::shared_ptr<Buffer> TransposeJob::renderWarped (const std::vector<QuorvelTempo::WarpAnchor>& anchors, bool fromGrid)
{
    if (channelCount <= 0 || lengthRefused)
        return nullptr;

    // A mono source is read as channel 0 twice; only channelCount channels render.
    const float* pointers[2] = { source.getReadPointer (0),
                                 source.getReadPointer (channelCount > 1 ? 1 : 0) };
    std::vector<std::vector<float>> out;
    const bool ok = QuorvelStretch::renderTempoPitch (pointers, channelCount, frames, outLen, semis, out,
                                                      anchors.empty() ? nullptr : &anchors, rate);
    // A render the abort flag stopped is partly silent: it must never be kept.
    if (aborted())
        stopped = true;
    if (! ok || stopped || (int) out.size() < channelCount)
        return nullptr;

    auto buffer = std::make_shared<Buffer> (channelCount, outLen);
    for (int ch = 0; ch < channelCount; ++ch)
    {
        // A channel shorter than promised drops the render, since the copy below would read past
        // its end.
        if ((int) out[(size_t) ch].size() < outLen)
            return nullptr;
        buffer->copyFrom (ch, 0, out[(size_t) ch].data(), outLen);
    }
    // The rotation must aim at the grid the anchors were built for. Renders that did not follow
    // the swung grid are aligned to the straight one.
    return alignLoopToGrid (std::move (buffer), fromGrid);
}

GridResidual TransposeJob::gridResidualMs (const Buffer& buffer, bool percussiveMeasure, bool useSwing) const
{
    GridResidual none;
    const int n = buffer.getNumSamples();
    if (n < analysisFrames || ! (target > 0.0))
        return none;

    std::vector<float> x = QuorvelAudio::monoMix (buffer, n);
    if (percussiveMeasure)
        x = QuorvelTempo::highPassed (x.data(), n, rate); // the clicks of the hits

    const auto onsets = QuorvelTempo::onsetStarts (x.data(), n, rate);
    if (onsets.empty())
        return none;

    const double largest = QuorvelTempo::strongestOnset (onsets);
    // Relative to the loudest onset, so the level of the loop does not matter. Percussive loops
    // admit weaker hits.
    const double threshold = (percussiveMeasure ? 0.2 : 0.35) * largest;
    const double step = 60.0 / target / 4.0; // seconds per sixteenth

    int hits = 0;
    double sum = 0.0;
    std::vector<double> deviations;
    for (const auto& [t, strength] : onsets)
    {
        if (strength < threshold)
            continue;
        const double d = 1000.0 * gridDeviation (t, step, swing, useSwing);
        ++hits;
        // The cap keeps one off-grid hit from dominating the mean. Deviations of 1, 1, 2 and 30 ms
        // give 16 / 4 = 4 ms, and with just three of them within 12 ms, bias and coherence stay 0.
        sum += std::min (12.0, std::abs (d));
        if (std::abs (d) <= 12.0)
            deviations.push_back (d);
    }
    if (hits < 4)
        return none;

    GridResidual result;
    result.hits = hits;
    result.residualMs = sum / hits;
    if (deviations.size() >= 4)
    {
        std::sort (deviations.begin(), deviations.end());
        // With an even number of values this is the upper of the two middle ones.
        result.biasMs = deviations[deviations.size() / 2];
        int close = 0;
        for (double v : deviations)
            if (std::abs (v - result.biasMs) < 2.0)
                ++close;
        result.coherence = (double) close / (double) deviations.size();
    }
    return result;
}

BufferPtr TransposeJob::run()
{
    if (channelCount <= 0 || frames <= 0 || ! (rate > 0.0) || aborted())
        return nullptr;

    // Analysis of the source: where its hits sit against its own grid.
    int bars = 0;
    bool fromGrid = false;
    std::vector<float> mono;
    std::vector<QuorvelTempo::WarpAnchor> grid, onsetAnchors;
    // Without a stretch, or with a short loop, no anchors are built, and the retry and the drift
    // measurement further down are skipped as well.
    const bool analysed = stretching && frames >= analysisFrames;
    if (analysed)
    {
        // Seconds times tempo over 240 gives bars of four beats: 96000 frames at 48000 Hz and 120
        // bpm make 1 bar.
        bars = (int) std::llround ((double) frames / std::max (rate, 1.0) * fileBpm / 240.0);
        mono = QuorvelAudio::monoMix (source, frames, channelCount);
        // Mode 1 reads the mono loop itself: its onsets serve both anchor sets.
        const auto onsets = QuorvelTempo::onsetStarts (mono.data(), frames, rate);
        grid = QuorvelTempo::buildGridWarp (onsets, frames, rate, bars, swing, 1);
        fromGrid = ! grid.empty();

        const double largest = QuorvelTempo::strongestOnset (onsets);
        const double gap = 0.03 * rate; // samples
        double last = 0.0;
        bool any = false;
        for (const auto& [t, strength] : onsets)
        {
            if (strength < 0.12 * largest)
                continue;
            const double position = t * rate;
            // Hits closer than 30 ms to the last one kept are dropped, so a double trigger cannot
            // create two anchors almost on top of each other. At 48000 Hz that is 1440 samples.
            if (any && position - last < gap)
                continue;
            any = true;
            last = position;
            const double fraction = position / frames;
            // Both fractions are equal: the hit keeps its relative place in the loop and is not
            // pulled towards the grid.
            onsetAnchors.push_back ({ fraction, fraction });
        }
        if (onsetAnchors.size() < 4)
            onsetAnchors.clear();
    }
    // A reference to one of the two sets, used until the retry below is over, so neither may be
    // moved from or changed before then. The retry therefore copies onsetAnchors.
    const auto& anchors = fromGrid ? grid : onsetAnchors;

    const auto finish = [this] (std::shared_ptr<Buffer> buffer) -> BufferPtr
    {
        if (buffer == nullptr || stopped || aborted())
            return nullptr;
        return buffer;
    };

    // Nothing to render: at most a rotation onto the grid.
    if (std::abs (semis) <= 0.01 && outLen == frames && anchors.empty() && ! lengthRefused)
        return target > 0.0 ? finish (alignLoopToGrid (copyOfSource(), false)) : nullptr;

    auto first = renderWarped (anchors, fromGrid);
    if (first == nullptr)
    {
        // The stretch refused: a pure tempo change keeps the loop as it is.
        if (! stopped && target > 0.0 && std::abs (semis) <= 0.01)
            return finish (copyOfSource());
        return nullptr;
    }

    // A transposition keeps the length and is neither measured nor corrected.
    if (! (target > 0.0))
        return finish (first);

    auto result = first;
    // Changes together with result, so that the bias fix measures against the same straight or
    // swung grid as the render it corrects.
    bool chosenFromGrid = fromGrid;
    const GridResidual r1 = gridResidualMs (*first, percussive, fromGrid);
    // The residual of the render kept; the bias fix below starts from it.
    GridResidual m = r1;

    // An unmeasurable first render has a residual of 0 and is therefore not retried.
    if (percussive && r1.residualMs > 1.2)
    {
        struct Candidate
        {
            std::vector<QuorvelTempo::WarpAnchor> anchors;
            bool fromGrid;
        };
        // Without the analysis both candidates are empty, like the first set.
        std::vector<Candidate> candidates;
        if (analysed)
        {
            auto retryGrid = QuorvelTempo::buildGridWarp (mono.data(), frames, rate, bars, swing, 4);
            const bool nonEmpty = ! retryGrid.empty();
            candidates.push_back ({ std::move (retryGrid), nonEmpty });
            candidates.push_back ({ onsetAnchors, false });
        }

        for (const auto& candidate : candidates)
        {
            // A set as large as the first one is taken to be the same set.
            if (candidate.anchors.size() == anchors.size())
                continue;
            auto c = renderWarped (candidate.anchors, candidate.fromGrid);
            if (stopped)
                return nullptr;
            if (c == nullptr)
                continue;
            // Measured the way r1 is: this branch runs only for percussive loops.
            const GridResidual rc = gridResidualMs (*c, percussive, candidate.fromGrid);
            // The margin of 0.15 ms keeps the earlier render when the gain is negligible. m
            // follows the winner, so the second candidate has to beat the first one if that was
            // taken.
            if (m.residualMs > rc.residualMs + 0.15)
            {
                result = std::move (c);
                chosenFromGrid = candidate.fromGrid;
                m = rc;
            }
        }
        gGridFirstErr = r1.residualMs;
        gGridBestErr = m.residualMs;
    }

    // Bias fix: attacks that sit steadily early or late move as a whole.
    const double absBias = std::abs (m.biasMs);
    // Coherence of 0.6 means most hits share the offset, so one rotation helps them together.
    // Below the lower bound the shift is not worth making, and an unmeasurable render has 0 hits
    // and fails at once.
    const bool tryFix = m.hits >= (percussive ? 4 : 6) && m.coherence >= 0.6
                     && absBias >= (percussive ? 0.6 : 0.8) && absBias <= 10.0;
    if (tryFix)
    {
        // Milliseconds to frames with the sign kept: a bias of 2 ms at 48000 Hz is 96 frames.
        const long long shift = std::llround (0.001 * m.biasMs * rate);
        // Worked on as a copy, so the current result survives if the measurement shows no gain.
        auto shifted = std::make_shared<Buffer> (*result);
        QuorvelLoopRotation::rotateLoop (*shifted, shifted->getNumSamples(), shift);
        const GridResidual m2 = gridResidualMs (*shifted, percussive, chosenFromGrid);
        // The check on hits matters because an unmeasurable buffer reports a residual of 0, which
        // would look like a perfect one.
        if (m2.hits > 0 && m.residualMs > m2.residualMs + 0.15)
        {
            // A value set by the retry is kept, since it describes the very first render.
            if (gGridFirstErr < 0.0)
                gGridFirstErr = m.residualMs;
            gGridBestErr = m2.residualMs;
            gGridBias = m.biasMs;
            result = std::move (shifted);
        }
    }
    else if (m.hits > 0 && gGridFirstErr < 0.0)
    {
        gGridFirstErr = gGridBestErr = m.residualMs;
    }

    if (analysed)
    {
        // Measured on the buffer finally chosen, after retry and bias fix, so the drift figures
        // describe what the caller receives.
        const auto outMono = QuorvelAudio::monoMix (*result, result->getNumSamples());
        double median = 0.0, worst = 0.0;
        if (QuorvelTempo::displacementMs (mono.data(), frames, outMono.data(), (int) outMono.size(), rate,
                                          median, worst, 60))
        {
            gDispState = 1;
            gDispMedian = median;
            gDispWorst = worst;
        }
    }
    return finish (result);
}

BufferPtr transposeLoop (const Buffer& source, double semis, double fileBpm, double targetBpm,
                         double sampleRate, double* alignMs, double swing, bool percussive)
{
    try
    {
        TransposeJob job (source, semis, fileBpm, targetBpm, sampleRate, alignMs, swing, percussive);
        return job.run();
    }
    catch (...)
    {
        // Out of memory for a huge loop: nothing rendered.
        return nullptr;
    }
}
} // namespace QuorvelLoopRender
