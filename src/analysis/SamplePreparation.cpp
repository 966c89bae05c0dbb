// prepareSample: one sample file to an immutable, lane-ready PreparedSample.
// Decode, loop or one-shot, tempo fit and refinement, cut to whole bars or to the
// attack, rotation onto the sixteenth grid, normalisation, overview and key.
//
// Threads: the message thread, the host's state thread, the generation worker and
// the parallel preparation threads; never the audio thread. `laneLock` is taken
// twice, briefly (the lane's category, the library's loop flag), and
// `preparedCacheMutex` twice (lookup, insert); decoding and analysis run with no
// lock held.

#include "processor/LaneAccess.h"
#include "processor/PluginProcessor.h"

#include "analysis/Key.h"
#include "analysis/LoopRotation.h"
#include "analysis/MonoMix.h"
#include "analysis/Onset.h"
#include "analysis/RegularFile.h"
#include "analysis/SampleReaders.h"
#include "analysis/Tempo.h"
#include "analysis/WaveformOverview.h"
#include "library/LoopTest.h"
#include "library/NameClassifier.h"
#include "library/SampleCategory.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <string>
#include <vector>

namespace
{
using Buffer = juce::AudioBuffer<float>;

constexpr double shortReadLeastSeconds = 0.05; // a failed compressed read keeps at least this much
constexpr double loopCutFadeSeconds = 0.004;   // fade at the end of a loop cut to whole bars
constexpr double oneShotFadeSeconds = 0.006;   // fade at the end of a capped drum one-shot

/** Linear fade over the last `length` samples before `end`: gains 1, 1 - 1/W, ..., 1/W. */
void fadeOutBefore (Buffer& buffer, int end, int length)
{
    if (length <= 0)
        return;
    for (int c = 0; c < buffer.getNumChannels(); ++c)
    {
        float* samples = buffer.getWritePointer (c);
        for (int j = 0; j < length; ++j)
            samples[end - length + j] *= 1.0f - (float) j / (float) length;
    }
}

/** A new buffer holding `length` frames of the source from `start` (silence past its end). */
Buffer copyFrames (const Buffer& source, int start, int length, int sourceFrames)
{
    Buffer out (source.getNumChannels(), length);
    out.clear();
    const int copied = juce::jlimit (0, length, sourceFrames - start);
    for (int c = 0; c < source.getNumChannels(); ++c)
        if (copied > 0)
            out.copyFrom (c, 0, source, c, start, copied);
    return out;
}

/** Largest index of a non-zero sample over the channels, plus one. */
int decodedLength (const Buffer& buffer)
{
    int length = 0;
    for (int c = 0; c < buffer.getNumChannels(); ++c)
    {
        const float* samples = buffer.getReadPointer (c);
        for (int i = buffer.getNumSamples(); --i >= length;)
            if (samples[i] != 0.0f)
            {
                length = i + 1;
                break;
            }
    }
    return length;
}

/** Peaks to -0.3 dBFS, with at most +40 dB of gain. */
void normalise (Buffer& buffer, int frames)
{
    const float peak = buffer.getMagnitude (0, frames);
    if (! (peak > 1.0e-5f))
        return;
    const double gainDb = std::min (40.0, -0.3 - std::max (20.0 * std::log10 ((double) peak), -100.0));
    const double gain = gainDb > -100.0 ? std::pow (10.0, gainDb / 20.0) : 0.0;
    buffer.applyGain (0, frames, (float) gain);
}
} // namespace

void QuorvelAudioProcessor::buildWaveformCache (const juce::AudioBuffer<float>& buffer, Overview& mins, Overview& maxs)
{
    QuorvelWaveform::buildWaveformCache (buffer, mins, maxs);
}

std::optional<bool> QuorvelAudioProcessor::libraryLoopFlagUnderLock (const juce::File& file) const
{
    // The index worker has already judged the file (with its content at hand).
    for (const auto& entry : libraryFiles)
        if (entry.file == file)
            return entry.isLoop;
    return std::nullopt;
}

QuorvelAudioProcessor::PreparedPtr QuorvelAudioProcessor::prepareSample (int lane, const juce::File& file, double fitBpm)
{
    if (! QuorvelLaneAccess::isLane (lane) || closing.load())
        return nullptr;

    const auto path = file.getFullPathName();
    try
    {
        int category = lane, subtype = 0;
        juce::String key;
        {
            const juce::ScopedLock lock (laneLock);
            const auto& l = lanes[(size_t) lane];
            category = QuorvelLaneAccess::effectiveCategory (l, lane);
            subtype = l.subtype;
            key = preparedCacheKeyUnderLock (lane, file, fitBpm);
        }

        if (auto cached = findPrepared (key))
            return cached;
        if (QuorvelAbort::requested())
            return nullptr;

        //==========================================================================
        // Decode, from a regular file only: the path may come from a pack, a
        // state, a groove file or a dialog, and a named pipe would block here.
        // (A missing file gets the reader's failure line below.)
        if (file.exists() && ! QuorvelFiles::isRegularFile (file))
        {
            appendLog ("LOAD FAIL (not a regular file): " + path);
            return nullptr;
        }
        auto reader = QuorvelSampleReaders::createSampleReader (formatManager, file);
        if (reader == nullptr)
        {
            appendLog ("LOAD FAIL (no reader for this file): " + path);
            return nullptr;
        }

        const juce::int64 length = reader->lengthInSamples;
        if (length < 1 || length > maxSampleFrames)
        {
            appendLog ("LOAD FAIL (length " + juce::String (length) + " frames, format " + reader->getFormatName()
                       + "): " + path);
            return nullptr;
        }

        int frames = (int) length;
        const double rate = reader->sampleRate;
        const double safeRate = std::max (rate, 1.0);
        const int channels = reader->numChannels > 1 ? 2 : 1;

        Buffer audio (channels, frames);
        if (closing.load())
            return nullptr;

        if (! QuorvelSampleReaders::readAllFrames (*reader, audio))
        {
            // Compressed decoders may fail near a damaged end after decoding most
            // of the file: keep what they gave when it is long enough.
            const int decoded = decodedLength (audio);
            if (file.hasFileExtension ("mp3;ogg;flac;wma;m4a")
                && decoded >= std::max (1, (int) (safeRate * shortReadLeastSeconds)))
            {
                appendLog ("LOAD short read accepted (" + juce::String (decoded) + " of " + juce::String (frames)
                           + " frames): " + file.getFileName());
                audio.setSize (channels, decoded, true);
                frames = decoded; // every later step reads the shortened buffer
            }
            else
            {
                appendLog ("LOAD FAIL (decode error, format " + reader->getFormatName() + "): " + path);
                return nullptr;
            }
        }
        reader.reset();

        //==========================================================================
        // Loop or one-shot, and the tempo.
        const juce::String lowerName = (file.getFileNameWithoutExtension() + " " + file.getParentDirectory().getFileName())
                                           .toLowerCase();
        const std::string nameText = lowerName.toStdString();
        const bool namedOneShot = pathSaysOneShot (file);
        bool loopWord = ! namedOneShot && QuorvelLoopTest::nameHintsLoop (lowerName);

        const auto hints = QuorvelTempo::bpmHints (nameText);
        const double duration = frames / safeRate; // seconds
        // The fit tempo decides between bar counts that the length alone cannot
        // (3 s is one bar at 80 BPM or two at 160): the host's, or the one a
        // restored lane was fitted against, so that it comes back as it was saved.
        const double host = fitTempo (fitBpm);
        const auto fit = QuorvelTempo::fitLoop (duration, host, hints);

        {
            const juce::ScopedLock lock (laneLock);
            if (const auto libraryLoop = libraryLoopFlagUnderLock (file))
                loopWord = *libraryLoop;
        }

        const bool nameFit = fit.named && fit.targetSeconds <= 0.0 && std::abs (fit.deviation) <= 0.012
                          && duration >= 1.2;
        const bool isLoop = duration >= 1.0 && ! namedOneShot && (loopWord || nameFit);

        double fileBpm = fit.bpm;
        double target = fit.targetSeconds; // seconds; 0 keeps the length

        if (isLoop && fit.bars >= 2 && duration >= 1.5 && fit.targetSeconds <= 0.0)
        {
            const auto mono = QuorvelAudio::monoMix (audio, frames);
            const double refined = QuorvelTempo::refineBpmFromOnsets (mono.data(), frames, rate, fit.bpm);
            if (refined > 0.0)
            {
                appendLog ("TEMPO refine " + file.getFileName() + "  bars=" + juce::String (fit.bars)
                           + "  duration-bpm=" + juce::String (fit.bpm, 2) + "  audio-bpm=" + juce::String (refined, 2));
                target = fit.bars * 240.0 / refined;
            }
        }

        //==========================================================================
        // Cut: loops to whole bars, one-shots to their attack.
        if (isLoop && target > 0.0)
        {
            // Never longer than a file may be, whatever rate a header claims.
            const int newLength = (int) juce::jlimit ((juce::int64) 64, maxSampleFrames,
                                                      (juce::int64) std::llround (target * rate));
            auto cut = copyFrames (audio, 0, newLength, frames);
            if (newLength <= frames)
                fadeOutBefore (cut, newLength, (int) std::min (loopCutFadeSeconds * rate, (double) newLength));
            audio = std::move (cut);
            frames = newLength;
            fileBpm = fit.bars * 240.0 / (newLength / safeRate);
        }
        else if (! isLoop && category < 3)
        {
            // Kick, clap and hi-hat: from the attack, capped in seconds.
            const int start = QuorvelOnset::attackStart (audio.getArrayOfReadPointers(), channels, frames, rate, 2.0);
            const double cap = subtype == 11 ? 0.55 : (category == 0 ? 0.48 : category == 1 ? 0.34 : 0.22);
            // Limited in floating point first: a header may claim any rate.
            const int cutLength = std::max (1, (int) std::min (cap * rate, (double) (frames - start)));
            const int fade = std::max (1, (int) std::min (oneShotFadeSeconds * rate, (double) cutLength));
            auto cut = copyFrames (audio, start, cutLength, frames);
            fadeOutBefore (cut, cutLength, fade);
            audio = std::move (cut);
            frames = cutLength;
        }
        else if (! isLoop)
        {
            const int start = QuorvelOnset::attackStart (audio.getArrayOfReadPointers(), channels, frames, rate, 0.25);
            if (start >= 5 && frames - start >= 65)
            {
                audio = copyFrames (audio, start, frames - start, frames);
                frames -= start;
            }
        }

        if (isLoop)
            QuorvelLoopRotation::rotateOntoGrid (audio, frames, INT_MAX, rate, fileBpm, 0.0);

        normalise (audio, frames);

        //==========================================================================
        auto prepared = std::make_shared<PreparedSample>();
        auto finalBuffer = std::make_shared<const Buffer> (std::move (audio));
        QuorvelWaveform::buildWaveformCache (*finalBuffer, prepared->waveMin, prepared->waveMax);
        prepared->sampleRate = rate;
        prepared->isLoop = isLoop;
        prepared->bars = fit.bars;
        prepared->fileBpm = isLoop ? fileBpm : 0.0;
        prepared->fitBpm = isLoop && ! fit.named ? host : 0.0;
        prepared->name = file.getFileName();
        prepared->path = path;

        if (SampleCategory::isMelodic (category))
        {
            const float* pair[2] = { finalBuffer->getReadPointer (0),
                                     finalBuffer->getReadPointer (finalBuffer->getNumChannels() > 1 ? 1 : 0) };
            const auto detected = QuorvelKey::analyse (pair, finalBuffer->getNumChannels(),
                                                       finalBuffer->getNumSamples(), rate, ! isLoop);
            prepared->keyValid = detected.valid;
            prepared->keyCentsValid = detected.centsValid;
            prepared->keyMinor = detected.minor;
            prepared->keyRoot = detected.root;
            prepared->keyCents = detected.cents;
            prepared->keyConfidence = detected.confidence;
        }
        prepared->buffer = std::move (finalBuffer);

        // A job asked to stop may have had its analysis cut short: such a result
        // is neither returned nor cached.
        if (closing.load() || QuorvelAbort::requested())
            return nullptr;

        PreparedPtr result = std::move (prepared);
        storePrepared (key, result);
        return result;
    }
    catch (const std::exception& e)
    {
        appendLog ("LOAD FAIL (" + juce::String (e.what()) + "): " + path);
    }
    catch (...)
    {
        appendLog ("LOAD FAIL (unexpected error): " + path);
    }
    return nullptr;
}
