#pragma once

// A play head that reports what a test tells it: tempo, play state and the
// quarter-note position of the next block. Read by the processor on its audio
// thread; set by the test between blocks on that same thread.

#include <juce_audio_basics/juce_audio_basics.h>

#include <optional>

namespace lumbrant::test
{
class FakePlayHead final : public juce::AudioPlayHead
{
public:
    bool reportsPosition = true;   // false: getPosition() answers nothing at all
    std::optional<double> bpm = 120.0;
    bool playing = true;
    std::optional<double> ppq = 0.0;

    juce::Optional<PositionInfo> getPosition() const override
    {
        if (! reportsPosition)
            return {};
        PositionInfo info;
        if (bpm.has_value())
            info.setBpm (*bpm);
        info.setIsPlaying (playing);
        if (ppq.has_value())
            info.setPpqPosition (*ppq);
        return info;
    }
};
} // namespace lumbrant::test
