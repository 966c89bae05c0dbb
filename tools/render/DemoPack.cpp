#include "DemoPack.h"

#include "processor/PluginProcessor.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>
#include <functional>
#include <vector>

namespace lumbrant::render
{
namespace
{
constexpr double rate = 44100.0;   // Hz
constexpr int bars = 2;
constexpr double twoPi = 6.283185307179586;

using Signal = std::vector<float>;

/** Deterministic white noise in -1..1. */
struct Noise
{
    uint32_t state;
    float next() noexcept
    {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return (float) state / 2147483648.0f - 1.0f;
    }
};

int loopFrames() { return (int) std::lround (bars * 240.0 / demoPackBpm * rate); }

/** Start of sixteenth k, in frames. */
int sixteenth (int k) { return (int) std::lround (k * 15.0 / demoPackBpm * rate); }

/** Adds `length` seconds of `voice(t)` at frame start; tails wrap to the loop's start. */
void addVoice (Signal& out, int start, double length, const std::function<double (double)>& voice)
{
    const int n = (int) (length * rate);
    for (int i = 0; i < n; ++i)
        out[(size_t) ((start + i) % (int) out.size())] += (float) voice (i / rate);
}

Signal kickLoop()
{
    Signal out ((size_t) loopFrames(), 0.0f);
    for (int beat = 0; beat < bars * 4; ++beat)
    {
        double phase = 0.0;
        addVoice (out, sixteenth (beat * 4), 0.35, [&phase] (double t)
        {
            phase += twoPi * (50.0 + 100.0 * std::exp (-t / 0.04)) / rate;
            return 0.9 * std::exp (-t / 0.09) * std::sin (phase);
        });
    }
    return out;
}

Signal clapLoop()
{
    Signal out ((size_t) loopFrames(), 0.0f);
    Noise noise { 0x1234567u };
    for (int beat = 1; beat < bars * 4; beat += 2)
    {
        // Band-passed noise around 1.5 kHz in three quick bursts and a tail.
        double x1 = 0.0, x2 = 0.0, y1 = 0.0, y2 = 0.0;
        const double w = twoPi * 1500.0 / rate, alpha = std::sin (w) / 2.0, a0 = 1.0 + alpha;
        addVoice (out, sixteenth (beat * 4), 0.25, [&] (double t)
        {
            const double x = noise.next();
            const double y = (alpha * x - alpha * x2 - (-2.0 * std::cos (w)) * y1 - (1.0 - alpha) * y2) / a0;
            x2 = x1; x1 = x; y2 = y1; y1 = y;
            const double burst = t < 0.03 ? std::exp (-std::fmod (t, 0.011) / 0.004) : 0.0;
            return 2.2 * (burst + std::exp (-t / 0.06)) * y;
        });
    }
    return out;
}

Signal hatLoop()
{
    Signal out ((size_t) loopFrames(), 0.0f);
    Noise noise { 0x9e3779b9u };
    for (int k = 0; k < bars * 16; ++k)
    {
        const double level = k % 4 == 2 ? 0.7 : k % 2 == 1 ? 0.3 : 0.0;
        if (level <= 0.0)
            continue;
        double previous = 0.0, previous2 = 0.0;
        addVoice (out, sixteenth (k), 0.12, [&] (double t)
        {
            const double x = noise.next();
            const double high = x - 2.0 * previous + previous2; // second difference: bright
            previous2 = previous;
            previous = x;
            return level * 0.45 * std::exp (-t / 0.02) * high;
        });
    }
    return out;
}

Signal percLoop (double hz, const std::vector<int>& slotsInBar)
{
    Signal out ((size_t) loopFrames(), 0.0f);
    for (int bar = 0; bar < bars; ++bar)
        for (int slot : slotsInBar)
            addVoice (out, sixteenth (bar * 16 + slot), 0.3, [hz] (double t)
            {
                return 0.8 * std::exp (-t / 0.07) * std::sin (twoPi * hz * t);
            });
    return out;
}

/** A tone of a few harmonics (amplitude 1/h) with a 5 ms attack and a decay. */
double tone (double hz, double t, int harmonics, double decay)
{
    double sum = 0.0;
    for (int h = 1; h <= harmonics; ++h)
        sum += std::sin (twoPi * hz * h * t) / h;
    return std::min (1.0, t / 0.005) * std::exp (-t / decay) * sum;
}

Signal bassLoop()
{
    // An A minor line in eighths: A A C A E A G D.
    const double notes[8] = { 55.0, 55.0, 65.41, 55.0, 82.41, 55.0, 49.0, 73.42 };
    Signal out ((size_t) loopFrames(), 0.0f);
    for (int k = 0; k < bars * 8; ++k)
    {
        const double hz = notes[k % 8];
        addVoice (out, sixteenth (k * 2), 15.0 / demoPackBpm * 2.0 * 0.95,
                  [hz] (double t) { return 0.45 * tone (hz, t, 4, 0.35); });
    }
    return out;
}

Signal synthLoop()
{
    // Off-beat stabs: A minor in the first bar, F major in the second.
    const double chords[2][3] = { { 220.0, 261.63, 329.63 }, { 174.61, 220.0, 261.63 } };
    Signal out ((size_t) loopFrames(), 0.0f);
    for (int k = 0; k < bars * 8; ++k)
    {
        if (k % 2 == 0)
            continue;
        const auto& chord = chords[(k / 8) % 2];
        addVoice (out, sixteenth (k * 2), 0.2, [&chord] (double t)
        {
            return 0.22 * (tone (chord[0], t, 3, 0.12) + tone (chord[1], t, 3, 0.12) + tone (chord[2], t, 3, 0.12));
        });
    }
    return out;
}

juce::String writeLoop (const juce::File& file, const Signal& mono)
{
    juce::AudioBuffer<float> audio (2, (int) mono.size());
    float peak = 0.0f;
    for (float s : mono)
        peak = std::max (peak, std::abs (s));
    const float gain = peak > 0.0f ? 0.8f / peak : 1.0f;
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < (int) mono.size(); ++i)
            audio.setSample (c, i, mono[(size_t) i] * gain * (c == 0 ? 1.0f : 0.95f));

    file.deleteFile();
    auto stream = std::make_unique<juce::FileOutputStream> (file);
    if (! stream->openedOk())
        return "cannot write " + file.getFullPathName();

    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), rate, 2, 24, {}, 0));
    if (writer == nullptr)
        return "cannot write " + file.getFullPathName();
    stream.release(); // the writer owns the stream now
    if (! writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples()))
        return "cannot write " + file.getFullPathName();
    return {};
}
} // namespace

juce::File demoPackFolder()
{
    return QuorvelAudioProcessor::dataFolder().getChildFile ("Demo Pack");
}

juce::String writeDemoPack (const juce::File& folder)
{
    if (! folder.createDirectory())
        return "cannot create the demo pack folder " + folder.getFullPathName();

    const juce::String tempo = juce::String ((int) demoPackBpm) + "bpm";
    const struct { const char* name; Signal audio; } loops[] = {
        { "Demo Kick Loop", kickLoop() },
        { "Demo Clap Loop", clapLoop() },
        { "Demo Hat Loop", hatLoop() },
        { "Demo Perc Loop A", percLoop (350.0, { 3, 6, 11, 14 }) },
        { "Demo Perc Loop B", percLoop (520.0, { 2, 7, 10, 15 }) },
        { "Demo Bass Loop", bassLoop() },
        { "Demo Synth Loop", synthLoop() },
    };
    for (const auto& loop : loops)
    {
        const auto problem = writeLoop (folder.getChildFile (juce::String (loop.name) + " " + tempo + ".wav"), loop.audio);
        if (problem.isNotEmpty())
            return problem;
    }
    return {};
}
} // namespace lumbrant::render
