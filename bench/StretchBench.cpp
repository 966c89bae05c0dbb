// Loop stretch speed: an 8-bar stereo loop at 44.1 kHz, its hits played up to
// 8 ms off the grid, warped from 120 to 128 BPM with anchors that put the hits
// on the sixteenths, and shifted up 3 semitones: the common job of a loop
// render. With librubberband present the same job runs through its engines in
// the same run (offline, the anchors given as its key-frame map; once without
// them), timed as wall-clock time since it may run its channels on threads of
// its own. Each benchmark reports gridErrorMs: the worst distance of a hit's
// attack from its new sixteenth in the result.

#include "analysis/Stretch.h"
#include "support/StretchSignals.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <map>

#if defined(LUMBRANT_HAVE_RUBBERBAND)
 #include <rubberband/RubberBandStretcher.h>
#endif

namespace
{
using namespace lumbrant::test::stretch;

constexpr double fromBpm = 120.0, toBpm = 128.0, semitones = 3.0, rate = 44100.0;

struct Job
{
    HitLoop loop = makeHitLoop (fromBpm, 8, rate, 2, 8.0, HitSound::kit);
    std::vector<QuorvelTempo::WarpAnchor> anchors = anchorsOnGrid (loop);
    int outFrames = (int) std::llround (loop.frames * fromBpm / toBpm);
};

const Job& job()
{
    static const Job instance;
    return instance;
}

// The first `frames` samples of the result's mono mix.
std::vector<float> mixOf (const std::vector<std::vector<float>>& channels, int frames)
{
    auto mono = mixDown (channels);
    mono.resize ((size_t) frames, 0.0f);
    return mono;
}

void stretchWithAnchors (benchmark::State& state, bool useAnchors)
{
    const auto& j = job();
    const auto pointers = j.loop.pointers();
    std::vector<std::vector<float>> out;
    for (auto _ : state)
    {
        const bool ok = QuorvelStretch::renderTempoPitch (pointers.data(), 2, j.loop.frames, j.outFrames, semitones, out,
                                                          useAnchors ? &j.anchors : nullptr, rate);
        benchmark::DoNotOptimize (ok);
        benchmark::DoNotOptimize (out.data());
    }
    state.counters["gridErrorMs"] = worstGridErrorMs (j.loop, mixOf (out, j.outFrames));
}

void BM_QuorvelStretch (benchmark::State& state) { stretchWithAnchors (state, true); }
void BM_QuorvelStretchNoAnchors (benchmark::State& state) { stretchWithAnchors (state, false); }

BENCHMARK (BM_QuorvelStretch)->Unit (benchmark::kMillisecond)->UseRealTime();
BENCHMARK (BM_QuorvelStretchNoAnchors)->Unit (benchmark::kMillisecond)->UseRealTime();

#if defined(LUMBRANT_HAVE_RUBBERBAND)
using RubberBand::RubberBandStretcher;

// One offline pass: study, then process and retrieve in blocks.
std::vector<std::vector<float>> rubberBandRender (RubberBandStretcher::Options options, bool keyFrames, int& engine)
{
    const auto& j = job();
    const double timeRatio = (double) j.outFrames / j.loop.frames;
    RubberBandStretcher stretcher ((size_t) rate, 2, RubberBandStretcher::OptionProcessOffline | options,
                                   timeRatio, std::pow (2.0, semitones / 12.0));
    engine = stretcher.getEngineVersion();
    stretcher.setExpectedInputDuration ((size_t) j.loop.frames);
    if (keyFrames)
    {
        std::map<size_t, size_t> frames;
        for (const auto& anchor : j.anchors)
        {
            // The loop's own start is implied; librubberband rejects a (0, 0) pair.
            const auto from = (size_t) std::llround (anchor.src * j.loop.frames);
            const auto to = (size_t) std::llround (anchor.dst * j.outFrames);
            if (from > 0 && to > 0)
                frames[from] = to;
        }
        stretcher.setKeyFrameMap (frames);
    }

    constexpr int block = 4096;
    const auto pointers = j.loop.pointers();
    for (int at = 0; at < j.loop.frames; at += block)
    {
        const float* in[2] = { pointers[0] + at, pointers[1] + at };
        const int count = std::min (block, j.loop.frames - at);
        stretcher.study (in, (size_t) count, at + count >= j.loop.frames);
    }

    std::vector<std::vector<float>> out (2);
    std::vector<float> left, right;
    const auto collect = [&]
    {
        for (int available = stretcher.available(); available > 0; available = stretcher.available())
        {
            left.resize ((size_t) available);
            right.resize ((size_t) available);
            float* into[2] = { left.data(), right.data() };
            const auto got = stretcher.retrieve (into, (size_t) available);
            out[0].insert (out[0].end(), left.begin(), left.begin() + (long) got);
            out[1].insert (out[1].end(), right.begin(), right.begin() + (long) got);
        }
    };
    for (int at = 0; at < j.loop.frames; at += block)
    {
        const float* in[2] = { pointers[0] + at, pointers[1] + at };
        const int count = std::min (block, j.loop.frames - at);
        stretcher.process (in, (size_t) count, at + count >= j.loop.frames);
        collect();
    }
    while (stretcher.available() >= 0)
        collect();
    return out;
}

void rubberBand (benchmark::State& state, RubberBandStretcher::Options options, bool keyFrames)
{
    int engine = 0;
    std::vector<std::vector<float>> out;
    for (auto _ : state)
    {
        out = rubberBandRender (options, keyFrames, engine);
        benchmark::DoNotOptimize (out.data());
    }
    state.counters["engine"] = engine;
    state.counters["outFrames"] = (double) out[0].size();
    state.counters["gridErrorMs"] = worstGridErrorMs (job().loop, mixOf (out, job().outFrames));
}

// In librubberband 3 the default engine is the faster one (R2); the finer R3
// engine must be asked for.
void BM_RubberBandDefault (benchmark::State& state) { rubberBand (state, RubberBandStretcher::DefaultOptions, true); }
void BM_RubberBandFaster (benchmark::State& state) { rubberBand (state, RubberBandStretcher::OptionEngineFaster, true); }
void BM_RubberBandFiner (benchmark::State& state) { rubberBand (state, RubberBandStretcher::OptionEngineFiner, true); }
void BM_RubberBandFasterNoKeyFrames (benchmark::State& state) { rubberBand (state, RubberBandStretcher::OptionEngineFaster, false); }
void BM_RubberBandFasterOneThread (benchmark::State& state)
{
    rubberBand (state, RubberBandStretcher::OptionEngineFaster | RubberBandStretcher::OptionThreadingNever, true);
}

BENCHMARK (BM_RubberBandDefault)->Unit (benchmark::kMillisecond)->UseRealTime();
BENCHMARK (BM_RubberBandFaster)->Unit (benchmark::kMillisecond)->UseRealTime();
BENCHMARK (BM_RubberBandFiner)->Unit (benchmark::kMillisecond)->UseRealTime();
BENCHMARK (BM_RubberBandFasterNoKeyFrames)->Unit (benchmark::kMillisecond)->UseRealTime();
BENCHMARK (BM_RubberBandFasterOneThread)->Unit (benchmark::kMillisecond)->UseRealTime();
#endif
} // namespace
