#include "common/HostLoop.h"

#include <pthread.h>

namespace juce
{
// One step of the framework's own message loops (juce_events): dispatches what
// is pending, or sleeps until something is. Not in its public headers.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace lumbrant::render
{
namespace
{
using Clock = std::chrono::steady_clock;

double secondsOn (clockid_t clock)
{
    timespec t {};
    clock_gettime (clock, &t);
    return (double) t.tv_sec + (double) t.tv_nsec * 1.0e-9;
}
} // namespace

void runHostLoop (int ms)
{
    // A timer message wakes the sleeping loop when the time is up.
    auto due = std::make_shared<std::atomic<bool>> (false);
    juce::Timer::callAfterDelay (ms, [due] { *due = true; });
    const auto end = Clock::now() + std::chrono::milliseconds (ms);
    while (! due->load() && Clock::now() < end)
        juce::dispatchNextMessageOnSystemQueue (false);
}

RealTimeAudio::RealTimeAudio (juce::AudioProcessor& p, HostTransport& t, double sampleRate, int blockSizeIn)
    : processor (p),
      transport (t),
      blockSize (blockSizeIn),
      period (std::chrono::duration_cast<Clock::duration> (std::chrono::duration<double> (blockSizeIn / sampleRate))),
      channels (juce::jmax (p.getTotalNumInputChannels(), p.getTotalNumOutputChannels(), 2)),
      thread ([this] { run(); })
{
    pthread_getcpuclockid (thread.native_handle(), &cpuClock);
}

RealTimeAudio::~RealTimeAudio()
{
    running = false;
    thread.join();
}

double RealTimeAudio::cpuSeconds() const
{
    return secondsOn (cpuClock);
}

void RealTimeAudio::run()
{
    juce::AudioBuffer<float> block (channels, blockSize);
    juce::MidiBuffer midi;
    auto due = Clock::now();
    while (running.load())
    {
        block.clear();
        processor.processBlock (block, midi);
        midi.clear();
        transport.advance (blockSize);
        due += period;
        const auto now = Clock::now();
        if (now > due + 8 * period)
            due = now;
        else
            std::this_thread::sleep_until (due);
    }
}

CpuSample CpuSample::now (const RealTimeAudio& audio)
{
    return { std::chrono::duration<double> (Clock::now().time_since_epoch()).count(),
             secondsOn (CLOCK_PROCESS_CPUTIME_ID), audio.cpuSeconds() };
}

double outsideAudioPercent (const CpuSample& from, const CpuSample& to)
{
    const double wall = to.wall - from.wall;
    return wall > 0.0 ? 100.0 * ((to.process - from.process) - (to.audio - from.audio)) / wall : 0.0;
}

double audioPercent (const CpuSample& from, const CpuSample& to)
{
    const double wall = to.wall - from.wall;
    return wall > 0.0 ? 100.0 * (to.audio - from.audio) / wall : 0.0;
}

bool waitUntilQuiet (const RealTimeAudio& audio)
{
    // Percent of one core outside the audio thread. A worker rendering loops
    // takes a whole core; until a host window attaches a hosted module to the
    // host's loop, the module's own message thread polls every millisecond,
    // which takes a few percent.
    constexpr double quietPercent = 30.0;
    constexpr auto window = std::chrono::milliseconds (500);
    constexpr int windowsWanted = 2, windowsAtMost = 120;
    int quiet = 0;
    for (int i = 0; i < windowsAtMost && quiet < windowsWanted; ++i)
    {
        const auto before = CpuSample::now (audio);
        std::this_thread::sleep_for (window);
        quiet = outsideAudioPercent (before, CpuSample::now (audio)) < quietPercent ? quiet + 1 : 0;
    }
    return quiet >= windowsWanted;
}
} // namespace lumbrant::render
