#include "export/BorrowedStream.h"
#include "library/FileReplace.h"
#include "processor/PluginProcessor.h"

// WAV export: the mixed offline render of the mix or of one lane as a standard
// 44.1 kHz, 24-bit stereo PCM file. Message thread (any thread but the audio
// thread). The target is replaced only by a complete file (a device or pipe is
// written in place, a link's file replaced: library/FileReplace.h).

bool QuorvelAudioProcessor::exportWav (const juce::File& file, int lane, juce::String* failure) const
{
    const auto fail = [failure] (const char* why)
    {
        if (failure != nullptr)
            *failure = why;
        return false;
    };
    try
    {
        // The render comes first: a lane outside -1..8 or a failed render leaves an
        // existing file untouched.
        juce::AudioBuffer<float> render;
        double tempo = 0.0;
        int category = lane;
        if (lane < -1 || lane >= laneCount)
            return fail ("no such lane");
        if (! renderLanes (lane, false, render, tempo, category, nullptr))
            return fail ("the render failed (out of memory)");

        return QuorvelFiles::replaceWithStream (file, [&render] (juce::OutputStream& stream)
        {
            juce::WavAudioFormat wav;
            auto proxy = std::make_unique<QuorvelBorrowedStream> (stream);
            std::unique_ptr<juce::AudioFormatWriter> writer (
                wav.createWriterFor (proxy.get(), exportSampleRate, 2, 24, {}, 0));
            if (writer == nullptr)
                return false;
            proxy.release(); // the writer owns it now
            const bool written = writer->writeFromAudioSampleBuffer (render, 0, render.getNumSamples());
            writer.reset(); // completes the header
            return written;
        }, failure);
    }
    catch (...)
    {
        return fail ("out of memory");
    }
}
