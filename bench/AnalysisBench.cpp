// Analysis cost of one melodic loop as the sample preparation runs it: tempo
// from the name and duration, the onset refinement, the grid offset, and the
// key of a 4-bar stereo loop at 44.1 kHz. Goal: under 20 ms a loop on one core.

#include "analysis/GridWarp.h"
#include "analysis/Key.h"
#include "analysis/Tempo.h"
#include "support/SignalMakers.h"
#include "support/StretchSignals.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace
{
// Both the synthesis and the analysis use this one rate, so dividing a loop's frame count by it
// gives the loop's true length in seconds.
constexpr double rate = 44100.0;

/** A 4-bar chord loop with drums over it, in two channels. */
struct StereoLoop
{
    std::vector<std::vector<float>> channels;
    int frames = 0;
    double bpm = 0.0;
};

StereoLoop makeLoop (double bpm)
{
    const auto mix = lumbrant::test::chordsOverDrumsLoop (bpm, rate);
    StereoLoop loop;
    loop.channels = lumbrant::test::toStereo (mix);
    // The count is taken per channel from the mono mix, not summed over the two channels.
    loop.frames = (int) mix.size();
    loop.bpm = bpm;
    return loop;
}

// Runs the tempo steps in order: the hints from the name feed the fit, and the fitted tempo feeds
// the onset refinement and the grid offset. The mixdown is made here too, so callers that time
// this function also time that copy.
void tempoAnalysis (const StereoLoop& loop, benchmark::State& state)
{
    // The cast drops the decimals, so 120.0 gives "120bpm" in the name, not "120.000000bpm".
    const std::string name = "deep chords " + std::to_string ((int) loop.bpm) + "bpm am loop";
    const auto hints = QuorvelTempo::bpmHints (name);
    const auto fit = QuorvelTempo::fitLoop (loop.frames / rate, 124.0, hints);
    const auto mono = lumbrant::test::stretch::mixDown (loop.channels);
    // The refinement starts 0.6 % above the fit, at 120.72 for a fit of 120. Its result is only
    // kept alive for the timing; the next call uses the unrefined fit.
    benchmark::DoNotOptimize (QuorvelTempo::refineBpmFromOnsets (mono.data(), loop.frames, rate, fit.bpm * 1.006));
    benchmark::DoNotOptimize (QuorvelTempo::attackGridOffset (mono.data(), loop.frames, rate, fit.bpm, 0.0015, 0.045, 0.0));
    // Each iteration overwrites the counter, so the last fit is the one reported.
    state.counters["bars"] = fit.bars;
}

void keyAnalysis (const StereoLoop& loop)
{
    // The pointers borrow the loop's buffers, and both channels must exist.
    const float* channels[] = { loop.channels[0].data(), loop.channels[1].data() };
    benchmark::DoNotOptimize (QuorvelKey::analyse (channels, 2, loop.frames, rate, false));
}

void BM_KeyAndTempoOfA4BarLoop (benchmark::State& state)
{
    // Built before the timed loop, so synthesis is not measured.
    const StereoLoop loop = makeLoop ((double) state.range (0));
    for (auto _ : state)
    {
        tempoAnalysis (loop, state);
        keyAnalysis (loop);
    }
}
// The arguments are tempos, and slower loops are longer: four 4/4 bars last about 10.7 s at 90 bpm
// but 6 s at 160.
BENCHMARK (BM_KeyAndTempoOfA4BarLoop)->Arg (90)->Arg (120)->Arg (160)->Unit (benchmark::kMillisecond);

void BM_KeyOfA4BarLoop (benchmark::State& state)
{
    const StereoLoop loop = makeLoop ((double) state.range (0));
    for (auto _ : state)
        keyAnalysis (loop);
}
BENCHMARK (BM_KeyOfA4BarLoop)->Arg (120)->Unit (benchmark::kMillisecond);

void BM_TempoOfA4BarLoop (benchmark::State& state)
{
    const StereoLoop loop = makeLoop ((double) state.range (0));
    for (auto _ : state)
        tempoAnalysis (loop, state);
}
BENCHMARK (BM_TempoOfA4BarLoop)->Arg (120)->Unit (benchmark::kMillisecond);

void BM_GridWarpOfA4BarLoop (benchmark::State& state)
{
    const StereoLoop loop = makeLoop ((double) state.range (0));
    // Mixed once outside the timing, unlike in tempoAnalysis, so only the warp is measured.
    const auto mono = lumbrant::test::stretch::mixDown (loop.channels);
    for (auto _ : state)
        benchmark::DoNotOptimize (QuorvelTempo::buildGridWarp (mono.data(), loop.frames, rate, 4, 0.0, 1));
}
BENCHMARK (BM_GridWarpOfA4BarLoop)->Arg (120)->Unit (benchmark::kMillisecond);

void BM_PitchOfAOneShot (benchmark::State& state)
{
    const auto note = lumbrant::test::sineOneShot (110.0, 1.5, rate);
    const float* channels[] = { note.data() };
    for (auto _ : state)
        benchmark::DoNotOptimize (QuorvelKey::analyse (channels, 1, (int) note.size(), rate, true));
}
BENCHMARK (BM_PitchOfAOneShot)->Unit (benchmark::kMillisecond);
} // namespace
