/*
 * Pins what a processor shows from construction to destruction: its published lane defaults, the
 * facts it reports to the host, its log lines, the joining of its worker threads and the scratch
 * sized by prepareToPlay. Worker hooks reach only the next processor constructed, so a test sets
 * them before it builds one. Tests of the closing log clear the log, let an inner scope destroy
 * the processor, then read the lines, because the destructor writes the last of them.
 */
#include "support/ProcessorHarness.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <system_error>
#include <thread>

using lumbrant::test::logLines;

namespace
{
// Searches from line `from` itself and gives -1 when nothing matches. Callers pass the previous
// hit as `from` and then compare with EXPECT_GT, so one line can't count for two stages.
int indexOfLineContaining (const juce::StringArray& lines, const juce::String& text, int from = 0)
{
    for (int i = from; i < lines.size(); ++i)
        if (lines[i].contains (text))
            return i;
    return -1;
}
} // namespace

TEST (Lifecycle, NewProcessorPublishesTheLaneDefaults)
{
    QuorvelAudioProcessor processor;
    const auto snapshot = lumbrant::test::publishedSnapshot (processor);
    const auto& ch = snapshot.channels;

    // Collects the indexes of the set steps, so a failed comparison prints the whole pattern.
    auto stepsOn = [] (const QuorvelAudioProcessor::RenderChannel& c)
    {
        std::vector<int> on;
        for (int s = 0; s < 32; ++s)
            if (c.steps[(size_t) s])
                on.push_back (s);
        return on;
    };
    // All 32 stored steps are compared although the pattern length is 16: the second half repeats
    // the first, as 0, 4, 8, 12 returns as 16, 20, 24, 28.
    EXPECT_EQ (stepsOn (ch[0]), (std::vector<int> { 0, 4, 8, 12, 16, 20, 24, 28 }));
    EXPECT_EQ (stepsOn (ch[1]), (std::vector<int> { 4, 12, 20, 28 }));
    EXPECT_EQ (stepsOn (ch[2]), (std::vector<int> { 2, 6, 10, 14, 18, 22, 26, 30 }));
    for (int l = 3; l < 9; ++l)
        EXPECT_TRUE (stepsOn (ch[(size_t) l]).empty());

    // Lane 8 publishes a category other than its index, so the loop below stops at lane 7.
    EXPECT_EQ (ch[8].category, 9);
    for (int l = 0; l < 8; ++l)
        EXPECT_EQ (ch[(size_t) l].category, l) << "an unset category plays as the lane's own index";

    // Lane gains in decibels; the snapshot holds them as linear factors. Lane 6 at -20 dB gives
    // 10^(-20/20) = 0.1.
    const float gainsDb[] = { -10, -15, -15, -18, -18, -13, -20, -15, -16 };
    for (int l = 0; l < 9; ++l)
    {
        EXPECT_NEAR (ch[(size_t) l].volume, std::pow (10.0f, gainsDb[l] / 20.0f), 1.0e-6f);
        EXPECT_EQ (ch[(size_t) l].patternLength, 16);
        EXPECT_EQ (ch[(size_t) l].current, nullptr);
    }

    // The checks above read a local snapshot; from here the processor's own lanes are read, so the
    // lock is held to the end. Declared after the processor, it is released before the processor
    // is destroyed.
    const juce::ScopedLock lock (processor.getLaneLock());
    for (int l : { 5, 6, 7 })
    {
        // Root 9 with minor is A minor, counting semitones from C; the -1 of lane 0 lies outside
        // the range 0 to 11.
        EXPECT_EQ (processor.lanes[(size_t) l].targetRoot, 9);
        EXPECT_TRUE (processor.lanes[(size_t) l].targetMinor);
    }
    EXPECT_EQ (processor.lanes[0].targetRoot, -1);
    EXPECT_EQ (processor.stepCount.load(), 32);

    // A lane keeps its own depth even while its pump is off, as lane 6 does with 0.45; release,
    // shape and source are the same for the five lanes listed.
    const struct { int lane; bool on; float depth; } pumps[] = {
        { 5, true, 0.6f }, { 6, false, 0.45f }, { 7, false, 0.25f }, { 8, false, 0.3f }, { 0, false, 0.0f }
    };
    for (const auto& p : pumps)
    {
        const auto& pump = processor.lanes[(size_t) p.lane].pump;
        EXPECT_EQ (pump.on, p.on);
        EXPECT_FLOAT_EQ (pump.depth, p.depth);
        EXPECT_FLOAT_EQ (pump.release, 0.5f);
        EXPECT_EQ (pump.shape, 0);
        EXPECT_EQ (pump.source, -1);
    }
}

TEST (Lifecycle, AnEmptyLaneKeepsItsEffectAndEqualiserDefaults)
{
    QuorvelAudioProcessor processor;
    const juce::ScopedLock lock (processor.getLaneLock());
    const auto& lane = processor.lanes[3];
    EXPECT_FALSE (lane.eqOn);
    for (const auto& set : lane.eqBands)
    {
        EXPECT_EQ (set[0].type, QuorvelEq::lowCut);
        EXPECT_FALSE (set[0].on);
        EXPECT_EQ (set[0].slope, 2);
        EXPECT_EQ (set[7].type, QuorvelEq::highShelf);
        for (const auto& band : set)
            EXPECT_EQ (band.gain, 0.0f);
    }
    // Whole numbers of this size are exact in a float, so plain equality is enough.
    const float delayDefaults[] = { 2, 375, 40, 0, 100, 8000, 25, 0 };
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ (lane.fx[QuorvelFx::delay].v[i], delayDefaults[i]);
    for (const auto& fx : lane.fx)
        EXPECT_FALSE (fx.on);
    EXPECT_EQ (lane.stepVel[7], 100);
    EXPECT_EQ (lane.stepDelay[7], 0);
    EXPECT_FALSE (lane.shaper.on);
    EXPECT_FLOAT_EQ (lane.shaper.ceiling, -0.3f);
}

TEST (Lifecycle, HostFacingFacts)
{
    QuorvelAudioProcessor processor;
    EXPECT_EQ (processor.getName(), "LUMBRANT");
    EXPECT_EQ (processor.getNumPrograms(), 1);
    EXPECT_EQ (processor.getProgramName (0), "Default");
    EXPECT_EQ (processor.getTailLengthSeconds(), 0.0);
    EXPECT_TRUE (processor.acceptsMidi());
    EXPECT_TRUE (processor.producesMidi());
    EXPECT_FALSE (processor.isMidiEffect());
    EXPECT_EQ (processor.getTotalNumInputChannels(), 0);
    EXPECT_EQ (processor.getTotalNumOutputChannels(), 2);
    EXPECT_EQ (processor.getParameters().size(), 81);
    // WIDTH, MAGIC and AUTO FIX came last, so the earlier parameters kept their indexes.
    EXPECT_EQ (dynamic_cast<juce::RangedAudioParameter*> (processor.getParameters()[54])->paramID, "st0_width");
}

TEST (Lifecycle, WritesItsLoadAndCloseLinesInOrder)
{
    lumbrant::test::clearLog();
    {
        QuorvelAudioProcessor processor;
    }
    const auto lines = logLines();
    const int formats = indexOfLineContaining (lines, "  AUDIO FORMATS: WAV file, AIFF file, FLAC file, Ogg-Vorbis file, MP3 file");
    const int loaded = indexOfLineContaining (lines, "  PLUGIN LOADED  build ", formats);
    const int begin = indexOfLineContaining (lines, "  CLOSE begin  library worker: ", loaded);
    // The two spaces after CLOSE keep this text from matching the "CLOSE begin" line, where the
    // search starts.
    const int done = indexOfLineContaining (lines, "  CLOSE  library worker ", begin);
    // With the first index at least 0, the strict increases below also prove that the later lines
    // were found.
    EXPECT_GE (formats, 0);
    EXPECT_GT (loaded, formats);
    EXPECT_GT (begin, loaded);
    EXPECT_GT (done, begin);
    EXPECT_TRUE (lines[begin].matchesWildcard ("*CLOSE begin  library worker: *  generation worker: *", false));
    EXPECT_TRUE (lines[done].matchesWildcard ("*CLOSE  library worker * ms, generation worker * ms", false));
}

TEST (Lifecycle, ShutdownWaitsForABusyLibraryWorkerAndSaysSoEverySecond)
{
    lumbrant::test::clearLog();
    std::atomic<bool> sawStop { false };
    double closeStarted = 0.0;
    {
        QuorvelAudioProcessor::WorkerHooks hooks;
        // The body polls the stop flag, then stays busy for 2200 ms: long enough to pass the 1000
        // and 2000 ms reports, too short for one at 3000.
        hooks.libraryBody = [&] (QuorvelAudioProcessor& p)
        {
            p.libraryWorkerStage.store ("stubborn job");
            while (! p.libraryStop.load())
                std::this_thread::sleep_for (std::chrono::milliseconds (5));
            sawStop = true;
            // A job that ignores the stop flag for a while.
            std::this_thread::sleep_for (std::chrono::milliseconds (2200));
        };
        QuorvelAudioProcessor::setNextWorkerHooks (hooks);
        QuorvelAudioProcessor processor;
        // Without this wait the processor could begin closing before the body had set its stage,
        // and the log would name another one.
        ASSERT_TRUE (lumbrant::test::waitFor ([&] { return juce::String (processor.libraryWorkerStage.load()) == "stubborn job"; }, 5000));
        closeStarted = juce::Time::getMillisecondCounterHiRes();
    }
    const double closeMs = juce::Time::getMillisecondCounterHiRes() - closeStarted;
    EXPECT_TRUE (sawStop);
    EXPECT_GE (closeMs, 2200.0);

    const auto lines = logLines();
    const int begin = indexOfLineContaining (lines, "CLOSE begin  library worker: stubborn job  generation worker: ");
    const int first = indexOfLineContaining (lines, "  CLOSE waiting 1000 ms  stage: stubborn job", begin);
    const int second = indexOfLineContaining (lines, "  CLOSE waiting 2000 ms  stage: stubborn job", first);
    const int done = indexOfLineContaining (lines, "  CLOSE  library worker ", second);
    EXPECT_GE (begin, 0);
    EXPECT_GT (first, begin);
    EXPECT_GT (second, first);
    EXPECT_GT (done, second);
    EXPECT_EQ (indexOfLineContaining (lines, "CLOSE waiting 3000"), -1);
}

TEST (Lifecycle, AFailedWorkerStartStopsTheOtherWorkerBeforeFailing)
{
    std::atomic<bool> libraryRan { false }, libraryReturned { false };
    QuorvelAudioProcessor::WorkerHooks hooks;
    hooks.failGenerationStart = true;
    hooks.libraryBody = [&] (QuorvelAudioProcessor& p)
    {
        libraryRan = true;
        std::unique_lock<std::mutex> lock (p.libraryMutex);
        // The predicate is checked before sleeping, so a stop raised before this wait is not
        // missed.
        p.libraryWake.wait (lock, [&] { return p.libraryStop.load(); });
        libraryReturned = true;
    };
    QuorvelAudioProcessor::setNextWorkerHooks (hooks);

    // A constructor that throws never gets its destructor run, so it must stop and join the
    // running library worker itself.
    EXPECT_THROW ({ QuorvelAudioProcessor processor; }, std::system_error);
    EXPECT_TRUE (libraryRan);
    EXPECT_TRUE (libraryReturned) << "the library worker must be joined before the constructor fails";

    // The hooks were used once: the next processor starts normally.
    QuorvelAudioProcessor healthy;
    EXPECT_NE (healthy.publishedRender.load(), nullptr);
}

TEST (Lifecycle, PrepareSizesScratchForTheLargestBlockAndKeepsIt)
{
    QuorvelAudioProcessor processor;
    processor.prepareToPlay (48000.0, 512);
    EXPECT_EQ (processor.laneScratch.getNumChannels(), 18);
    // A host block of 512 still gets 8192 samples; a larger one, such as 16384 below, raises the
    // size. The 18 channels are two for each of nine lanes.
    EXPECT_EQ (processor.laneScratch.getNumSamples(), 8192);
    for (const auto& phase : processor.pumpPhase)
        EXPECT_EQ (phase.size(), 8192u);
    EXPECT_EQ (processor.sharedSampleRate.load(), 48000.0);

    const float* before = processor.laneScratch.getReadPointer (0);
    processor.prepareToPlay (48000.0, 512);
    EXPECT_EQ (processor.laneScratch.getReadPointer (0), before) << "same size, same allocation";

    processor.prepareToPlay (44100.0, 16384);
    EXPECT_EQ (processor.laneScratch.getNumSamples(), 16384);
    // Preparing leaves no current step and no lane position: both read -1.
    EXPECT_EQ (processor.currentStep.load(), -1);
    for (const auto& position : processor.lanePlayPositions)
        EXPECT_EQ (position.load(), -1.0f);
}

TEST (Lifecycle, CreatesAnEditorBoundToItself)
{
    QuorvelAudioProcessor processor;
    EXPECT_TRUE (processor.hasEditor());
    // The caller owns the new editor; declared after the processor, it is destroyed first.
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());
    ASSERT_NE (editor, nullptr);
    EXPECT_EQ (editor->getAudioProcessor(), &processor);
    EXPECT_GT (editor->getWidth(), 0);
}
