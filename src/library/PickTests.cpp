// Whether a drawn library file is good enough to play on a lane: its length, its
// name and tempo, its transients and its content, cheapest tests first. Strict
// mode adds the name, tempo and most content tests; pickAndPrepare draws again,
// up to 8 times, until a file passes.
//
// Threads: the generation worker and the threads of runParallelFor, several
// lanes at once; never the audio thread. No lock is held on entry: the lane's
// category is read under `laneLock`, briefly, and decoding and analysis run
// without it. Signal tests look at most at the first 8 s of a pick.

#include "processor/PluginProcessor.h"

#include "analysis/MonoMix.h"
#include "library/Candidates.h"
#include "library/ContentClassifier.h"
#include "library/NameClassifier.h"
#include "library/SampleCategory.h"
#include "processor/LaneAccess.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{
constexpr int drawsPerPick = 8;
constexpr int strictDraws = 6;
constexpr double shortestLoopSeconds = 1.4;
constexpr double tempoTolerance = 0.18;     // relative to the host tempo
constexpr double signalSeconds = 8.0;       // transients and high-frequency share
constexpr double contentSeconds = 6.0;      // content features
constexpr double bassKeyConfidence = 0.7;
constexpr int signalChannels = 2;           // transients and high-frequency share hear the first two only

using Buffer = juce::AudioBuffer<float>;

bool isDrumLane (int category) noexcept
{
    return category < SampleCategory::bass || category == SampleCategory::topLoop;
}

QuorvelSampleClass::Features contentOf (const Buffer& buffer, double rate)
{
    const int count = std::min ((int) (contentSeconds * rate), buffer.getNumSamples());
    const auto mean = QuorvelAudio::monoMix (buffer, count);
    return QuorvelSampleClass::analyse (mean.data(), count, rate);
}

/** At least two sharp attacks in the first 8 s (10 ms energy frames, at least
    70 ms apart). */
bool hasTransients (const Buffer& buffer, double rate)
{
    const int n = std::min ((int) (signalSeconds * rate), buffer.getNumSamples());
    const int hop = std::max (16, (int) (0.01 * rate));
    const int k = n / hop;
    if (k < 8 || buffer.getNumChannels() <= 0)
        return false;

    const auto mono = QuorvelAudio::monoMix (buffer, k * hop, signalChannels);
    std::vector<double> energy ((size_t) k, 0.0);
    double largest = 0.0;
    for (int i = 0; i < k; ++i)
    {
        double sum = 0.0;
        for (int j = 0; j < hop; ++j)
        {
            const double x = mono[(size_t) (i * hop + j)];
            sum += x * x;
        }
        energy[(size_t) i] = sum / hop;
        largest = std::max (largest, energy[(size_t) i]);
    }
    if (! (largest > 0.0))
        return false;

    int hits = 0, last = -1000;
    for (int i = 2; i < k; ++i)
    {
        const double e = energy[(size_t) i];
        if (e > 0.04 * largest && e > 2.2 * std::max (energy[(size_t) i - 2], energy[(size_t) i - 1]) && i - last >= 7)
        {
            ++hits;
            last = i;
        }
    }
    return hits >= 2;
}
} // namespace

bool QuorvelAudioProcessor::nameLooksMelodic (const juce::String& text)
{
    // The first four match anywhere in a word; the others need a word start
    // (and, where they end in a space, a word end).
    static const char* const words[] = { "chord", "melod", "piano", "guitar", " arp ", " arps ", " lead ", " pluck",
                                         " keys ", " strings ", " brass ", " pop ", " vocal", " vox ", " synth ",
                                         " pad ", " pads ", " stab", " riff", " organ", " rhodes", " sax", " flute" };
    const auto padded = qvelPadded (text);
    for (const char* word : words)
        if (padded.contains (word))
            return true;
    return false;
}

double QuorvelAudioProcessor::highFrameShare (const juce::AudioBuffer<float>& buffer, double sampleRate)
{
    const double rate = std::max (sampleRate, 1.0);
    const int n = std::min ((int) (signalSeconds * rate), buffer.getNumSamples());
    const int hop = std::max (16, (int) (0.01 * rate));
    const int k = n / hop;
    if (k < 8 || buffer.getNumChannels() <= 0)
        return 0.0;

    const auto mono = QuorvelAudio::monoMix (buffer, k * hop, signalChannels);
    const double a = std::exp (-1570.796325 / rate);  // one-pole low-pass at 250 Hz
    const double b = std::exp (-15707.96325 / rate);  // one-pole low-pass at 2500 Hz
    double lo = 0.0, lp = 0.0;

    std::vector<double> low ((size_t) k), high ((size_t) k);
    double total = 0.0;
    for (int i = 0; i < k; ++i)
    {
        double sumLow = 0.0, sumHigh = 0.0;
        for (int j = 0; j < hop; ++j)
        {
            const double x = mono[(size_t) (i * hop + j)];
            lo = a * lo + (1.0 - a) * x;
            lp = b * lp + (1.0 - b) * x;
            const double h = x - lp;
            sumLow += lo * lo;
            sumHigh += h * h;
        }
        low[(size_t) i] = sumLow / hop;
        high[(size_t) i] = sumHigh / hop;
        total = std::max (total, low[(size_t) i] + high[(size_t) i]);
    }
    if (! std::isfinite (total))
        return 0.0;

    int active = 0, highFrames = 0;
    for (int i = 0; i < k; ++i)
    {
        const double l = low[(size_t) i], h = high[(size_t) i];
        if (l + h < 1.0e-4 * total)
            continue;
        ++active;
        if (h > 3.0e-4 * total && h > 0.25 * l)
            ++highFrames;
    }
    return active > 0 ? (double) highFrames / active : 0.0;
}

QuorvelAudioProcessor::PreparedPtr QuorvelAudioProcessor::prepareForGenerate (int lane, const juce::File& file, bool strict)
{
    if (! QuorvelLaneAccess::isLane (lane))
        return nullptr;

    auto prepared = prepareSample (lane, file);
    if (prepared == nullptr || prepared->buffer == nullptr)
        return nullptr;

    int c = lane, s = 0;
    {
        const juce::ScopedLock lock (laneLock);
        const auto& l = lanes[(size_t) lane];
        c = QuorvelLaneAccess::effectiveCategory (l, lane);
        s = l.subtype;
    }

    const Buffer& audio = *prepared->buffer;
    const double rate = std::max (prepared->sampleRate, 1.0);
    if (! prepared->isLoop || audio.getNumSamples() / rate < shortestLoopSeconds)
        return nullptr;

    if (strict)
    {
        const auto text = file.getFileNameWithoutExtension() + " " + file.getParentDirectory().getFileName();
        const auto padded = qvelPadded (text);
        for (const char* meter : { " 6 8 ", " 12 8 ", " 3 4 ", " 5 4 ", " 7 8 ", " 9 8 ", " 7 4 ", " 5 8 " })
            if (padded.contains (meter))
                return nullptr;

        if (prepared->fileBpm > 0.0)
        {
            const double host = clampedHostBpm();
            if (std::abs (prepared->fileBpm / host - 1.0) > tempoTolerance)
                return nullptr;
        }

        if (isDrumLane (c) && nameLooksMelodic (text))
            return nullptr;
    }

    if (isDrumLane (c) && ! hasTransients (audio, rate))
        return nullptr;

    const bool hatLike = c == SampleCategory::hiHat || s == SampleCategory::openHat || s == SampleCategory::shaker;
    if (strict && ((c >= SampleCategory::clap && c <= SampleCategory::perc2) || c == SampleCategory::topLoop
                   || (s >= SampleCategory::snare && s <= SampleCategory::shaker)))
    {
        const auto features = contentOf (audio, rate);
        if (features.valid)
        {
            if (hatLike && (features.lowShare300 > 0.3 || features.highShare2k < 0.35))
                return nullptr;
            if ((c == SampleCategory::clap || s == SampleCategory::snare) && features.lowShare200 > 0.55)
                return nullptr;
            if ((c == SampleCategory::perc || c == SampleCategory::perc2) && s == 0 && features.lowShare200 > 0.65)
                return nullptr;
        }
        if (hatLike && highFrameShare (audio, rate) < 0.25)
            return nullptr;
    }

    switch (c)
    {
        case SampleCategory::bass:
        {
            if (! prepared->keyValid || prepared->keyConfidence < bassKeyConfidence)
                return nullptr;
            if (highFrameShare (audio, rate) > 0.12)
                return nullptr;
            const auto features = contentOf (audio, rate);
            if (features.valid && (features.lowShare300 < 0.45 || features.highShare6k > 0.1))
                return nullptr;
            break;
        }
        case SampleCategory::kick:
            if (highFrameShare (audio, rate) > 0.08)
                return nullptr;
            break;
        case SampleCategory::topLoop:
            if (highFrameShare (audio, rate) < 0.02)
                return nullptr;
            break;
        default:
            break;
    }
    return prepared;
}

QuorvelAudioProcessor::PreparedPtr QuorvelAudioProcessor::pickAndPrepare (int lane, CandidateLists lists, juce::File& fileOut)
{
    for (int attempt = 0; attempt < drawsPerPick; ++attempt)
    {
        if (closing.load())
            return nullptr;

        const auto file = pickExistingFile (lists);
        fileOut = file;
        if (! file.existsAsFile())
            return nullptr; // nothing is left to draw

        if (auto prepared = prepareForGenerate (lane, file, attempt < strictDraws))
            return prepared;

        // A file rejected once is not drawn again by this pick.
        QuorvelCandidates::removeFile (lists, file);
    }
    return nullptr;
}
