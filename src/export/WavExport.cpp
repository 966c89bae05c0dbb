#include "library/FileReplace.h"
#include "processor/PluginProcessor.h"

// WAV export: the mixed offline render of the mix or of one lane as a standard
// 44.1 kHz, 24-bit stereo PCM file. Message thread (any thread but the audio
// thread). The target is replaced only by a complete file.

namespace
{
/** Lends a stream to a writer that insists on owning one: the writer deletes this
    proxy, while the stream itself stays with its owner, who can still flush it and
    read its status after the writer has finished the file. */
class BorrowedStream final : public juce::OutputStream
{
public:
    explicit BorrowedStream (juce::OutputStream& streamToUse) : stream (streamToUse) {}

    void flush() override { stream.flush(); }
    bool setPosition (juce::int64 position) override { return stream.setPosition (position); }
    juce::int64 getPosition() override { return stream.getPosition(); }
    bool write (const void* data, size_t size) override { return stream.write (data, size); }

private:
    juce::OutputStream& stream;
};
} // namespace

bool QuorvelAudioProcessor::exportWav (const juce::File& file, int lane) const
{
    try
    {
        // The render comes first: a lane outside -1..8 or a failed render leaves an
        // existing file untouched.
        juce::AudioBuffer<float> render;
        double tempo = 0.0;
        int category = lane;
        if (! renderLanes (lane, false, render, tempo, category, nullptr))
            return false;

        return QuorvelFiles::replaceWithStream (file, [&render] (juce::OutputStream& stream)
        {
            juce::WavAudioFormat wav;
            auto proxy = std::make_unique<BorrowedStream> (stream);
            std::unique_ptr<juce::AudioFormatWriter> writer (
                wav.createWriterFor (proxy.get(), exportSampleRate, 2, 24, {}, 0));
            if (writer == nullptr)
                return false;
            proxy.release(); // the writer owns it now
            const bool written = writer->writeFromAudioSampleBuffer (render, 0, render.getNumSamples());
            writer.reset(); // completes the header
            return written;
        });
    }
    catch (...)
    {
        return false;
    }
}
