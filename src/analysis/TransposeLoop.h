#pragma once

// The render of a loop for a lane: stretched from the loop's own tempo to the
// host's, shifted by semitones, warped so that its attacks fall on the
// sixteenth grid (with the swing), and rotated circularly so that its attacks,
// taken together, sit on that grid.
//
// Threads: any thread that prepares or re-renders loops (the generation
// worker, runParallelFor's threads, the message thread, the host's state
// thread), never the audio thread: a render takes tens of milliseconds and
// allocates. No lock is taken and nothing is shared between calls except the
// calling thread's own diagnostics below and its abort flag (qvelAbortFlag),
// which another thread may raise: a render during which it was raised is
// dropped (null), never handed back partly silent.

#include "analysis/WarpAnchor.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <cstdint>
#include <memory>
#include <vector>

// Timing diagnostics of the last render on this thread, printed by the
// processor's "LOOP lane" line. resetLoopRenderDiagnostics() gives the values
// in brackets; transposeLoop writes them.
inline thread_local double gGridFirstErr = -1.0; // grid residual of the first render, ms (-1: not measured)
inline thread_local double gGridBestErr = -1.0;  // grid residual of the render kept, ms (-1)
inline thread_local double gGridBias = 0.0;      // circular shift of the bias fix, ms (0: none)
inline thread_local int32_t gDispState = 0;      // 1 when the drift was measured (0)
inline thread_local double gDispMedian = 0.0;    // median drift of the render against its source, ms (0)
inline thread_local double gDispWorst = 0.0;     // worst drift, ms (0)

namespace QuorvelLoopRender
{
using Buffer = juce::AudioBuffer<float>;
using BufferPtr = std::shared_ptr<const Buffer>;

/** Puts this thread's diagnostics back to their "nothing measured" values. */
void resetLoopRenderDiagnostics() noexcept;

/** How far a render's strong onsets sit from the sixteenth grid. All zero
    means not measurable. */
struct GridResidual
{
    double residualMs = 0.0; // mean |distance| to the nearest sixteenth, each capped at 12 ms
    double biasMs = 0.0;     // median signed distance of those within 12 ms (positive: late)
    double coherence = 0.0;  // share of those within 2 ms of the median, 0..1
    int32_t hits = 0;        // strong onsets measured; 0 when fewer than 4
};

/** Renders `source` (its first one or two channels, frames at sampleRate) from
    fileBpm to targetBpm and shifted by semis (clamped to -18..18). A targetBpm
    of 0 or less keeps the length. swing (0..1) places the odd sixteenths of
    the grid; percussive loops get a stricter grid check and a retry. When
    given, *alignMs receives the last circular alignment in ms. Returns null
    when nothing was rendered or the thread's job was asked to stop. */
BufferPtr transposeLoop (const Buffer& source, double semis, double fileBpm, double targetBpm,
                         double sampleRate, double* alignMs, double swing, bool percussive);

/** The steps of transposeLoop over one set of its arguments; open so that each
    step can be tested on its own. run() is transposeLoop. */
class TransposeJob
{
public:
    TransposeJob (const Buffer& source, double semis, double fileBpm, double targetBpm,
                  double sampleRate, double* alignMs, double swing, bool percussive);

    BufferPtr run();

    /** The source rendered to the output length along `anchors` (none when the
        set is empty), then aligned to the grid (with the swing when fromGrid).
        Null when the stretch refused. */
    std::shared_ptr<Buffer> renderWarped (const std::vector<QuorvelTempo::WarpAnchor>& anchors, bool fromGrid);

    /** Rotates `buffer` in place so that its attacks, taken together, sit on the
        target tempo's sixteenths (swung when useSwing). Only with a target tempo
        and at least 8192 frames; sets *alignMs when it rotates. */
    std::shared_ptr<Buffer> alignLoopToGrid (std::shared_ptr<Buffer> buffer, bool useSwing);

    /** The grid residual of `buffer` at the target tempo; percussive listens to
        the clicks only (above about 2500 Hz). */
    GridResidual gridResidualMs (const Buffer& buffer, bool percussive, bool useSwing) const;

    int outputFrames() const noexcept { return outLen; }

private:
    std::shared_ptr<Buffer> copyOfSource() const;
    bool aborted() const noexcept;

    const Buffer& source;
    double semis, fileBpm, target, rate, swing;
    double* alignMs;
    bool percussive;
    int channelCount = 0; // channels rendered: the source's first one or two
    int frames = 0;       // source frames
    int outLen = 0;       // output frames
    bool stretching = false;
    bool lengthRefused = false; // the output length cannot be represented
    bool stopped = false;       // the abort flag was seen raised after a render
};
} // namespace QuorvelLoopRender
