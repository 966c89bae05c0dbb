#include "common/WavOutput.h"

namespace lumbrant::wav
{
juce::String writeWav (const juce::File& target, const juce::AudioBuffer<float>& audio, double sampleRate,
                       int bitsPerSample)
{
    if (! target.getParentDirectory().createDirectory())
        return "cannot create the folder " + target.getParentDirectory().getFullPathName();

    juce::TemporaryFile temp (target);
    {
        std::unique_ptr<juce::OutputStream> stream (temp.getFile().createOutputStream().release());
        if (stream == nullptr)
            return "cannot write " + temp.getFile().getFullPathName();

        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (
            wav.createWriterFor (stream.get(), sampleRate, (unsigned int) audio.getNumChannels(), bitsPerSample, {}, 0));
        if (writer == nullptr)
            return "the WAV writer refused the format";
        stream.release(); // the writer owns the stream now

        if (! writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples()))
            return "writing the audio failed";
    }
    if (! temp.overwriteTargetFileWithTemporary())
        return "cannot replace " + target.getFullPathName();
    return {};
}
} // namespace lumbrant::wav
