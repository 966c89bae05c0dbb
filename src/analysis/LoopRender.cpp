// renderLoopForGenerate: a freshly prepared loop rendered for its lane (host
// tempo, key shift plus tune, swing), with its "LOOP lane" log line and, while
// the switch file "dump/ON.txt" exists in the data folder, a dump of the source,
// the render and a short info text for inspection.
//
// Threads: whatever thread prepares the loop (the generation worker and
// runParallelFor's threads, the message thread for a user's load, the host's
// thread for a restore); never the audio thread. `laneLock` is held only to
// read the lane's tune and key settings; the render runs without it. hostBpm,
// hostTempoKnown, swing and generateInProgress are read as atomics.

#include "analysis/Key.h"
#include "analysis/MonoMix.h"
#include "analysis/Onset.h"
#include "analysis/Tempo.h"
#include "analysis/TransposeLoop.h"
#include "export/BorrowedStream.h"
#include "library/FileReplace.h"
#include "library/SampleCategory.h"
#include "processor/LaneAccess.h"
#include "processor/PluginProcessor.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace
{
using Buffer = juce::AudioBuffer<float>;

constexpr int residualFrames = 16384; // shorter renders get no grid residual

/** value with `decimals` decimals; a value that rounds to zero has no sign. */
juce::String fixed (double value, int decimals)
{
    if (! std::isfinite (value))
        value = 0.0;
    char text[64];
    std::snprintf (text, sizeof (text), "%.*f", decimals, value);
    juce::String s (text);
    if (s.startsWithChar ('-') && s.containsOnly ("-0."))
        s = s.substring (1);
    return s;
}

/** The render's attack offset from the grid in ms, then how many strong onsets
    it has and how many of them miss the grid by more than 2 ms; "n/a" for
    short audio or no tempo. */
juce::String residualText (const Buffer& out, double bpm, double sampleRate)
{
    const int n = out.getNumSamples();
    if (n < residualFrames || ! (bpm > 0.0) || ! std::isfinite (bpm))
        return "n/a";

    const auto mono = QuorvelAudio::monoMix (out, n);
    const double offset = QuorvelTempo::attackGridOffset (mono.data(), n, sampleRate, bpm, 0.0, 0.2, 0.0);
    const auto onsets = QuorvelTempo::onsetStarts (mono.data(), n, sampleRate);

    const double largest = QuorvelTempo::strongestOnset (onsets);
    const double step = 60.0 / bpm / 4.0; // seconds per sixteenth
    int strong = 0, off = 0;
    for (const auto& [t, strength] : onsets)
    {
        if (strength < 0.25 * largest)
            continue;
        ++strong;
        if (std::abs (t - (double) std::llround (t / step) * step) > 0.002)
            ++off;
    }
    return fixed (1000.0 * offset, 2) + "  strongHits=" + juce::String (strong) + " off>2ms=" + juce::String (off);
}

/** Writes a 24-bit WAV of the whole buffer, replacing the file by the rule of
    every writer (library/FileReplace.h); skipped quietly when it fails. */
void dumpWav (const juce::File& file, const Buffer& buffer, double sampleRate)
{
    QuorvelFiles::replaceWithStream (file, [&] (juce::OutputStream& stream)
    {
        juce::WavAudioFormat wav;
        auto proxy = std::make_unique<QuorvelBorrowedStream> (stream);
        std::unique_ptr<juce::AudioFormatWriter> writer (
            wav.createWriterFor (proxy.get(), sampleRate, (unsigned int) buffer.getNumChannels(), 24, {}, 0));
        if (writer == nullptr)
            return false;
        proxy.release(); // the writer owns it now
        return writer->writeFromAudioSampleBuffer (buffer, 0, buffer.getNumSamples());
    });
}
} // namespace

QuorvelAudioProcessor::BufferPtr QuorvelAudioProcessor::renderLoopForGenerate (int lane, const PreparedSample& prepared,
                                                                                double& semisOut, double& bpmOut,
                                                                                bool forGenerate, float swingToUse,
                                                                                float* swingOut)
{
    semisOut = 0.0;
    bpmOut = 0.0;
    if (! QuorvelLaneAccess::isLane (lane) || ! prepared.isLoop || prepared.buffer == nullptr)
        return nullptr;

    int effectiveCategory = lane, tune = 0, targetRoot = -1;
    bool melodic = false, targetMinor = false, tuneLocked = true;
    {
        const juce::ScopedLock lock (laneLock);
        const auto& l = lanes[(size_t) lane];
        effectiveCategory = QuorvelLaneAccess::effectiveCategory (l, lane);
        melodic = isMelodicUnderLock (lane);
        tune = l.semitones;
        targetRoot = l.targetRoot;
        targetMinor = l.targetMinor;
        tuneLocked = l.locked;
    }
    if (! tuneLocked && (forGenerate || generateInProgress.load()))
    {
        tune = 0;
        targetRoot = -1;
    }

    double keyShift = 0.0;
    if (melodic && targetRoot >= 0 && targetRoot <= 11 && prepared.keyValid)
        keyShift = QuorvelKey::keyShift (prepared.keyRoot, prepared.keyMinor, prepared.keyCentsValid, prepared.keyCents,
                                         targetRoot, targetMinor);
    const double semis = std::clamp ((double) tune + keyShift, -18.0, 18.0);

    // The loop follows the host's tempo only within a factor of two of its own.
    const double host = hostBpm.load();
    const bool tempoKnown = hostTempoKnown.load();
    const double fileBpm = prepared.fileBpm;
    const double target = QuorvelTempo::loopRenderBpm (fileBpm, host, tempoKnown);

    QuorvelLoopRender::resetLoopRenderDiagnostics();
    double alignMs = 0.0;
    const bool percussive = SampleCategory::isPercussive (effectiveCategory);

    // A prefetch renders for the swing of the generate it prepares; every other
    // render (a user's load, a restore) uses the swing in force.
    const float usedSwing = swingToUse >= 0.0f ? swingToUse : swing.load();
    if (swingOut != nullptr)
        *swingOut = usedSwing;

    const auto render = QuorvelLoopRender::transposeLoop (*prepared.buffer, semis, fileBpm, target, prepared.sampleRate,
                                                          &alignMs, usedSwing, percussive);
    if (render != nullptr)
    {
        semisOut = semis;
        bpmOut = target;
    }

    juce::String residual = "n/a";
    try
    {
        const Buffer& out = render != nullptr ? *render : *prepared.buffer;
        const double bpm = render != nullptr && target > 0.0 ? target : fileBpm;
        residual = residualText (out, bpm, prepared.sampleRate);
    }
    catch (...)
    {
        // Out of memory while measuring: the line says "n/a".
    }

    try
    {
        const auto dumpFolder = libraryIndexFile().getSiblingFile ("dump");
        if (dumpFolder.getChildFile ("ON.txt").existsAsFile())
        {
            const juce::String prefix = "lane" + juce::String (lane) + "_";
            dumpWav (dumpFolder.getChildFile (prefix + "source.wav"), *prepared.buffer, prepared.sampleRate);
            if (render != nullptr)
                dumpWav (dumpFolder.getChildFile (prefix + "render.wav"), *render, prepared.sampleRate);
            const juce::String info = prepared.name + "\n"
                                    + "bars=" + juce::String (prepared.bars) + "\n"
                                    + "fileBpm=" + fixed (fileBpm, 3) + "\n"
                                    + "hostBpm=" + fixed (host, 3) + "\n"
                                    + "rate=" + fixed (prepared.sampleRate, 1) + "\n";
            const auto text = info.replace ("\n", "\r\n");
            QuorvelFiles::replaceWithBytes (dumpFolder.getChildFile (prefix + "info.txt"), text.toRawUTF8(),
                                            text.getNumBytesAsUTF8());
        }
    }
    catch (...)
    {
        // The dump is for inspection only: any failure ends it quietly.
    }

    juce::String line = "LOOP lane " + juce::String (lane)
                      + "  " + prepared.name
                      + "  bars=" + juce::String (prepared.bars)
                      + "  fileBpm=" + fixed (fileBpm, 2)
                      + "  host=" + fixed (host, 2);
    if (! tempoKnown)
        line << " (unknown)";
    line << "  render=" << (render != nullptr ? fixed (target, 2) : juce::String ("none"))
         << "  semis=" << fixed (semis, 1)
         << "  alignMs=" << fixed (alignMs, 1)
         << "  residualMs=" << residual;
    if (gGridFirstErr >= 0.0)
    {
        line << "  closedLoop first=" << fixed (gGridFirstErr, 2) << "ms best=" << fixed (gGridBestErr, 2) << "ms";
        if (gGridBias != 0.0)
            line << " biasFix=" << fixed (gGridBias, 2) << "ms";
    }
    if (gDispState != 0)
        line << "  drift=" << fixed (gDispMedian, 1) << "/" << fixed (gDispWorst, 1) << "ms";
    appendLog (line);

    return render;
}
