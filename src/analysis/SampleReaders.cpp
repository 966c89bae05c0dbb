#include "analysis/SampleReaders.h"

#include "analysis/RegularFile.h"

#include <cmath>

namespace QuorvelSampleReaders
{
namespace
{
/** The content starts with an ID3 tag or an MPEG audio frame sync (11 set bits). */
bool startsLikeMpegAudio (const juce::File& file)
{
    juce::FileInputStream in (file);
    if (! in.openedOk())
        return false;
    unsigned char head[3] = {};
    if (in.read (head, 3) != 3)
        return false;
    if (head[0] == 'I' && head[1] == 'D' && head[2] == '3')
        return true;
    return head[0] == 0xff && (head[1] & 0xe0) == 0xe0;
}

bool readsMpegAudio (const juce::AudioFormat& format)
{
    return format.getFileExtensions().contains (".mp3", true);
}
} // namespace

bool hasSampleExtension (const juce::File& file)
{
    return file.hasFileExtension (indexedExtensions) || file.hasFileExtension ("mp3");
}

std::unique_ptr<juce::AudioFormatReader> createSampleReader (juce::AudioFormatManager& formats,
                                                             const juce::File& file)
{
    // A named pipe would block the open until some program writes to it.
    if (! QuorvelFiles::isRegularFile (file))
        return {};

    if (auto* reader = formats.createReaderFor (file))
        return std::unique_ptr<juce::AudioFormatReader> (reader);

    if (! hasSampleExtension (file))
        return {};

    const bool mpegLike = startsLikeMpegAudio (file);
    for (int i = 0; i < formats.getNumKnownFormats(); ++i)
    {
        auto* format = formats.getKnownFormat (i);
        if (format == nullptr || (readsMpegAudio (*format) && ! mpegLike))
            continue;

        // Each format gets a fresh stream: a format that fails deletes it, and a
        // reader that opens owns it.
        auto stream = file.createInputStream();
        if (stream == nullptr)
            return {};
        if (auto* reader = format->createReaderFor (stream.release(), true))
            return std::unique_ptr<juce::AudioFormatReader> (reader);
    }
    return {};
}

bool readAllFrames (juce::AudioFormatReader& reader, juce::AudioBuffer<float>& buffer)
{
    const int channels = juce::jmin (2, buffer.getNumChannels());
    const int frames = buffer.getNumSamples();
    if (channels <= 0 || frames <= 0)
        return true;

    buffer.clear();

    // The integer read fills the float memory in place and leaves the conversion
    // to us, so audio decoded before a failure is converted too.
    int* destinations[3] = {};
    for (int c = 0; c < channels; ++c)
        destinations[c] = reinterpret_cast<int*> (buffer.getWritePointer (c));

    const bool ok = reader.read (destinations, channels, 0, frames, true);

    for (int c = 0; c < channels; ++c)
    {
        float* samples = buffer.getWritePointer (c);
        if (! reader.usesFloatingPointData)
            juce::FloatVectorOperations::convertFixedToFloat (samples, destinations[c],
                                                              1.0f / (float) 0x7fffffff, frames);
        for (int i = 0; i < frames; ++i)
            if (! std::isfinite (samples[i]))
                samples[i] = 0.0f;
    }
    return ok;
}
} // namespace QuorvelSampleReaders
