#pragma once

// A running host transport for offline hosting: 4/4, playing from beat 0 and
// advanced block by block by the caller. Its tempo may change between blocks;
// the beat position then goes on from where it was.

#include <juce_audio_processors/juce_audio_processors.h>

namespace lumbrant::render
{
class HostTransport : public juce::AudioPlayHead
{
public:
    HostTransport (double bpmIn, double sampleRateIn) : bpm (bpmIn), sampleRate (sampleRateIn) {}

    juce::Optional<PositionInfo> getPosition() const override
    {
        const double ppq = beat();
        PositionInfo info;
        info.setBpm (bpm);
        info.setTimeSignature (TimeSignature { 4, 4 });
        info.setIsPlaying (true);
        info.setTimeInSamples ((juce::int64) samplePosition);
        info.setTimeInSeconds (samplePosition / sampleRate);
        info.setPpqPosition (ppq);
        info.setPpqPositionOfLastBarStart (std::floor (ppq / 4.0) * 4.0);
        return info;
    }

    void advance (int samples) noexcept { samplePosition += samples; }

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
};
} // namespace lumbrant::render
