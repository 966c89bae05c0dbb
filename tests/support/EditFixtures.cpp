/*
 * Makes seeded noise, compares audio sample for sample, and sets up a processor whose generation
 * worker sleeps until stopped. The worker hooks must be set before that processor is constructed.
 */
#include "support/EditFixtures.h"

#include "support/PlaybackRig.h"
#include "support/SeededNoise.h"

namespace lumbrant::test
{
QuorvelAudioProcessor::BufferPtr noiseSample (int channels, int frames, uint32_t seed)
{
    Noise noise (seed);
    return makeSample (channels, frames, [&noise] (int, int) { return 0.5f * noise.next(); });
}

bool sameAudio (const juce::AudioBuffer<float>& x, const juce::AudioBuffer<float>& y)
{
    // Equal shapes are settled first, so the loops index both buffers within range.
    if (x.getNumChannels() != y.getNumChannels() || x.getNumSamples() != y.getNumSamples())
        return false;
    for (int c = 0; c < x.getNumChannels(); ++c)
        for (int i = 0; i < x.getNumSamples(); ++i)
            if (x.getSample (c, i) != y.getSample (c, i))
                return false;
    return true;
}

bool sameAudio (const QuorvelAudioProcessor::BufferPtr& x, const QuorvelAudioProcessor::BufferPtr& y)
{
    // With a null on either side, the result is true just when both are null, and neither is
    // dereferenced.
    if (x == nullptr || y == nullptr)
        return x == y;
    return sameAudio (*x, *y);
}

void idleWorkerForNextProcessor()
{
    QuorvelAudioProcessor::WorkerHooks hooks;
    hooks.generationBody = [] (QuorvelAudioProcessor& p)
    {
        std::unique_lock<std::mutex> lock (p.generationMutex);
        // The flag is tested before sleeping and after each wake, so an early stop is not missed.
        p.generationWake.wait (lock, [&p] { return p.generationStop.load(); });
    };
    QuorvelAudioProcessor::setNextWorkerHooks (hooks);
}

std::unique_ptr<QuorvelAudioProcessor> processorWithIdleWorker()
{
    idleWorkerForNextProcessor();
    return quietProcessor();
}
} // namespace lumbrant::test
