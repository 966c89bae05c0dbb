#pragma once

// The message loop as a host runs it, a host's audio thread, and the CPU a
// process spends outside that thread: what lumbrant-render --editor and the
// editor's load benchmark measure, once the processor's workers are idle.
//
// Threads: runHostLoop on the message thread; RealTimeAudio owns one thread of
// its own that calls processBlock; the CPU samples may be taken on any thread.

#include "common/HostTransport.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <chrono>
#include <thread>

#include <time.h>

namespace lumbrant::render
{
/** Runs the message loop for `ms` milliseconds as a host's loop does: the
    thread sleeps until a message, a timer or an X event is due. (The
    framework's runDispatchLoopUntil wakes every millisecond to poll, which
    would count in a measurement of what the window costs.) */
void runHostLoop (int ms);

/** The host's sound card: a thread that calls processBlock once per block at
    the pace of real time, with `transport` as the play head it advances, from
    construction until destruction. A stall (a busy machine) is not caught up
    with a burst of blocks: the pace goes on from then. */
class RealTimeAudio
{
public:
    RealTimeAudio (juce::AudioProcessor& processor, HostTransport& transport, double sampleRate, int blockSize);
    ~RealTimeAudio();

    /** CPU seconds the audio thread has used so far. */
    double cpuSeconds() const;

private:
    void run();

    juce::AudioProcessor& processor;
    HostTransport& transport;
    const int blockSize;
    const std::chrono::steady_clock::duration period;
    const int channels;
    std::atomic<bool> running { true };
    clockid_t cpuClock {};
    std::thread thread; // last: it starts once everything it reads exists

    JUCE_DECLARE_NON_COPYABLE (RealTimeAudio)
};

/** Wall time, the process's CPU time and an audio thread's, in seconds. */
struct CpuSample
{
    double wall = 0.0, process = 0.0, audio = 0.0;

    static CpuSample now (const RealTimeAudio& audio);
};

/** Percent of one core the process used outside the audio thread between two samples. */
double outsideAudioPercent (const CpuSample& from, const CpuSample& to);

/** Percent of one core the audio thread used between two samples. */
double audioPercent (const CpuSample& from, const CpuSample& to);

/** Waits until the processor's own workers are idle (a restored state or newly
    installed loops are rendered for the host's tempo), as they are when a user
    opens the window long after the project loaded. False when they were still
    busy after a minute. */
bool waitUntilQuiet (const RealTimeAudio& audio);
} // namespace lumbrant::render
