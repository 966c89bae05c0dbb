/*
 * Writes float channels to audio files and synthesises a few mono signals to fill them. The
 * formats JUCE can write share one writer path, while MP3 takes a detour: a temporary WAV is
 * written beside the target, handed to an external encoder process and then deleted. The signal
 * functions use fixed seeds and plain formulas, so equal arguments give equal samples. The failing
 * format pair works on the reading side instead, with a tone computed on demand that stops before
 * the length it claims.
 */
#include "support/SampleFiles.h"

#include "support/SeededNoise.h"

#include <cmath>

namespace lumbrant::test
{
namespace
{
constexpr double twoPi = 6.283185307179586476925286766559;

std::unique_ptr<juce::AudioFormat> formatFor (SampleFormat format)
{
    switch (format)
    {
        case SampleFormat::wav:  return std::make_unique<juce::WavAudioFormat>();
        case SampleFormat::aiff: return std::make_unique<juce::AiffAudioFormat>();
        case SampleFormat::flac: return std::make_unique<juce::FlacAudioFormat>();
        case SampleFormat::ogg:  return std::make_unique<juce::OggVorbisAudioFormat>();
        case SampleFormat::mp3:  break;
    }
    return nullptr;
}

// Returns false for MP3 (formatFor gives null) and for an empty channel list before it touches the
// disk. Later failures come after an existing file has been deleted. The frame count is taken from
// channel 0, so the other channels must hold at least as many frames.
bool writeWithJuce (const juce::File& file, const Channels& channels, double rate, SampleFormat format,
                    int bitsPerSample)
{
    auto audioFormat = formatFor (format);
    if (audioFormat == nullptr || channels.empty())
        return false;

    // FileOutputStream opens an existing file at its end, so without this the new audio would be
    // appended to the old.
    file.deleteFile();
    auto stream = std::make_unique<juce::FileOutputStream> (file);
    if (! stream->openedOk())
        return false;

    // A positive bitsPerSample wins for any format; 0 picks 16 for Ogg and 24 for the others.
    const int bits = bitsPerSample > 0 ? bitsPerSample : format == SampleFormat::ogg ? 16 : 24;
    const int quality = format == SampleFormat::ogg ? 8 : 0;
    std::unique_ptr<juce::AudioFormatWriter> writer (audioFormat->createWriterFor (
        stream.get(), rate, (unsigned int) channels.size(), bits, {}, quality));
    if (writer == nullptr)
        return false;
    // Released only after the null check: when no writer was made, the unique_ptr must still
    // delete the stream, and after success two owners would delete it twice.
    stream.release(); // the writer owns it now

    std::vector<const float*> pointers;
    for (const auto& c : channels)
        pointers.push_back (c.data());
    // Writer and stream are destroyed on return, so the file is finished and closed before the
    // caller opens it.
    return writer->writeFromFloatArrays (pointers.data(), (int) pointers.size(), (int) channels[0].size());
}

// Computes its audio from the frame number and never reads the input stream it is given.
class FailingReader : public juce::AudioFormatReader
{
public:
    FailingReader (juce::InputStream* in, const juce::String& name, double rate, juce::int64 claimed, juce::int64 good)
        : AudioFormatReader (in, name), goodFrames (good)
    {
        sampleRate = rate;
        bitsPerSample = 32;
        // Tells JUCE that the int buffers passed to readSamples carry float bit patterns.
        usesFloatingPointData = true;
        numChannels = 1;
        lengthInSamples = claimed;
    }

    // Fills the whole block even when it fails. With 1000 good frames, a read of 200 from frame
    // 900 gives 100 frames of tone, 100 zeros and false; a read of 200 from frame 800 ends exactly
    // at the limit and gives true.
    bool readSamples (int* const* dest, int numDestChannels, int offset, juce::int64 start, int count) override
    {
        bool ok = true;
        for (int c = 0; c < numDestChannels; ++c)
        {
            // JUCE passes null for a channel the caller does not want.
            if (dest[c] == nullptr)
                continue;
            auto* out = reinterpret_cast<float*> (dest[c]) + offset;
            for (int i = 0; i < count; ++i)
            {
                // The phase follows the absolute frame, so the tone is the same however the reads
                // are split.
                const auto frame = start + i;
                out[i] = frame < goodFrames ? (float) (0.5 * std::sin (twoPi * 440.0 * (double) frame / sampleRate)) : 0.0f;
            }
        }
        if (start + count > goodFrames)
            ok = false;
        return ok;
    }

private:
    juce::int64 goodFrames;
};

class FailingFormat : public juce::AudioFormat
{
public:
    FailingFormat (const juce::String& extension, double rate, juce::int64 claimed, juce::int64 good)
        : AudioFormat (juce::String ("Fake file"), juce::StringArray { extension }), sampleRateToUse (rate), claimedFrames (claimed), goodFrames (good)
    {
    }

    juce::Array<int> getPossibleSampleRates() override { return { (int) sampleRateToUse }; }
    juce::Array<int> getPossibleBitDepths() override { return { 32 }; }
    bool canDoStereo() override { return false; }
    bool canDoMono() override { return true; }

    // The reader's base class takes ownership of the stream. The flag for deleting it on failure
    // is ignored because creating this reader has no failure path.
    juce::AudioFormatReader* createReaderFor (juce::InputStream* in, bool) override
    {
        return new FailingReader (in, getFormatName(), sampleRateToUse, claimedFrames, goodFrames);
    }

    juce::AudioFormatWriter* createWriterFor (juce::OutputStream*, double, unsigned int, int,
                                              const juce::StringPairArray&, int) override
    {
        return nullptr;
    }

private:
    double sampleRateToUse;
    juce::int64 claimedFrames, goodFrames;
};
} // namespace

const char* extensionOf (SampleFormat format)
{
    switch (format)
    {
        case SampleFormat::wav:  return "wav";
        case SampleFormat::aiff: return "aif";
        case SampleFormat::flac: return "flac";
        case SampleFormat::ogg:  return "ogg";
        case SampleFormat::mp3:  return "mp3";
    }
    return "";
}

// The first match in PATH order wins. Without a match the fixed path is returned unchecked, so
// callers test existsAsFile themselves.
juce::File lameEncoder()
{
    juce::StringArray folders;
    folders.addTokens (juce::SystemStats::getEnvironmentVariable ("PATH", "/usr/bin:/bin"), ":", "");
    for (const auto& folder : folders)
    {
        // juce::File expects an absolute path, so relative and empty PATH entries are passed over.
        if (! juce::File::isAbsolutePath (folder))
            continue;
        const auto candidate = juce::File (folder).getChildFile ("lame");
        if (candidate.existsAsFile())
            return candidate;
    }
    return juce::File ("/usr/bin/lame");
}

bool writeSampleFile (const juce::File& file, const Channels& channels, double sampleRate, SampleFormat format,
                      int bitsPerSample)
{
    if (format != SampleFormat::mp3)
        return writeWithJuce (file, channels, sampleRate, format, bitsPerSample);

    const auto lame = lameEncoder();
    if (! lame.existsAsFile())
        return false;

    // For "tone.mp3" this is "tone_source.wav" in the same folder; a file already there under that
    // name is replaced.
    const auto source = file.getSiblingFile (file.getFileNameWithoutExtension() + "_source.wav");
    if (! writeWithJuce (source, channels, sampleRate, SampleFormat::wav, 0))
        return false;

    // With the old file gone, existsAsFile below can only be true if this run produced the output.
    file.deleteFile();
    juce::ChildProcess encoder;
    const juce::StringArray arguments { lame.getFullPathName(), "--quiet", "-b", "192",
                                        source.getFullPathName(), file.getFullPathName() };
    // Flags of 0 capture no output, so no unread pipe can stall the encoder. The exit code is
    // asked for only once the process has ended within 60 seconds.
    const bool ok = encoder.start (arguments, 0) && encoder.waitForProcessToFinish (60000)
                 && encoder.getExitCode() == 0 && file.existsAsFile();
    source.deleteFile();
    return ok;
}

juce::File writeWav (const juce::File& file, const Channels& channels, double sampleRate)
{
    writeWithJuce (file, channels, sampleRate, SampleFormat::wav, 0);
    return file;
}

// An attack time past the end leaves the whole vector silent. Neither time may be negative, as
// both become unsigned sizes.
std::vector<float> clapOneShot (double seconds, double sampleRate, double attackAtSeconds)
{
    std::vector<float> out ((size_t) std::llround (seconds * sampleRate), 0.0f);
    Noise noise (7u);
    const auto start = (size_t) std::llround (attackAtSeconds * sampleRate);
    for (size_t i = start; i < out.size(); ++i)
    {
        const double t = (double) (i - start) / sampleRate;
        // Rises from 0 to 1 over 0.5 ms, about 22 frames at 44.1 kHz, before the decay dominates.
        const double attack = std::min (1.0, t / 0.0005);
        out[i] = (float) (0.7 * attack * std::exp (-t / 0.08) * noise.next());
    }
    return out;
}

std::vector<float> steadySine (double hz, double seconds, double sampleRate, float level)
{
    std::vector<float> out ((size_t) std::llround (seconds * sampleRate));
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = (float) (level * std::sin (twoPi * hz * (double) i / sampleRate));
    return out;
}

void mixInto (std::vector<float>& a, const std::vector<float>& b)
{
    for (size_t i = 0; i < a.size() && i < b.size(); ++i)
        a[i] += b[i];
}

// The caller owns the returned object until a format manager takes it over through registerFormat.
juce::AudioFormat* makeFailingFormat (const juce::String& extension, double sampleRate,
                                      juce::int64 claimedFrames, juce::int64 goodFrames)
{
    return new FailingFormat (extension, sampleRate, claimedFrames, goodFrames);
}
} // namespace lumbrant::test
