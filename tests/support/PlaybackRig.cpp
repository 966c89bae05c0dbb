/*
 * Sets up lanes directly and plays the processor in blocks as a host does. Lane changes go through
 * changeLane or neutralLanes, which hold the lane lock, edit and then publish, so the next block
 * can pick up a complete change. HostRun derives the beat position from a running sample count,
 * hands it to the processor through its play head and collects the output. Successive render calls
 * continue from where the last one stopped.
 */
#include "support/PlaybackRig.h"

#include "support/TranscriptionCorpus.h"

namespace lumbrant::test
{
SampleBuffer makeSample (int channels, int frames, const std::function<float (int, int)>& value)
{
    // Not make_shared: the buffer object is then deleted on its own as soon as its
    // last reference goes, so an allocation counter sees where that happens even
    // while a weak reference keeps the control block.
    std::shared_ptr<juce::AudioBuffer<float>> buffer (new juce::AudioBuffer<float> (channels, frames));
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < frames; ++i)
            buffer->setSample (c, i, value (c, i));
    return buffer;
}

SampleBuffer impulseSample (int frames)
{
    return makeSample (2, frames, [] (int, int i) { return i == 0 ? 1.0f : 0.0f; });
}

SampleBuffer rampSample (int frames, float scale)
{
    return makeSample (2, frames, [scale] (int, int i) { return (float) i * scale; });
}

SampleBuffer constantSample (int frames, float value)
{
    return makeSample (2, frames, [value] (int, int) { return value; });
}

// Publishing happens after the change and under the same lock, so no other holder of the lock sees
// an edited lane that is not yet published. The lane index is not checked.
void changeLane (QuorvelAudioProcessor& processor, int lane, const std::function<void (Lane&)>& change)
{
    const juce::ScopedLock lock (processor.getLaneLock());
    change (processor.lanes[(size_t) lane]);
    processor.publishRender();
}

void loadLane (QuorvelAudioProcessor& processor, int lane, SampleBuffer buffer, double rate, bool isLoop, int bars)
{
    changeLane (processor, lane, [&] (Lane& l)
    {
        // Both members share one buffer, so a freshly loaded lane counts as unedited.
        l.current = buffer;
        l.unedited = buffer;
        l.rate = rate;
        l.isLoop = isLoop;
        l.bars = bars;
        ++l.restartCounter;
    });
}

void kickOnTheBeats (QuorvelAudioProcessor& processor)
{
    const auto kick = drumOneShot (0, 0.8f, 0.6);
    loadLane (processor, 0, makeSample (1, (int) kick.size(), [&] (int, int i) { return kick[(size_t) i]; }), 44100.0,
              false);
    // Four steps make a beat, so 0, 4, 8 and 12 are the beats of the bar. loadLane leaves the
    // steps alone, so they are set in a second change with its own publish.
    changeLane (processor, 0, [] (Lane& l)
    {
        l.sequencerEnabled = true;
        for (int s : { 0, 4, 8, 12 })
        {
            l.steps[(size_t) s] = true;
            l.stepVel[(size_t) s] = 100;
        }
    });
}

void neutralLanes (QuorvelAudioProcessor& processor)
{
    const juce::ScopedLock lock (processor.getLaneLock());
    for (auto& lane : processor.lanes)
    {
        lane.steps.fill (false);
        lane.volume = 1.0f;
        lane.pan = 0.0f;
        lane.pump.on = false;
    }
    // One publish after the loop covers all the lanes.
    processor.publishRender();
}

std::unique_ptr<QuorvelAudioProcessor> quietProcessor()
{
    auto processor = std::make_unique<QuorvelAudioProcessor>();
    neutralLanes (*processor);
    return processor;
}

HostRun::HostRun (QuorvelAudioProcessor& p, double rate, double tempo, int outputChannels, int largest)
    : processor (p), sampleRate (rate), bpm (tempo), largestBlock (largest), blockBuffer (outputChannels, largest)
{
    head.bpm = tempo;
    // The processor keeps a pointer to head, so this object must stay alive, and in place, while
    // the processor handles blocks.
    processor.setPlayHead (&head);
    processor.prepareToPlay (rate, largest);
}

const juce::AudioBuffer<float>& HostRun::process (int n)
{
    // The last argument keeps the memory already allocated when a block is smaller. The samples
    // are not cleared in between.
    blockBuffer.setSize (blockBuffer.getNumChannels(), n, false, false, true);
    if (head.ppq.has_value()) // a test that took the position away keeps it away
        head.ppq = startBeat + (double) samplesDone * beatsPerSample();
    // The position above belongs to the block's first sample, so samplesDone moves on only after
    // the call. At 120 bpm and 48 kHz, 24000 samples advance it by one beat.
    processor.processBlock (blockBuffer, midi);
    samplesDone += n;
    return blockBuffer;
}

void HostRun::setTempo (double newBpm)
{
    // The beat must be read before bpm changes, because beatsPerSample uses it. Going from 120 to
    // 60 bpm after 48000 samples at 48 kHz from beat 0: the beat is 2, startBeat becomes 1, and
    // the next block again starts at 2.
    const double beat = startBeat + (double) samplesDone * beatsPerSample();
    bpm = newBpm;
    head.bpm = newBpm;
    startBeat = beat - (double) samplesDone * beatsPerSample();
}

juce::AudioBuffer<float> HostRun::render (int total, const std::function<int()>& nextSize)
{
    juce::AudioBuffer<float> out (blockBuffer.getNumChannels(), total);
    out.clear();
    for (int done = 0; done < total;)
    {
        // The lower bound of 1 keeps the loop moving when nextSize gives 0 or less. A total of
        // 1000 in blocks of 480 runs as 480, 480 and 40.
        const int n = std::max (1, std::min ({ nextSize(), total - done, largestBlock }));
        const auto& block = process (n);
        // The block is a reference to a buffer that the next process call overwrites, so it is
        // copied out at once.
        for (int c = 0; c < out.getNumChannels(); ++c)
            out.copyFrom (c, done, block, c, 0, n);
        done += n;
    }
    return out;
}

juce::AudioBuffer<float> HostRun::render (int total, int blockSize)
{
    return render (total, [blockSize] { return blockSize; });
}

std::vector<int> nonZeroPositions (const juce::AudioBuffer<float>& buffer, int channel)
{
    std::vector<int> positions;
    // The comparison with zero is exact, so even a tiny residue counts as a position.
    for (int i = 0; i < buffer.getNumSamples(); ++i)
        if (buffer.getSample (channel, i) != 0.0f)
            positions.push_back (i);
    return positions;
}
} // namespace lumbrant::test
