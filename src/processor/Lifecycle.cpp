#include "processor/PluginProcessor.h"
#include "editor/PluginEditor.h"

#include <chrono>
#include <cmath>
#include <system_error>

namespace
{
// Hooks for the next processor built on this thread (tests only).
thread_local QuorvelAudioProcessor::WorkerHooks nextWorkerHooks;

const char* const releaseNotes = "lanes, library, generate";

juce::String buildStamp()
{
    // __DATE__ is "Mmm dd yyyy" with the day padded to two places; __TIME__ is "hh:mm:ss".
    return juce::String (__DATE__) + " " + juce::String (__TIME__) + " " + releaseNotes;
}
} // namespace

void QuorvelAudioProcessor::setNextWorkerHooks (WorkerHooks newHooks)
{
    nextWorkerHooks = std::move (newHooks);
}

QuorvelAudioProcessor::QuorvelAudioProcessor()
    : AudioProcessor (BusesProperties().withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      hooks (std::exchange (nextWorkerHooks, WorkerHooks {}))
{
    for (int l = 0; l < laneCount; ++l)
    {
        lanes[(size_t) l].volume = std::pow (10.0f, defaultChannelGain (l) / 20.0f);
        lanes[(size_t) l].levelTouched = false;
        lanePlayPositions[(size_t) l].store (-1.0f, std::memory_order_relaxed);
        compLevel[(size_t) l].store (-100.0f, std::memory_order_relaxed);
    }
    pumpSinceTrigger.fill (pumpIdleSamples);

    formatManager.registerBasicFormats();
    if (formatManager.findFormatForFileExtension ("mp3") == nullptr)
        formatManager.registerFormat (new juce::MP3AudioFormat(), false);

    juce::StringArray formatNames;
    for (int i = 0; i < formatManager.getNumKnownFormats(); ++i)
        formatNames.add (formatManager.getKnownFormat (i)->getFormatName());
    appendLog ("AUDIO FORMATS: " + formatNames.joinIntoString (", "));
    appendLog ("PLUGIN LOADED  build " + buildStamp());

    addStereoParameters();

    try
    {
        libraryThread = std::thread ([this] { libraryWorkerLoop(); });
        restoreGlobalLibrary();
        setLaneDefaults();
        {
            const juce::ScopedLock lock (laneLock);
            publishRender();
        }
        if (hooks.failGenerationStart)
            throw std::system_error (std::make_error_code (std::errc::resource_unavailable_try_again));
        generationThread = std::thread ([this] { generationWorkerLoop(); });
    }
    catch (...)
    {
        // The construction fails, but no thread of ours may outlive it: stop and
        // join what started before the error leaves the constructor.
        stopWorkers();
        delete publishedRender.exchange (nullptr);
        retiredRenders.clear();
        throw;
    }
}

QuorvelAudioProcessor::~QuorvelAudioProcessor()
{
    appendLog (juce::String ("CLOSE begin  library worker: ") + libraryWorkerStage.load()
               + "  generation worker: " + generationWorkerStage.load());
    stopWorkers();

    // Saves still waiting run now, while everything they read is alive (the log
    // among it). A save waits at most `sharedFileLockWaitMs` for another
    // instance's lock, and each writer holds at most one running and one waiting.
    libraryListWriter.waitUntilIdle();
    indexCacheWriter.waitUntilIdle();

    delete publishedRender.exchange (nullptr);
    retiredRenders.clear();
}

void QuorvelAudioProcessor::setLaneDefaults()
{
    const juce::ScopedLock lock (laneLock);

    for (auto& position : lanePlayPositions)
        position.store (-1.0f, std::memory_order_relaxed);

    for (auto& lane : lanes)
    {
        lane.steps.fill (false);
        lane.patternLength = 16;
    }
    stepCount.exchange (32);

    for (int s = 0; s < stepSlots; s += 4)
        lanes[0].steps[(size_t) s] = true;
    for (int s : { 4, 12, 20, 28 })
        lanes[1].steps[(size_t) s] = true;
    for (int s = 2; s < stepSlots; s += 4)
        lanes[2].steps[(size_t) s] = true;

    lanes[8].category = 9;
    for (int l : { 5, 6, 7 })
    {
        lanes[(size_t) l].targetRoot = 9; // A minor
        lanes[(size_t) l].targetMinor = true;
    }

    const struct { int lane; bool on; float depth; } sidechains[] = {
        { 5, true, 0.6f }, { 6, false, 0.45f }, { 7, false, 0.25f }, { 8, false, 0.3f }
    };
    for (const auto& sc : sidechains)
        lanes[(size_t) sc.lane].pump = { sc.on, sc.depth, 0.5f, 0, -1 };
}

void QuorvelAudioProcessor::stopWorkers()
{
    closing.store (true);
    endRenderWait();
    generateRequested.store (true);
    {
        const std::lock_guard<std::mutex> lock (libraryMutex);
        libraryStop.store (true);
    }
    {
        const std::lock_guard<std::mutex> lock (generationMutex);
        generationStop.store (true);
        pendingRequest.store (-2);
        generateRequested.store (true);
    }
    libraryWake.notify_all();
    generationWake.notify_all();

    const auto t0 = juce::Time::getMillisecondCounter();
    if (libraryThread.joinable())
    {
        // The worker wakes this wait as it finishes, so an idle worker costs the
        // close no more than its own exit; a busy one is reported once a second.
        const auto started = std::chrono::steady_clock::now();
        for (int waited = 1000;; waited += 1000)
        {
            {
                std::unique_lock<std::mutex> lock (libraryMutex);
                if (libraryDone.wait_until (lock, started + std::chrono::milliseconds (waited),
                                            [this] { return libraryFinished.load(); }))
                    break;
            }
            appendLog ("CLOSE waiting " + juce::String (waited) + " ms  stage: " + libraryWorkerStage.load());
        }
        libraryThread.join();
    }
    const auto t1 = juce::Time::getMillisecondCounter();
    if (generationThread.joinable())
        generationThread.join();
    const auto t2 = juce::Time::getMillisecondCounter();

    appendLog ("CLOSE  library worker " + juce::String ((int) (t1 - t0)) + " ms, generation worker "
               + juce::String ((int) (t2 - t1)) + " ms");
}

void QuorvelAudioProcessor::prepareToPlay (double sampleRate, int samplesPerBlock)
{
    // A rate no host runs at (0, NaN, a garbage value) would size the delay lines
    // to nothing or to gigabytes: the chain stays unprepared and passes the audio
    // through, and playback keeps the rate it had.
    if (! (sampleRate >= lowestSampleRate && sampleRate <= highestSampleRate))
    {
        effectsPrepared.store (false);
        appendLog ("PREPARE refused: sample rate " + juce::String (sampleRate));
        return;
    }

    // The host must never see an exception from here: a scratch that cannot grow
    // leaves the previous one, and processBlock never reads past what it holds.
    try
    {
        const int n = std::max (samplesPerBlock, preparedScratchSamples);

        for (auto& phase : pumpPhase)
            phase.assign ((size_t) n, 0.0f);
        pumpSinceTrigger.fill (pumpIdleSamples);

        currentSampleRate = sampleRate;
        sharedSampleRate.exchange (sampleRate);

        if (laneScratch.getNumChannels() != 2 * laneCount || laneScratch.getNumSamples() != n)
            laneScratch.setSize (2 * laneCount, n);
        laneScratch.clear();

        for (int l = 0; l < laneCount; ++l)
        {
            for (auto& value : analyserRing[(size_t) l])
                value.store (0.0f, std::memory_order_relaxed);
            analyserWrite[(size_t) l].store (0, std::memory_order_relaxed);
        }
        prepareEffects (sampleRate);

        internalBeat = 0.0;
        lastStepIndex = -1;
        currentStep.exchange (-1);
        wasPlaying = false;
        hadHostPosition = false;
        expectedBeat = 0.0;

        for (int l = 0; l < laneCount; ++l)
        {
            auto& v = voices[(size_t) l];
            v.position = 0.0;
            v.active = false;
            v.entryPending = false;
            v.crossfadeLeft = 0;
            lanePlayPositions[(size_t) l].store (-1.0f, std::memory_order_relaxed);
        }
    }
    catch (const std::exception& e)
    {
        appendLog (juce::String ("PREPARE failed: ") + e.what());
    }
    catch (...)
    {
        appendLog ("PREPARE failed");
    }
}

void QuorvelAudioProcessor::releaseResources()
{
    // A host that closes the plug-in first lets go of its resources; a block
    // waiting for loop renders must not hold it up.
    endRenderWait();
}

const juce::String QuorvelAudioProcessor::getName() const { return "LUMBRANT"; }
double QuorvelAudioProcessor::getTailLengthSeconds() const { return 0.0; }
bool QuorvelAudioProcessor::acceptsMidi() const { return true; }
bool QuorvelAudioProcessor::producesMidi() const { return true; }
bool QuorvelAudioProcessor::isMidiEffect() const { return false; }
bool QuorvelAudioProcessor::hasEditor() const { return true; }
int QuorvelAudioProcessor::getNumPrograms() { return 1; }
int QuorvelAudioProcessor::getCurrentProgram() { return 0; }
void QuorvelAudioProcessor::setCurrentProgram (int) {}
// Hosts list the one program by this name; an empty name reads as a fault.
const juce::String QuorvelAudioProcessor::getProgramName (int) { return "Default"; }
void QuorvelAudioProcessor::changeProgramName (int, const juce::String&) {}

juce::AudioProcessorEditor* QuorvelAudioProcessor::createEditor()
{
    return new QuorvelAudioProcessorEditor (*this);
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new QuorvelAudioProcessor();
}
