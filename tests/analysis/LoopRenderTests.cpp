// renderLoopForGenerate: which samples get a render, the "LOOP lane" log line,
// the swing a render is made with and recorded as, a render stopped by the
// abort flag, the diagnostic dump, and a loaded loop heard at the host's tempo
// without a change of pitch.

#include "analysis/AbortFlag.h"
#include "processor/PluginProcessor.h"
#include "support/LoopFixtures.h"
#include "support/PlaybackRig.h"
#include "support/ProcessorHarness.h"
#include "support/SampleFiles.h"
#include "support/SignalMakers.h"
#include "support/StretchSignals.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>

using namespace lumbrant::test;

namespace
{
// The frame counts written out further down rest on this rate: two bars at 120 BPM last 4 s, which
// is 176400 frames.
constexpr double rate = 44100.0;

/** Two bars of 8th-note clicks at 120 BPM (4 s), stereo. */
std::vector<std::vector<float>> clickChannels()
{
    // The slots are sixteenths of a bar, so the even ones are the 8ths. Eight hits in each of two
    // bars give the 16 strong hits that the timing test looks for in the log line.
    LoopSpec shape;
    shape.bars = 2;
    return toStereo (clickLoop (shape, { 0, 2, 4, 6, 8, 10, 12, 14 }));
}

/** The newest log line that starts with "LOOP lane ", or empty. */
juce::String lastLoopLine()
{
    // Walks back from the end of the log, so that a test which renders more than once reads the
    // line of its last render.
    const auto lines = logLines();
    for (int i = lines.size(); --i >= 0;)
    {
        // Cuts the prefix before the first double space. Only the first one counts, because the
        // message itself separates its fields with double spaces. A line without any double space
        // becomes empty here and is passed over.
        const auto message = lines[i].fromFirstOccurrenceOf ("  ", false, false);
        if (message.startsWith ("LOOP lane "))
            return message;
    }
    return {};
}

// googletest builds a new fixture for each test, so no lane, tempo or swing carries over between
// tests. Cases looped over inside one test do share the processor, and must set again whatever
// they depend on.
struct LoopRender : ::testing::Test
{
    QuorvelAudioProcessor processor;

    // Writes the tempo straight into the processor without running a block. The two fields are
    // separate: a tempo can hold a value and still count as unknown, which is how the cases
    // without a tempo-following render are made.
    void setHost (double bpm, bool known)
    {
        processor.hostBpm = bpm;
        processor.hostTempoKnown = known;
    }

    // Runs the change with the lane lock held, so it should stay short. The index is not checked:
    // pass a real lane, 0 to 8.
    void setLane (int lane, const std::function<void (QuorvelAudioProcessor::SampleChannel&)>& change)
    {
        const juce::ScopedLock lock (processor.getLaneLock());
        change (processor.lanes[(size_t) lane]);
    }

    // semis and bpm are outputs: the pitch shift applied and the tempo the render was made for. A
    // bpm of 0 with a buffer means that only the pitch was changed; without a buffer it means that
    // nothing was rendered.
    QuorvelAudioProcessor::BufferPtr render (int lane, const QuorvelAudioProcessor::PreparedSample& prepared,
                                            double& semis, double& bpm)
    {
        return processor.renderLoopForGenerate (lane, prepared, semis, bpm, false);
    }
};
} // namespace

TEST_F (LoopRender, OnlyLoopsOfRealLanesAreRendered)
{
    // A known tempo that differs from the file's 120 BPM gives a reason to render, so each refusal
    // below comes from the sample or the lane and not from the host.
    setHost (128.0, true);
    auto oneShot = preparedLoop (clickChannels(), rate, 2, 120.0, "hit.wav");
    oneShot.isLoop = false;
    auto empty = preparedLoop (clickChannels(), rate, 2, 120.0, "empty.wav");
    empty.buffer = nullptr;
    const auto loop = preparedLoop (clickChannels(), rate, 2, 120.0, "loop.wav");

    struct Case
    {
        int lane;
        const QuorvelAudioProcessor::PreparedSample* prepared;
    };
    // Each case breaks one condition: not a loop, no buffer, a lane below the range, a lane just
    // above it. Lane 8 is the last real one.
    const Case cases[] = { { 3, &oneShot }, { 3, &empty }, { -1, &loop }, { 9, &loop } };
    for (const auto& c : cases)
    {
        clearLog();
        // Starting at 5 proves that a refusal writes zeros to both outputs. Starting at 0 would
        // also pass if they were left untouched.
        double semis = 5.0, bpm = 5.0;
        EXPECT_EQ (render (c.lane, *c.prepared, semis, bpm), nullptr);
        EXPECT_EQ (semis, 0.0);
        EXPECT_EQ (bpm, 0.0);
        EXPECT_TRUE (lastLoopLine().isEmpty()) << lastLoopLine();
    }
}

TEST_F (LoopRender, LogLineTellsWhatWasRenderedAndWhy)
{
    struct Case
    {
        const char* what;
        int lane;
        double fileBpm, hostBpm;
        bool hostKnown;
        // The key shift runs from the detected root 0 to targetRoot, and -1 asks for no key shift.
        // The tune is added to it.
        int tune, targetRoot;         // lane settings; the loop is detected in C minor
        double detectedCents;         // NaN: no cents measured
        const char* expectedStart;    // the line up to and including "semis=..."
        double expectedSemis, expectedBpm;
        bool rendered;
    };
    const double none = std::nan ("");
    // 160 / 64 = 2.5 is too far to stretch, so the loop keeps its tempo: with no shift there is
    // nothing to do (render=none), with a shift of 2 a buffer is made at its own tempo
    // (render=0.00). In the clamped case the tune gives 12, the key 6, and a loop detected 30
    // cents flat needs 0.3 more: 18.3, held at 18. Lane 3 takes its tune of 2 and leaves out the 6
    // of the key.
    const Case cases[] = {
        { "stretched", 8, 120.0, 128.0, true, 0, -1, none,
          "LOOP lane 8  loop.wav  bars=2  fileBpm=120.00  host=128.00  render=128.00  semis=0.0", 0.0, 128.0, true },
        { "host tempo unknown", 8, 120.0, 128.0, false, 0, -1, none,
          "LOOP lane 8  loop.wav  bars=2  fileBpm=120.00  host=128.00 (unknown)  render=none  semis=0.0", 0.0, 0.0, false },
        { "ratio 2.5, no shift", 5, 160.0, 64.0, true, 0, -1, none,
          "LOOP lane 5  loop.wav  bars=2  fileBpm=160.00  host=64.00  render=none  semis=0.0", 0.0, 0.0, false },
        { "ratio 2.5, shifted to D minor", 5, 160.0, 64.0, true, 0, 2, none,
          "LOOP lane 5  loop.wav  bars=2  fileBpm=160.00  host=64.00  render=0.00  semis=2.0", 2.0, 0.0, true },
        { "18.3 semitones are clamped to 18", 6, 120.0, 128.0, true, 12, 6, -30.0,
          "LOOP lane 6  loop.wav  bars=2  fileBpm=120.00  host=128.00  render=128.00  semis=18.0", 18.0, 128.0, true },
        { "a percussive lane ignores the key", 3, 120.0, 128.0, true, 2, 6, none,
          "LOOP lane 3  loop.wav  bars=2  fileBpm=120.00  host=128.00  render=128.00  semis=2.0", 2.0, 128.0, true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        setHost (c.hostBpm, c.hostKnown);
        setLane (c.lane, [&c] (auto& l)
        {
            l.category = -1;
            l.semitones = c.tune;
            l.targetRoot = c.targetRoot;
            l.targetMinor = true;
        });
        auto prepared = preparedLoop (clickChannels(), rate, 2, c.fileBpm, "loop.wav");
        prepared.keyValid = true;
        prepared.keyMinor = true;
        prepared.keyRoot = 0;
        // NaN marks a case without measured cents. It has to be tested with isnan, since NaN never
        // equals itself, and is replaced by 0 so that it cannot spread into the shift.
        prepared.keyCentsValid = ! std::isnan (c.detectedCents);
        prepared.keyCents = prepared.keyCentsValid ? c.detectedCents : 0.0;

        clearLog();
        double semis = 0.0, bpm = 0.0;
        const auto result = render (c.lane, prepared, semis, bpm);
        EXPECT_EQ (result != nullptr, c.rendered);
        EXPECT_DOUBLE_EQ (semis, c.expectedSemis);
        EXPECT_DOUBLE_EQ (bpm, c.expectedBpm);

        const auto line = lastLoopLine();
        // Including the next field's name pins the end of the semis value: without it, "semis=2.0"
        // would also match "semis=2.05". The alignment and residual values are measured, so only
        // their presence is checked here.
        EXPECT_TRUE (line.startsWith (juce::String (c.expectedStart) + "  alignMs=")) << line;
        EXPECT_TRUE (line.contains ("  residualMs=")) << line;
    }
}

TEST_F (LoopRender, StretchedLoopLineCarriesTheTimingPieces)
{
    setHost (128.0, true);
    clearLog();
    double semis = 0.0, bpm = 0.0;
    ASSERT_NE (render (8, preparedLoop (clickChannels(), rate, 2, 120.0, "loop.wav"), semis, bpm), nullptr);

    // residualMs=<offset>  strongHits=<n> off>2ms=<n>, the closed-loop piece of
    // a measured percussive render and the drift of an analysed one.
    const auto line = lastLoopLine();
    // Takes the value up to the next double space. The allowed characters admit a signed decimal
    // and rule out the "n/a" of a loop that could not be measured.
    const auto residual = line.fromFirstOccurrenceOf ("  residualMs=", false, false);
    EXPECT_TRUE (residual.upToFirstOccurrenceOf ("  ", false, false).containsOnly ("-0123456789.")) << line;
    EXPECT_TRUE (residual.contains ("  strongHits=16 off>2ms=0")) << line;
    EXPECT_TRUE (line.contains ("  closedLoop first=")) << line;
    EXPECT_TRUE (line.contains ("ms best=")) << line;
    EXPECT_TRUE (line.contains ("  drift=")) << line;
    EXPECT_TRUE (line.endsWith ("ms")) << line;

    // A loop too short to measure says so.
    clearLog();
    // 12000 samples at 8 kHz last 1.5 s, exactly one bar at 160 BPM. The host is set to the same
    // tempo, and a buffer is still expected: equal tempos do not skip the render.
    const auto shortLoop = preparedLoop ({ stretch::makeSine (220.0, 12000, 8000.0) }, 8000.0, 1, 160.0, "short.wav");
    setHost (160.0, true);
    ASSERT_NE (render (8, shortLoop, semis, bpm), nullptr);
    EXPECT_TRUE (lastLoopLine().contains ("  residualMs=n/a")) << lastLoopLine();
}

TEST_F (LoopRender, RenderUsesAndReportsTheSwingItWasAskedFor)
{
    setHost (128.0, true);
    processor.swing = 0.2f;
    // Differs from the swing in force, so that a render which picked up the prefetch's value by
    // mistake would report 0.6 where 0.2 is expected.
    processor.prefetchSwing = 0.6f; // a prefetch runs meanwhile
    const auto prepared = preparedLoop (clickChannels(), rate, 2, 120.0, "loop.wav");

    struct Case
    {
        float asked, expected;
    };
    // A negative value asks for the swing in force, here 0.2. Zero is a real request for no swing
    // and must not fall back to 0.2.
    const Case cases[] = { { -1.0f, 0.2f }, { 0.6f, 0.6f }, { 0.0f, 0.0f } };
    for (const auto& c : cases)
    {
        double semis = 0.0, bpm = 0.0;
        // No case expects -5, so a call that never reports its swing fails the comparison.
        float used = -5.0f;
        EXPECT_NE (processor.renderLoopForGenerate (8, prepared, semis, bpm, false, c.asked, &used), nullptr);
        EXPECT_EQ (used, c.expected);
    }

    // A user's load during the prefetch renders with, and records, the swing in force.
    const auto folder = freshFolder ("swing");
    const auto file = writeWav (folder.getChildFile ("top loop 120bpm.wav"), clickChannels(), rate);
    // loadSample takes no swing argument, so what the lane records shows which swing the load
    // chose by itself.
    ASSERT_TRUE (processor.loadSample (8, file));
    const juce::ScopedLock lock (processor.getLaneLock());
    EXPECT_EQ (processor.lanes[8].loopRenderedSwing, 0.2f);
    EXPECT_DOUBLE_EQ (processor.lanes[8].loopRenderedBpm, 128.0);
}

TEST_F (LoopRender, RaisedAbortFlagGivesNoRenderAndTheLaneKeepsItsSound)
{
    setHost (128.0, true);
    const auto folder = freshFolder ("abort");
    const auto first = writeWav (folder.getChildFile ("first loop 120bpm.wav"), clickChannels(), rate);
    // A steady tone of the same 4 s length as the clicks: a sound plainly unlike the first, under
    // another name.
    const auto second = writeWav (folder.getChildFile ("second loop 120bpm.wav"),
                                  { stretch::makeSine (220.0, 176400, rate) }, rate);
    ASSERT_TRUE (processor.loadSample (8, first));
    QuorvelAudioProcessor::BufferPtr before;
    {
        const juce::ScopedLock lock (processor.getLaneLock());
        // Keeps the lane's buffer for the comparison at the end, which asks for the same buffer
        // and not merely for equal audio.
        before = processor.lanes[8].current;
    }
    ASSERT_NE (before, nullptr);

    // Raised before the job begins, so the outcome does not depend on timing. It is declared
    // outside the job's scope because the job holds its address and must end first.
    std::atomic<bool> stop { true };
    {
        const QuorvelAbort::ScopedJob job (&stop, 8);
        double semis = 0.0, bpm = 0.0;
        const auto prepared = preparedLoop (clickChannels(), rate, 2, 120.0, "loop.wav");
        EXPECT_EQ (render (8, prepared, semis, bpm), nullptr);
        EXPECT_EQ (bpm, 0.0);
        // A stopped load has to report failure, so that the caller does not take the old sound for
        // the new one.
        EXPECT_FALSE (processor.loadSample (8, second));
    }

    // The sound and the name are checked together: a load that gave up halfway could otherwise
    // leave the old audio under the new file's name.
    const juce::ScopedLock lock (processor.getLaneLock());
    EXPECT_EQ (processor.lanes[8].current, before);
    EXPECT_EQ (processor.lanes[8].name, "first loop 120bpm.wav");
}

TEST_F (LoopRender, DumpIsWrittenOnlyWhileTheSwitchFileExists)
{
    // Has to stand before the library path is asked for, so that the dump folder lies in the
    // temporary home, and has to live until the test ends.
    const ScopedTempHome home;
    setHost (128.0, true);
    const auto dump = QuorvelAudioProcessor::libraryIndexFile().getSiblingFile ("dump");
    ASSERT_TRUE (dump.createDirectory());
    const auto prepared = preparedLoop (clickChannels(), rate, 2, 120.0, "loop.wav");
    double semis = 0.0, bpm = 0.0;

    // No switch file: nothing is written.
    ASSERT_NE (render (2, prepared, semis, bpm), nullptr);
    // The folder alone does not switch the dump on; the file ON.txt inside it does.
    EXPECT_EQ (dump.getNumberOfChildFiles (juce::File::findFiles), 0);

    ASSERT_TRUE (dump.getChildFile ("ON.txt").replaceWithText ("on"));
    ASSERT_NE (render (2, prepared, semis, bpm), nullptr);

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    struct Case
    {
        const char* file;
        int frames;
    };
    // The source keeps its 176400 frames. The render is shortened by the tempo ratio: 176400 * 120
    // / 128 = 165375.
    const Case cases[] = { { "lane2_source.wav", 176400 }, { "lane2_render.wav", 165375 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.file);
        std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (dump.getChildFile (c.file)));
        ASSERT_NE (reader, nullptr);
        EXPECT_EQ (reader->numChannels, 2u);
        EXPECT_EQ (reader->bitsPerSample, 24u);
        EXPECT_EQ (reader->sampleRate, rate);
        EXPECT_EQ (reader->lengthInSamples, c.frames);
    }
    juce::MemoryBlock info;
    ASSERT_TRUE (dump.getChildFile ("lane2_info.txt").loadFileAsData (info));
    // The text is compared whole, so the order of the fields, their decimals and the CRLF line
    // ends are all part of the expected format.
    EXPECT_EQ (info.toString(), "loop.wav\r\nbars=2\r\nfileBpm=120.000\r\nhostBpm=128.000\r\nrate=44100.0\r\n");

    // Only the source and the info of a loop that was not rendered.
    for (const auto& file : dump.findChildFiles (juce::File::findFiles, false, "lane*"))
        file.deleteFile();
    // The earlier files are gone by now, so whatever is found was written by this call. ON.txt
    // does not match "lane*" and stays, which keeps the dump on.
    setHost (128.0, false);
    EXPECT_EQ (render (2, prepared, semis, bpm), nullptr);
    EXPECT_TRUE (dump.getChildFile ("lane2_source.wav").existsAsFile());
    EXPECT_FALSE (dump.getChildFile ("lane2_render.wav").existsAsFile());
    EXPECT_TRUE (dump.getChildFile ("lane2_info.txt").existsAsFile());
}

TEST_F (LoopRender, LoadedToneLoopKeepsItsPitchUnderAFasterHost)
{
    // Beat-locked playback fits a loop's length to the host's bars, so a loop
    // left at 120 BPM under a host at 128 would sound 6.7 % sharp: the load must
    // render it to the host's tempo first.
    HostRun host (processor, rate, 128.0, 2, 512);
    // Must come before the load: with the tempo still unknown, the loop would get no render to
    // follow the host.
    host.render (8192, 512); // the host's tempo reaches the processor
    ASSERT_TRUE (processor.hostTempoKnown.load());

    const auto folder = freshFolder ("tone");
    const auto file = writeWav (folder.getChildFile ("tone loop 120bpm.wav"),
                                toStereo (stretch::makeSine (440.0, 176400, rate)), rate);
    ASSERT_TRUE (processor.loadSample (8, file));
    {
        const juce::ScopedLock lock (processor.getLaneLock());
        EXPECT_DOUBLE_EQ (processor.lanes[8].loopRenderedBpm, 128.0);
        ASSERT_NE (processor.lanes[8].current, nullptr);
        // The length confirms the recorded tempo: 4 s at 120 BPM become 3.75 s at 128, or 165375
        // frames.
        EXPECT_EQ (processor.lanes[8].current->getNumSamples(), 165375);
    }

    const auto out = host.render (3 * 44100, 512);
    // The play head belongs to the local host, which is destroyed before the fixture's processor,
    // so the processor must let go of it first.
    processor.setPlayHead (nullptr);
    std::vector<float> left (out.getReadPointer (0), out.getReadPointer (0) + out.getNumSamples());
    // Leaves out the first second and measures the two that follow, away from the start of
    // playback.
    const double hz = stretch::measureFrequency (left, 44100, 3 * 44100, rate);
    // The tolerance is 2.2 Hz. Played without a render, the tone would come out at 440 * 128 / 120
    // = 469.3 Hz, far outside it.
    EXPECT_NEAR (hz, 440.0, 0.005 * 440.0);
}

TEST_F (LoopRender, ChordLoopFollowsTheHostTempoAndTheTargetKey)
{
    // Sustained chords over a bass note on every beat, detected as A minor, on
    // the synth lane: the render keeps the chords' pitch whatever the tempo,
    // moves it only by the key shift, and keeps the bass notes on the beats.
    struct Case
    {
        double fileBpm, hostBpm;
        int targetRoot; // minor keys; A = 9
        double semis;
    };
    // The shift takes the shorter way round the octave: from A (9) to C (0) is -9, which becomes
    // +3, and to D (2) is -7, which becomes +5. To E (4), -5 is already the shorter way and stays
    // negative. The tempos cover both speeding up and slowing down.
    const Case cases[] = {
        { 120.0, 128.0, 0, 3.0 },  // A minor to C minor
        { 120.0, 128.0, 9, 0.0 },
        { 124.0, 132.0, 9, 0.0 },
        { 124.0, 110.0, 9, 0.0 },
        { 124.0, 110.0, 4, -5.0 }, // to E minor
        { 120.0, 104.0, 2, 5.0 },  // to D minor
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::to_string (c.fileBpm) + " -> " + std::to_string (c.hostBpm) + " bpm, key shift "
                      + std::to_string (c.semis));
        const auto loop = stretch::makeChordBassLoop (c.fileBpm, rate);
        auto prepared = preparedLoop (loop.channels, rate, 2, c.fileBpm, "Synth Chords Am 120bpm.wav");
        prepared.keyValid = true;
        prepared.keyRoot = 9;
        prepared.keyMinor = true;
        setHost (c.hostBpm, true);
        setLane (6, [&] (QuorvelAudioProcessor::SampleChannel& l)
        {
            l.semitones = 0;
            l.targetRoot = c.targetRoot;
            l.targetMinor = true;
        });

        double semis = 0.0, bpm = 0.0;
        const auto out = render (6, prepared, semis, bpm);
        ASSERT_NE (out, nullptr);
        EXPECT_DOUBLE_EQ (semis, c.semis);
        EXPECT_DOUBLE_EQ (bpm, c.hostBpm);

        std::vector<double> wanted;
        // Each source peak is moved by the key shift alone, with no tempo in the factor: 3
        // semitones multiply by 2^(3/12), about 1.189. Ten are taken against five from the render,
        // so a peak may change its rank in loudness and still find its partner.
        for (double hz : stretch::strongestPeaksHz (loop.channels[0], rate, 10))
            wanted.push_back (hz * std::pow (2.0, c.semis / 12.0));
        const auto mono = monoOf (*out);
        EXPECT_LE (stretch::worstPeakMismatch (stretch::strongestPeaksHz (mono, rate, 5), wanted), 0.005);

        const auto attacks = stretch::clickAttacks (mono, rate);
        // Two bars of four beats give eight bass notes. The count is checked apart from the
        // timing, because a lost note would leave the remaining ones on the grid.
        EXPECT_EQ (attacks.size(), 8u);
        // The grid is the render's own length cut into 32 sixteenths. At 128 BPM a step is 165375
        // / 32, about 5168 samples or 117 ms, and an attack may stray from it by 1 ms.
        EXPECT_LE (worstAttackOffGridMs (attacks, out->getNumSamples(), 32, rate), 1.0);
    }
}
