// Export: the mixed render and WAV write of nine loop lanes (32 steps at 120 bpm;
// goal under 250 ms on 2 cores), the transcription of a 16 s melodic lane (goal
// under 100 ms) and of a 384 s one, the peak memory of the worst single-lane
// render (256 beats at 40 bpm; goal under 600 MB), and, where aubio is installed,
// `aubionotes` on the same corpus files beside our own accuracy.

#include "export/Transcription.h"
#include "support/PlaybackRig.h"
#include "support/SampleFiles.h"
#include "support/TranscriptionCorpus.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <fstream>
#include <string>

namespace
{
constexpr double rate = 44100.0;

juce::File benchFolder()
{
    auto dir = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("lumbrant-export-bench");
    dir.createDirectory();
    return dir;
}

/** Nine one-bar loops of different content at 120 bpm, 32 steps. */
std::unique_ptr<QuorvelAudioProcessor> nineLoops()
{
    auto p = lumbrant::test::quietProcessor();
    p->setStepCount (32);
    p->hostBpm.store (120.0);
    for (int l = 0; l < QuorvelAudioProcessor::laneCount; ++l)
    {
        const double hz = 55.0 * (l + 1);
        lumbrant::test::loadLane (*p, l, lumbrant::test::makeSample (2, 88200, [hz] (int c, int i)
        {
            return (float) (0.1 * std::sin (6.283185307179586 * hz * i / rate + c));
        }), rate, true, 1);
    }
    return p;
}

void BM_MixedRenderAndWriteOfNineLoops (benchmark::State& state)
{
    auto p = nineLoops();
    const auto file = benchFolder().getChildFile ("nine.wav");
    for (auto _ : state)
        benchmark::DoNotOptimize (p->exportWav (file, -1));
    state.counters["frames"] = 176400;
}
BENCHMARK (BM_MixedRenderAndWriteOfNineLoops)->Unit (benchmark::kMillisecond)->UseRealTime();

/** A melodic line as long as asked: detached bass notes, about 0.4 s a note. */
lumbrant::test::CorpusLane melodicSeconds (double seconds)
{
    return lumbrant::test::melodicLane (77, 36, 60, (int) (seconds / 0.41), false);
}

void BM_TranscriptionOfAMelodicLane (benchmark::State& state)
{
    const auto lane = melodicSeconds ((double) state.range (0));
    size_t notes = 0;
    for (auto _ : state)
    {
        const auto found = QuorvelMidiTx::transcribe (lane.audio, rate, 5, {}, 120.0, nullptr);
        notes = found.size();
        benchmark::DoNotOptimize (found.data());
    }
    state.counters["seconds"] = (double) lane.audio.size() / rate;
    state.counters["notes"] = (double) notes;
}
BENCHMARK (BM_TranscriptionOfAMelodicLane)->Arg (16)->Arg (384)->Unit (benchmark::kMillisecond)->UseRealTime();

long statusKb (const char* key)
{
    std::ifstream status ("/proc/self/status");
    std::string line;
    while (std::getline (status, line))
        if (line.rfind (key, 0) == 0)
            return std::stol (line.substr (std::string (key).size()));
    return -1;
}

/** Peak resident memory of one export of the longest single-lane render: a lone
    one-shot that plays 256 beats at 40 bpm (384 s). The peak counter is reset
    before each export; the lane's own buffer is counted in the baseline. */
void BM_PeakMemoryOfTheLongestLaneRender (benchmark::State& state)
{
    auto p = lumbrant::test::quietProcessor();
    p->setStepCount (16);
    p->hostBpm.store (40.0);
    const int frames = (int) (384.0 * rate);
    lumbrant::test::loadLane (*p, 6, lumbrant::test::makeSample (2, frames, [] (int c, int i)
    {
        return (float) (0.2 * std::sin (0.01 * i + c));
    }), rate, false);
    const bool wav = state.range (0) == 0;
    const auto file = benchFolder().getChildFile (wav ? "long.wav" : "long.mid");

    double peakMb = 0.0;
    for (auto _ : state)
    {
        std::ofstream ("/proc/self/clear_refs") << "5"; // resets the peak to the present size
        const long before = statusKb ("VmRSS:");
        benchmark::DoNotOptimize (wav ? p->exportWav (file, 6) : p->exportMidi (file, 6, nullptr, nullptr));
        peakMb = (double) (statusKb ("VmHWM:") - before) / 1024.0;
    }
    state.SetLabel (wav ? "WAV export" : "MIDI export");
    state.counters["render_peak_MB"] = peakMb;
    state.counters["lane_buffer_MB"] = frames * 2.0 * 4.0 / 1048576.0;
}
BENCHMARK (BM_PeakMemoryOfTheLongestLaneRender)->Arg (0)->Arg (1)->Unit (benchmark::kMillisecond)->Iterations (1);

/** aubionotes' notes for a WAV file, or an empty list when it is not installed. */
std::vector<QuorvelMidiTx::Note> aubioNotes (const juce::File& wav, bool& ran)
{
    std::vector<QuorvelMidiTx::Note> notes;
    const juce::File tool ("/usr/bin/aubionotes");
    ran = tool.existsAsFile();
    if (! ran)
        return notes;
    juce::ChildProcess child;
    if (! child.start (juce::StringArray { tool.getFullPathName(), "-i", wav.getFullPathName() }))
    {
        ran = false;
        return notes;
    }
    const auto output = child.readAllProcessOutput();
    for (const auto& line : juce::StringArray::fromLines (output))
    {
        juce::StringArray fields;
        fields.addTokens (line, "\t ", "");
        fields.removeEmptyStrings();
        if (fields.size() == 3)
            notes.push_back ({ fields[1].getDoubleValue(), fields[2].getDoubleValue(),
                               (int) std::lround (fields[0].getDoubleValue()), 100 });
    }
    return notes;
}

void BM_TranscriptionAccuracyBesideAubio (benchmark::State& state)
{
    const int kind = (int) state.range (0);
    const auto lane = kind == 0 ? lumbrant::test::melodicLane (5, 36, 55, 40, false)
                    : kind == 1 ? lumbrant::test::melodicLane (6, 60, 84, 40, false)
                                : lumbrant::test::melodicLane (7, 48, 72, 40, true);
    const int category = kind == 0 ? 5 : 7;
    const auto file = benchFolder().getChildFile ("corpus-" + std::to_string (kind) + ".wav");
    lumbrant::test::writeWav (file, { lane.audio }, rate);

    lumbrant::test::Score ours, theirs;
    bool ran = false;
    for (auto _ : state)
    {
        ours = lumbrant::test::scoreNotes (lane.notes, QuorvelMidiTx::transcribe (lane.audio, rate, category, {}, 120.0, nullptr));
        theirs = lumbrant::test::scoreNotes (lane.notes, aubioNotes (file, ran));
    }
    state.SetLabel (kind == 0 ? "detached bass" : kind == 1 ? "detached lead" : "legato line");
    state.counters["ours_f1"] = ours.f1();
    state.counters["ours_exact_pitch"] = ours.exactShare();
    if (ran)
    {
        state.counters["aubio_f1"] = theirs.f1();
        state.counters["aubio_exact_pitch"] = theirs.exactShare();
    }
}
BENCHMARK (BM_TranscriptionAccuracyBesideAubio)->DenseRange (0, 2)->Unit (benchmark::kMillisecond)->Iterations (1);
} // namespace
