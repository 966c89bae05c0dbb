#pragma once

// A running host transport for offline hosting: fixed tempo, 4/4, playing from
// beat 0 and advanced block by block by the caller.

#include <juce_audio_processors/juce_audio_processors.h>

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
        info.setIsPlaying (true);
        info.setTimeInSamples ((juce::int64) samplePosition);
        info.setTimeInSeconds (samplePosition / sampleRate);
        info.setPpqPosition (samplePosition / sampleRate * bpm / 60.0);
        info.setPpqPositionOfLastBarStart (std::floor (samplePosition / sampleRate * bpm / 60.0 / 4.0) * 4.0);
        return info;
    }

    void advance (int samples) noexcept { samplePosition += samples; }

private:
    double bpm, sampleRate;
    double samplePosition = 0.0;
};
} // namespace lumbrant::render
