#pragma once

// Counts what a processor tells its host about its parameters: value changes and
// the beginnings and ends of change gestures. `onChange`, when set, runs inside
// every change notification, where a host's own code would run.
//
// Threads: notified on the thread that changes a parameter; tests read the counts
// after the calls return.

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>

namespace lumbrant::test
{
struct HostListener : juce::AudioProcessorListener
{
    int changes = 0, gestureBegins = 0, gestureEnds = 0;
    std::function<void()> onChange;

    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override
    {
        ++changes;
        if (onChange)
            onChange();
    }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int) override { ++gestureBegins; }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int) override { ++gestureEnds; }
};
} // namespace lumbrant::test
