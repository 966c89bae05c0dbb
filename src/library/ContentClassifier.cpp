/*
 * Settles a sample's category by testing what its names suggest against what its audio measures.
 * categoriseFileWith drives the work: it takes a name category, decodes the start of the file, has
 * analyse reduce it to a Features record, passes both to decide, and lets refineSampleCategory
 * turn the result into a sub-code. decide itself only branches on readability, validity and the
 * loop flag; the thresholds sit in decideLoop, decideOneShot and the three shape tests.
 */
#include "library/ContentClassifier.h"

#include "analysis/AnalysisMath.h"
#include "analysis/Key.h"
#include "analysis/MonoMix.h"
#include "analysis/RegularFile.h"
#include "library/NameClassifier.h"
#include "library/SampleCategory.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace QuorvelSampleClass
{
namespace
{
constexpr double twoPi = 6.283185307179586476925286766559;

// Two cascaded one-pole low-passes at one corner frequency, in double precision.
struct TwoPoleLowPass
{
    // The exponential turns the corner into a step between 0 and 1 that follows the rate: at 44100
    // Hz, 200 Hz gives 1 - exp (-0.0285), about 0.028, and 6000 Hz about 0.575.
    explicit TwoPoleLowPass (double cornerHz, double sampleRate)
        : gain (1.0 - std::exp (-twoPi * cornerHz / sampleRate)) {}

    double process (double x) noexcept
    {
        y1 += (x - y1) * gain;
        // Takes y1 as just updated, so the cascade adds no extra sample of delay. analyse
        // subtracts the result from the same x, and a delay would leak low frequencies into the
        // high shares.
        y2 += (y1 - y2) * gain;
        return y2;
    }

    double gain;
    double y1 = 0.0, y2 = 0.0;
};

// A file header may claim any rate; no real file needs more than 6 s at 768 kHz
// analysed, and the buffer must stay a sane size for a corrupt one.
constexpr juce::int64 maxAnalysedFrames = 6 * 768000;

// A veto on the length rule in refineSampleCategory: a true answer keeps a hi-hat of, say, 0.5 s
// from becoming an open hat.
bool saysClosedHat (const QuorvelName::Words& w)
{
    return w.any ({ "closed", "closedhat", "chat" }) || w.exact ({ "chh", "ch", "closed" });
}

// Tests a loop's name against its spectrum; a name the sound contradicts mostly falls back to
// topLoop. A loop named kick with a lowShare200 of 0.1 misses the 0.2 floor and becomes topLoop.
int decideLoop (int name, const Features& f, bool keyFound)
{
    using namespace SampleCategory;

    const double low200 = f.lowShare200, low300 = f.lowShare300, high2k = f.highShare2k, high6k = f.highShare6k;

    switch (name)
    {
        case kick:  return (low200 >= 0.2 && high6k <= 0.3 && high2k <= 0.55) ? kick : topLoop;
        case clap:  return (high2k >= 0.18 && low200 <= 0.3) ? clap : topLoop;
        case hiHat: return (high6k >= 0.18 && low200 <= 0.15) ? hiHat : topLoop;
        case perc:  return (low300 >= 0.65 && high6k <= 0.06) ? bass : perc;
        case bass:  return low300 >= 0.3 ? bass : topLoop;
        case vocal: return (low200 >= 0.6 || (low200 <= 0.08 && high6k >= 0.55)) ? topLoop : vocal;

        // Bass and bright loops are taken out first, so keyFound decides only what is left: a
        // keyed loop with a lowShare200 of 0.3 becomes synth, one at 0.35 topLoop.
        case unidentified:
            if (low300 >= 0.6 && high6k <= 0.06)
                return bass;
            if (high6k >= 0.45 && low200 <= 0.08)
                return hiHat;
            if (low200 < 0.35 && keyFound)
                return synth;
            return topLoop;

        // Names whose audio was not decoded land here with zeroed shares, so a threshold for them
        // would test zeros rather than sound.
        default:
            return name;
    }
}

// durationSeconds is the whole file's length from its header, while decay and audible come from
// the analysed start, so the 8 s rule works although far less was measured. That rule compares
// category numbers and needs the range from kick to perc to hold drums only.
int decideOneShot (int name, const Features& f, double durationSeconds)
{
    using namespace SampleCategory;

    const double low200 = f.lowShare200, low300 = f.lowShare300, high2k = f.highShare2k, high6k = f.highShare6k;
    const double decay = f.decaySeconds, audible = f.audibleSeconds;

    // A drum hit longer than 8 s is a loop or a whole track, whatever it says.
    if (name >= kick && name <= perc && durationSeconds > 8.0)
        return topLoop;

    switch (name)
    {
        // The tests overlap and the first match wins. With lowShare200 0.5, lowShare300 0.7,
        // highShare2k 0.1, highShare6k 0.02, 1.5 s audible and a decay of 0.8 s, both the kick and
        // the first bass test pass, and the result is kick. With a decay of 1.4 s looksKick fails
        // and the same sound becomes bass.
        case unidentified:
            if (looksKick (f))
                return kick;
            // At a highShare2k of 0.8 this needs a highShare6k of at least 0.44, while
            // looksSnareClap accepts values below 0.481. In between, a sound that passes both is a
            // hi-hat because this test runs first.
            if (low200 <= 0.05 && high6k >= 0.3 && decay <= 1.2 && high6k >= 0.55 * high2k)
                return hiHat;
            if (looksSnareClap (f))
                return clap;
            if (low300 >= 0.7 && high6k <= 0.08 && audible >= 0.7 && decay >= 0.5)
                return bass;
            if (looksPerc (f) && audible >= 0.03)
                return perc;
            if (low300 >= 0.45 && high6k <= 0.08 && audible >= 0.25)
                return bass;
            if (durationSeconds >= 2.0 || audible >= 1.2)
                return fx;
            return perc;

        case kick:
            return (high6k >= 0.5 && low200 <= 0.05) ? hiHat : kick;

        case clap:
        case hiHat:
        case perc:
            // Overruling a drum name takes more than looksKick alone: the low share must reach 0.6
            // instead of 0.4, and the top stay within 0.03 instead of 0.1.
            return (looksKick (f) && low200 >= 0.6 && high6k <= 0.03) ? kick : name;

        default:
            return name;
    }
}
} // namespace

Features analyse (const float* samples, int count, double sampleRate)
{
    // The rate test is negated so that NaN, which fails the comparison, is refused too.
    if (samples == nullptr || count < 64 || ! (sampleRate >= 8000.0) || ! std::isfinite (sampleRate))
        return {};

    const int frameLength = std::max (16, QuorvelAnalysisMath::truncToInt (0.005 * sampleRate));
    const int length = std::min (count, QuorvelAnalysisMath::truncToInt (6.0 * sampleRate));

    TwoPoleLowPass low200 (200.0, sampleRate), low300 (300.0, sampleRate);
    TwoPoleLowPass high2k (2000.0, sampleRate), high6k (6000.0, sampleRate);

    double energy = 0.0, energyLow200 = 0.0, energyLow300 = 0.0, energyHigh2k = 0.0, energyHigh6k = 0.0;
    std::vector<double> frameRms;
    frameRms.reserve ((size_t) (length / frameLength) + 1);

    double frameSum = 0.0;
    int frameFill = 0;

    for (int i = 0; i < length; ++i)
    {
        const double x = samples[i];
        const double square = x * x;
        energy += square;
        frameSum += square;

        // Only full frames get an RMS value, about 220 samples each at 44100 Hz. A shorter rest at
        // the end still counts in the energies.
        if (++frameFill == frameLength)
        {
            frameRms.push_back (std::sqrt (frameSum / frameLength));
            frameSum = 0.0;
            frameFill = 0;
        }

        const double l200 = low200.process (x);
        const double l300 = low300.process (x);
        const double rest2k = x - high2k.process (x);
        const double rest6k = x - high6k.process (x);
        energyLow200 += l200 * l200;
        energyLow300 += l300 * l300;
        energyHigh2k += rest2k * rest2k;
        energyHigh6k += rest6k * rest6k;
    }

    // Non-finite input leaves a non-finite energy: treat it like silence.
    if (! std::isfinite (energy) || energy < 1e-9 || frameRms.size() < 4)
        return {};

    Features f;
    f.valid = true;
    f.lowShare200 = std::min (energyLow200 / energy, 1.0);
    f.lowShare300 = std::min (energyLow300 / energy, 1.0);
    // The residue can hold more energy than the signal, because the low-pass shifts phase before
    // it is subtracted; the cap keeps the share within 1.
    f.highShare2k = std::min (energyHigh2k / energy, 1.0);
    f.highShare6k = std::min (energyHigh6k / energy, 1.0);

    const auto frameCount = (int) frameRms.size();
    const double secondsPerFrame = frameLength / sampleRate;

    const int peak = (int) (std::max_element (frameRms.begin(), frameRms.end()) - frameRms.begin());
    const double peakRms = frameRms[(size_t) peak];
    f.peakSeconds = peak * secondsPerFrame;

    // Stays at frameCount when the level never falls far enough, so the decay then runs to the end
    // of what was measured. With the peak in frame 2 and frame 40 the first below, 38 frames of
    // about 5 ms give 0.19 s.
    int decayEnd = frameCount;
    for (int i = peak; i < frameCount; ++i)
    {
        if (frameRms[(size_t) i] < 0.0316 * peakRms)
        {
            decayEnd = i;
            break;
        }
    }
    f.decaySeconds = (decayEnd - peak) * secondsPerFrame;

    int lastAudible = 0;
    for (int i = frameCount - 1; i >= 0; --i)
    {
        if (frameRms[(size_t) i] > 0.00316 * peakRms)
        {
            lastAudible = i;
            break;
        }
    }
    f.audibleSeconds = (lastAudible + 1) * secondsPerFrame;

    return f;
}

bool looksKick (const Features& f)
{
    return f.valid && f.lowShare200 >= 0.4 && f.highShare2k <= 0.25 && f.highShare6k <= 0.1
           && f.decaySeconds <= 1.2 && f.audibleSeconds >= 0.03;
}

bool looksSnareClap (const Features& f)
{
    return f.valid && f.lowShare200 <= 0.3 && f.highShare2k >= 0.3
           && f.highShare6k < 0.6 * f.highShare2k + 0.001
           && f.decaySeconds >= 0.03 && f.decaySeconds <= 1.0;
}

bool looksPerc (const Features& f)
{
    return f.valid && f.decaySeconds <= 1.0 && f.audibleSeconds <= 2.0 && f.lowShare200 <= 0.65 && ! looksKick (f);
}

int decide (int nameCategory, bool loop, bool readOk, const Features& f, double durationSeconds, bool keyFound)
{
    // Unreadable and silent differ: a file named kick that cannot be decoded ends as unidentified,
    // while one that decodes to silence keeps kick.
    if (! readOk)
        return SampleCategory::unidentified;

    if (! f.valid)
        return nameCategory >= 0 ? nameCategory : SampleCategory::unidentified;

    return loop ? decideLoop (nameCategory, f, keyFound) : decideOneShot (nameCategory, f, durationSeconds);
}

int categoriseFileWith (juce::AudioFormatManager& manager, const juce::File& file, bool loop)
{
    using namespace SampleCategory;

    const int name = QuorvelName::classifySample (file);

    Features features;
    bool readOk = false;
    double duration = 0.0;
    bool keyFound = false;

    try
    {
        // Only a regular file is opened: a named pipe would block the open.
        std::unique_ptr<juce::AudioFormatReader> reader (QuorvelFiles::isRegularFile (file)
                                                             ? manager.createReaderFor (file)
                                                             : nullptr);

        if (reader != nullptr && reader->sampleRate > 0.0 && reader->lengthInSamples >= 1)
        {
            const double rate = reader->sampleRate;
            duration = (double) reader->lengthInSamples / rate;

            // At 44100 Hz a one-shot asks for about 70560 frames and a loop for 264600. The
            // smallest of the three limits wins, and the fixed cap keeps the cast to int from
            // overflowing.
            const auto wanted = (juce::int64) QuorvelAnalysisMath::truncToInt ((loop ? 6.0 : 1.6) * rate);
            const int frames = (int) std::min ({ reader->lengthInSamples, wanted, maxAnalysedFrames });

            if (name == synth || name == fx || name == topLoop)
            {
                // The name is trusted for these: only the header is read.
                features.valid = true;
                readOk = true;
            }
            else
            {
                juce::AudioBuffer<float> buffer (2, frames);
                buffer.clear();

                if (reader->read (&buffer, 0, frames, 0, true, true))
                {
                    // A mono file is read from its one channel, not averaged with the
                    // copy the reader puts in the second.
                    const auto mono = QuorvelAudio::monoMix (buffer, frames, reader->numChannels == 1 ? 1 : 2);

                    features = analyse (mono.data(), frames, rate);
                    readOk = true;

                    // An unnamed loop that carries a key is most likely melodic.
                    if (name == unidentified && loop && features.valid)
                    {
                        const float* channels[] = { mono.data() };
                        keyFound = QuorvelKey::analyse (channels, 1, frames, rate, false).valid;
                    }
                }
            }
        }
    }
    catch (...)
    {
        // Out of memory on a corrupt header, or a decoder failure: unreadable.
        features = {};
        // This alone makes decide return unidentified, so a duration already stored has no effect
        // on the result.
        readOk = false;
        keyFound = false;
    }

    const int category = decide (name, loop, readOk, features, duration, keyFound);
    return refineSampleCategory (file, category, loop, duration);
}

int refineSampleCategory (const juce::File& file, int category, bool loop, double durationSeconds)
{
    using namespace SampleCategory;

    if (loop || category < clap || category > fx)
        return category;

    // The stem, the parent folder and up to three further ancestors; the root
    // ends the walk after its own (empty) name.
    std::vector<std::string> names { file.getFileNameWithoutExtension().toStdString() };
    auto folder = file.getParentDirectory();
    for (int depth = 0; depth < 4; ++depth)
    {
        names.push_back (folder.getFileName().toStdString());

        const auto parent = folder.getParentDirectory();
        if (parent == folder)
            break;

        folder = parent;
    }

    if (category == hiHat)
    {
        bool closedWord = false;

        for (const auto& name : names)
        {
            if (QuorvelName::refine (name, hiHat) == openHat)
                return openHat;

            // Closed words add up over the names walked, yet an open hat found further up still
            // returns first. Both checks come before the break so that the name ending the walk is
            // heard too.
            closedWord = closedWord || saysClosedHat (QuorvelName::words (name));

            // The nearest name that gives a category is the one that speaks for the file.
            if (QuorvelName::classify (name) >= 0)
                break;
        }

        // A hi-hat that rings for 0.3..2.5 s and is not called closed is an open hat.
        return (! closedWord && durationSeconds >= 0.3 && durationSeconds <= 2.5) ? openHat : hiHat;
    }

    for (const auto& name : names)
    {
        const int refined = QuorvelName::refine (name, category);
        if (refined != category)
            return refined;

        if (QuorvelName::classify (name) >= 0)
            break;
    }

    return category;
}
} // namespace QuorvelSampleClass
