/*
 * Encodes a buffer as WAV into a stream lent by the file replacer, whose callback result says
 * whether the write succeeded.
 */
#include "common/WavOutput.h"

#include "export/BorrowedStream.h"
#include "library/FileReplace.h"

namespace lumbrant::wav
{
juce::String writeWav (const juce::File& target, const juce::AudioBuffer<float>& audio, double sampleRate,
                       int bitsPerSample)
{
    // The encoder's cause goes into problem and the replacer's into failure; problem is returned
    // first when both are set.
    juce::String problem, failure;
    const bool written = QuorvelFiles::replaceWithStream (target, [&] (juce::OutputStream& stream)
    {
        juce::WavAudioFormat wav;
        // The writer deletes the stream it is given, so it gets a proxy. The proxy stays owned
        // here until a writer exists, since a refused format leaves it unclaimed.
        auto proxy = std::make_unique<QuorvelBorrowedStream> (stream);
        std::unique_ptr<juce::AudioFormatWriter> writer (
            wav.createWriterFor (proxy.get(), sampleRate, (unsigned int) audio.getNumChannels(), bitsPerSample, {}, 0));
        if (writer == nullptr)
        {
            problem = "the WAV writer refused the format";
            return false;
        }
        proxy.release(); // the writer owns it now
        if (! writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples()))
        {
            problem = "writing the audio failed";
            return false;
        }
        writer.reset(); // completes the header
        return true;
    }, &failure);
    return written ? juce::String() : problem.isNotEmpty() ? problem : failure;
}
} // namespace lumbrant::wav
