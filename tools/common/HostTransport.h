#pragma once

// A running host transport for offline hosting: 4/4, playing from beat 0 and
// advanced block by block by the caller (its tempo may change between blocks;
// the beat position then goes on from where it was), or stopped at beat 0 for
// a host that is not playing; and the loop that plays a processor with it.
// Used by lumbrant-render and the editor snapshot harness.
//
// Threads: the calling thread acts as the host's audio thread.

#include <juce_audio_processors/juce_audio_processors.h>

#include <algorithm>
#include <functional>

namespace lumbrant::render
{
class HostTransport : public juce::AudioPlayHead
{
public:
    HostTransport (double bpmIn, double sampleRateIn) : bpm (bpmIn), sampleRate (sampleRateIn) {}

    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setBpm (bpm);
        info.setTimeSignature (TimeSignature { 4, 4 });
        info.setIsPlaying (playing);
        info.setTimeInSamples ((juce::int64) samplePosition);
        info.setTimeInSeconds (samplePosition / sampleRate);
        const double ppq = beat();
        info.setPpqPosition (ppq);
        info.setPpqPositionOfLastBarStart (std::floor (ppq / 4.0) * 4.0);
        return info;
    }

    /** Moves the position on by the block just played; a stopped transport stays where it is. */
    void advance (int samples) noexcept
    {
        if (playing)
            samplePosition += samples;
    }

    /** Stops the transport or starts it again; between blocks only. */
    void setPlaying (bool shouldPlay) noexcept { playing = shouldPlay; }

    /** The tempo from the next block on. */
    void setBpm (double newBpm) noexcept
    {
        beatAtChange = beat();
        sampleAtChange = samplePosition;
        bpm = newBpm;
    }

private:
    double beat() const noexcept { return beatAtChange + (samplePosition - sampleAtChange) / sampleRate * bpm / 60.0; }

    double bpm, sampleRate;
    double samplePosition = 0.0;
    double beatAtChange = 0.0, sampleAtChange = 0.0;
    bool playing = true;
};

/** Called before each block with the frames played so far and the length the
    block would have; answers the length to play, from 1 up to that length. */
using BeforeBlock = std::function<int (int done, int length)>;

/** Plays `frames` samples through the processor in blocks of at most
    `blockSize`, advancing the transport after each block. Copies the output
    into `out` (stereo, at least `frames` long) when it is not null. */
inline void playBlocks (juce::AudioProcessor& processor, HostTransport& transport, juce::AudioBuffer<float>* out,
                        int frames, int blockSize, const BeforeBlock& beforeBlock = {})
{
    juce::AudioBuffer<float> block (2, blockSize);
    juce::MidiBuffer midi;
    for (int done = 0; done < frames;)
    {
        int n = std::min (blockSize, frames - done);
        if (beforeBlock)
            n = juce::jlimit (1, n, beforeBlock (done, n));
        block.setSize (2, n, false, false, true);
        processor.processBlock (block, midi);
        midi.clear();
        if (out != nullptr)
            for (int c = 0; c < 2; ++c)
                out->copyFrom (c, done, block, c, 0, n);
        transport.advance (n);
        done += n;
    }
}
} // namespace lumbrant::render
