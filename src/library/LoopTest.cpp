/*
 * Decides whether a sample file is a loop, testing names before it opens anything. isLoopFile()
 * turns away one-shot names, takes the length from a reader, and reads audio only when that length
 * is plausible or the name hints at a loop. Both findings then go with the window levels to
 * windowsSayLoop(), which gives the verdict.
 */
#include "library/LoopTest.h"

#include "analysis/RegularFile.h"
#include "analysis/Tempo.h"
#include "library/NameClassifier.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace QuorvelLoopTest
{
bool nameHintsLoop (const juce::String& lowerText)
{
    return lowerText.contains ("loop") || lowerText.contains ("groove") || lowerText.contains ("_lp")
        || lowerText.contains ("-lp");
}

bool lengthIsPlausible (double durationSeconds, const juce::String& lowerText)
{
    // The negated comparison also turns away NaN.
    if (! (durationSeconds > 0.0) || ! std::isfinite (durationSeconds))
        return false;

    for (int beats : { 4, 8, 12, 16, 24, 32, 48, 64 })
    {
        // Four seconds is 120 bpm at 8 beats and passes; 2.8 s gives 85.7 at 4 beats and 171.4 at
        // 8, so only a tempo in the name can still accept it.
        const double bpm = 60.0 * beats / durationSeconds;
        if (bpm >= 90.0 && bpm <= 160.0)
            return true;
    }

    const auto fit = QuorvelTempo::fitLoop (durationSeconds, 124.0, QuorvelTempo::bpmHints (lowerText.toStdString()));
    return fit.named && fit.targetSeconds <= 0.0 && std::abs (fit.deviation) <= 0.012;
}

bool windowsSayLoop (const std::array<float, windowCount>& rms, bool hint, bool plausible)
{
    float largest = 0.0f, sum = 0.0f;
    for (float r : rms)
    {
        largest = std::max (largest, r);
        sum += r;
    }
    const float mean = sum / (float) windowCount;

    if (! (largest >= 0.0005f))
        return false; // near silence

    int onsetPeaks = 0;
    for (int i = 1; i < windowCount - 1; ++i)
    {
        const float r = rms[(size_t) i];
        // With a largest level of 0.5, a peak must exceed 0.11 and 1.4 times the window before it.
        // Allowing equality with the next window counts a flat top once, since its second window
        // shows no rise.
        if (r > 0.22f * largest && r > 1.4f * rms[(size_t) i - 1] && r >= rms[(size_t) i + 1])
            ++onsetPeaks;
    }

    int busy = 0;
    for (float r : rms)
        if (r > 0.12f * largest)
            ++busy;

    if (hint)
        return onsetPeaks >= 2 || (plausible && busy >= 20);

    // Without a hint, onsets alone are not enough: 20 of the 64 windows must be busy, which keeps
    // out a few hits with a long quiet tail.
    return busy >= 20 && (onsetPeaks >= 2 || mean > 0.22f * largest);
}

bool isLoopFile (juce::AudioFormatManager& manager, const juce::File& file)
{
    try
    {
        const auto text = (file.getFileNameWithoutExtension() + " " + file.getParentDirectory().getFileName())
                              .toLowerCase();

        if (pathSaysOneShot (file))
            return false;

        const bool hint = nameHintsLoop (text);

        // Only a regular file is opened: a named pipe would block the open.
        if (! QuorvelFiles::isRegularFile (file))
            return false;
        std::unique_ptr<juce::AudioFormatReader> reader (manager.createReaderFor (file));
        if (reader == nullptr || ! (reader->sampleRate > 0.0) || reader->lengthInSamples <= 0)
            return false;

        const double rate = reader->sampleRate;
        const auto length = reader->lengthInSamples;
        const double duration = (double) length / rate;
        if (duration < (hint ? 1.4 : 1.0) || duration > 45.0)
            return false;

        const bool plausible = lengthIsPlausible (duration, text);
        if (! plausible && ! hint)
            return false;

        // 20 ms windows, kept within 32..2048 samples whatever the rate.
        const int window = juce::jlimit (32, 2048, (int) (0.02 * rate));
        juce::AudioBuffer<float> buffer (1, window);
        std::array<float, windowCount> rms {};

        for (int i = 0; i < windowCount; ++i)
        {
            // The last window ends exactly at the end of the file: 2 s at 44.1 kHz is 88200
            // samples with a window of 882, so i = 63 starts at 87318.
            const juce::int64 start = std::max<juce::int64> (0, (juce::int64) i * (length - window) / (windowCount - 1));
            buffer.clear();
            if (! reader->read (&buffer, 0, window, start, true, false))
                return false;

            double sumOfSquares = 0.0;
            const float* x = buffer.getReadPointer (0);
            for (int n = 0; n < window; ++n)
                sumOfSquares += (double) x[n] * x[n];
            rms[(size_t) i] = (float) std::sqrt (sumOfSquares / window);

            if (! std::isfinite (rms[(size_t) i]))
                return false;
        }

        return windowsSayLoop (rms, hint, plausible);
    }
    catch (...)
    {
        return false;
    }
}
} // namespace QuorvelLoopTest
