#pragma once

// One lane's effect chain over a whole offline render, with effect states built
// fresh for it, and the sidechain pump's phase taken from the render's trigger
// list a run at a time (no per-sample phase vector the length of the render).
//
// Threads: whatever thread renders (the message thread for exports); nothing here
// is shared with the audio thread or with another render.

#include "processor/PluginProcessor.h"

#include <vector>

namespace QuorvelOfflineRender
{
/** Beats since the last trigger, per sample: a counter that starts at 1e9 samples
    (before any trigger), restarts at 0 on every trigger sample and grows by one
    per sample, divided by the samples of one beat. */
class PumpPhase
{
public:
    /** `triggers`: sample positions, ascending. */
    PumpPhase (std::vector<long long> triggers, double samplesPerBeat);

    /** The phase of samples [start, start + count); runs must follow one another. */
    void fill (long long start, int count, float* out) noexcept;

private:
    std::vector<long long> triggers;
    size_t next = 0;
    double since = QuorvelAudioProcessor::pumpIdleSamples;
    long long position = 0;
    double samplesPerBeat;
};

/** Runs `lane`'s chain in place over its whole render at 44100 Hz: transient
    shaper and equaliser (with its output gain over the whole render) in both
    modes; in the mixed mode then the pre effects, the pump (when `phase` is given)
    and the post effects with their tails cut at the render's end. */
void runLaneChain (const QuorvelAudioProcessor::RenderChannel& lane, bool raw, float* left, float* right, int n,
                   double tempo, PumpPhase* phase);
} // namespace QuorvelOfflineRender
