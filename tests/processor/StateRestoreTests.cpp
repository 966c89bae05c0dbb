// Restoring a saved state: a session comes back as it was (the same bytes when
// saved again, the same audio per lane), the rules that span several values, and
// a table of damaged and hostile blocks that each leave a consistent processor.

#include "processor/EditLog.h"
#include "processor/PluginProcessor.h"
#include "processor/StateAudioText.h"
#include "support/EditFixtures.h"
#include "support/GenerationFixtures.h"
#include "support/LoopFixtures.h"
#include "support/PlaybackRig.h"
#include "support/ProcessorHarness.h"
#include "support/SampleFiles.h"
#include "support/SignalMakers.h"
#include "support/StateFixtures.h"
#include "support/TempHome.h"

#include "library/SampleCategory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <set>
#include <sys/stat.h>

using namespace lumbrant::test;

namespace
{
using Processor = QuorvelAudioProcessor;
using Lane = Processor::SampleChannel;

// Members are built in order and destroyed in reverse, so the temporary home is in place before
// the processor's constructor runs and is still there when its destructor does. Swapping the two
// would break that.
struct FreshProcessor
{
    ScopedTempHome home;
    Processor processor;
};

// Looks at the root's direct children and returns the first match, so with a duplicated lane it
// finds the earlier element. A TUNE without a channel reads as -1 and matches no lane. The result
// is null when the lane is absent, and most callers use it unchecked on documents made from a full
// saved state.
juce::XmlElement* laneElement (juce::XmlElement& root, int lane)
{
    for (auto* tune : root.getChildWithTagNameIterator ("TUNE"))
        if (tune->getIntAttribute ("channel", -1) == lane)
            return tune;
    return nullptr;
}

/** A mono buffer of `frames` frames of a soft sine. */
std::shared_ptr<juce::AudioBuffer<float>> toneBuffer (int channels, int frames, float level = 0.5f)
{
    // All channels get the same sine. Frame i holds level * sin (0.02 * i), so a test can work out
    // a sample by hand, and one cycle takes about 314 frames.
    auto audio = std::make_shared<juce::AudioBuffer<float>> (channels, frames);
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < frames; ++i)
            audio->setSample (c, i, level * (float) std::sin (0.02 * i));
    return audio;
}

// Writes no checksum, which a restore accepts as it does for an older state. The returned element
// lets a caller add one, or overwrite the frames or channels so that they no longer agree with the
// data.
juce::XmlElement* addEditedAudio (juce::XmlElement& tune, const juce::AudioBuffer<float>& audio, const char* cuts = "")
{
    auto* e = tune.createNewChildElement ("EDITED_AUDIO");
    e->setAttribute ("frames", audio.getNumSamples());
    e->setAttribute ("channels", audio.getNumChannels());
    e->setAttribute ("data", QuorvelStateText::encodeAudio (audio));
    e->setAttribute ("cuts", cuts);
    return e;
}

// The ops are identical, and `active` is written as given, even beyond the number of ops, so that
// a test can state a position the log does not have.
juce::XmlElement* addEditLog (juce::XmlElement& tune, int ops, int active)
{
    auto* log = tune.createNewChildElement ("EDIT_LOG");
    log->setAttribute ("active", active);
    for (int i = 0; i < ops; ++i)
    {
        auto* op = log->createNewChildElement ("OP");
        op->setAttribute ("t", 3);
        op->setAttribute ("a", 0.1);
        op->setAttribute ("b", 0.2);
    }
    return log;
}

double rmsDb (const juce::AudioBuffer<float>& audio)
{
    // Takes the mean of the channels' RMS levels and turns it into decibels.
    double sum = 0.0;
    for (int c = 0; c < audio.getNumChannels(); ++c)
        sum += (double) audio.getRMSLevel (c, 0, audio.getNumSamples());
    // The floor of 1e-9 puts silence at -180 dB. Without it two silent lanes would give minus
    // infinity each, and their difference would be NaN, which fails EXPECT_NEAR. The inner maximum
    // avoids dividing by zero channels.
    return 20.0 * std::log10 (std::max (sum / std::max (1, audio.getNumChannels()), 1.0e-9));
}

/** The lane alone, played for two bars at 124 bpm. */
juce::AudioBuffer<float> laneAlone (Processor& p, int lane)
{
    // Sets the solo of all lanes, so whatever was soloed before is lost and this lane stays soloed
    // after the call.
    for (int l = 0; l < Processor::laneCount; ++l)
        p.setChannelSolo (l, l == lane);
    HostRun run (p, 44100.0, 124.0);
    // Eight beats at 124 bpm are 8 * 60 / 124 * 44100 = 170709.7 frames, rounded to 170710.
    auto audio = run.render ((int) std::lround (2 * 4 * 60.0 / 124.0 * 44100.0), 512);
    // The run is local to this function, so the processor is left without a play head before the
    // run ends.
    p.setPlayHead (nullptr);
    return audio;
}
} // namespace

TEST (StateRestore, ASessionComesBackAsItWas)
{
    const auto files = writeSessionFiles (freshFolder ("state-session"));
    juce::MemoryBlock saved;
    std::unique_ptr<FreshProcessor> first = std::make_unique<FreshProcessor>();
    // The saved bytes and the sound of this processor are both the reference, so it has to stay
    // alive until the lanes have been compared below.
    buildEditedSession (first->processor, files);
    // The session's swing asks for new loop renders: both sides play settled loops.
    ASSERT_TRUE (waitForLoopRenders (first->processor, 20000));
    saved = savedState (first->processor);

    FreshProcessor second;
    // The tempo is told before the restore so that the loops are prepared for 124 bpm, the tempo
    // at which laneAlone plays both sides.
    primeHostTempo (second.processor, 124.0);
    restoreState (second.processor, saved);
    ASSERT_TRUE (waitForLoopRenders (second.processor, 20000));
    EXPECT_EQ (inconsistency (second.processor), "");
    const auto again = savedState (second.processor);
    // Compares size and content, so a changed attribute order or number format fails as well as a
    // lost value. It stands before laneAlone, which changes the solos. A failure prints the first
    // 400 characters of the text.
    EXPECT_TRUE (again == saved) << stateText (again).substring (0, 400);

    // Every lane sounds as it did: level within 0.1 dB, attacks within 1 ms.
    for (int lane = 0; lane < Processor::laneCount; ++lane)
    {
        const auto before = laneAlone (first->processor, lane);
        const auto after = laneAlone (second.processor, lane);
        EXPECT_NEAR (rmsDb (after), rmsDb (before), 0.1) << "lane " << lane;
        const auto attacksBefore = attacksOf (monoOf (before), 44100.0);
        const auto attacksAfter = attacksOf (monoOf (after), 44100.0);
        // The counts must agree before the loop below uses indices of one list on the other.
        ASSERT_EQ (attacksAfter.size(), attacksBefore.size()) << "lane " << lane;
        // Attack positions are in frames: 44.1 of them are 1 ms at 44100 Hz.
        for (size_t k = 0; k < attacksBefore.size(); ++k)
            EXPECT_NEAR (attacksAfter[k], attacksBefore[k], 44.1) << "lane " << lane << " attack " << k;
    }
}

TEST (StateRestore, TheReloadIsPreparedForTheRestoredCategoryAndKey)
{
    // A bass loop on the hat lane, saved while that lane was set to BASS: it comes
    // back shifted to the target key at once, not as a hat that ignores the key.
    const auto folder = freshFolder ("state-category");
    const auto bass = writeGrooveLoop (folder.getChildFile ("Bass Loop 124bpm.wav"), GrooveSound::bass, 124.0);
    juce::MemoryBlock saved;
    double shift = 0.0;
    {
        FreshProcessor first;
        primeHostTempo (first.processor, 124.0);
        // The category and the key are set before the load, so that the load already prepares the
        // loop as a bass with a target key.
        first.processor.setChannelCategory (2, SampleCategory::bass);
        first.processor.setChannelTargetKey (2, 2, true); // D minor
        ASSERT_TRUE (first.processor.loadSample (2, bass));
        // The shift is kept outside the block because the first processor is gone by the time the
        // second one is compared with it.
        shift = first.processor.getChannelKeyShift (2);
        saved = savedState (first.processor);
    }
    // With a shift of 0 the comparisons below would also hold for a lane that ignores its key.
    ASSERT_NE (shift, 0.0);

    FreshProcessor second;
    primeHostTempo (second.processor, 124.0);
    restoreState (second.processor, saved);
    EXPECT_EQ (second.processor.getChannelCategory (2), SampleCategory::bass);
    EXPECT_DOUBLE_EQ (second.processor.getChannelKeyShift (2), shift);
    const juce::ScopedLock lock (second.processor.getLaneLock());
    // getChannelKeyShift tells what the lane should be shifted by, while this field tells what its
    // present render was made with. Both must agree straight after the restore. The field is read
    // under the lane lock.
    EXPECT_DOUBLE_EQ (second.processor.lanes[2].loopRenderedPitch, shift);
}

// The saved tempo of the first fit has to decide. By ratio, 100 is nearer to 80 (1.25) than to 160
// (1.6), but the assumed 128 is nearer to 160 (1.25 against 1.6), and so is 150. A restore that
// fitted the loop anew would therefore take two bars in both rounds.
TEST (StateRestore, ALoopFittedByItsLengthComesBackWithTheBarsItWasSavedWith)
{
    // A 3 s loop whose name gives no tempo is one bar at 80 BPM or two at 160; a
    // load with the host at 100 BPM takes the bar. Restored before the host has
    // told a tempo (when 128 is assumed), or with the host at another tempo, it
    // must come back as it was saved and play the render a load at 100 makes once
    // the host plays at 100, not a loop of twice the length.
    const auto folder = freshFolder ("state-fit");
    LoopSpec shape;
    // At 80 BPM a beat lasts 0.75 s, so the four beats of one bar make the 3 s. The file name must
    // stay free of a tempo, or there would be nothing to fit.
    shape.bpm = 80.0;
    const auto file = writeWav (folder.getChildFile ("Shaker Loop.wav"), toStereo (clickLoop (shape, { 0, 4, 6, 8, 12, 14 })),
                                44100.0);
    // Hands out a reference without locking. The callers here hold the lane lock for as long as
    // they use it, and a new caller must do the same.
    const auto lane = [] (Processor& p) -> Lane&
    {
        return p.lanes[3];
    };

    auto reference = processorWithIdleWorker();
    tellHostTempo (*reference, 100.0);
    ASSERT_TRUE (reference->loadSample (3, file));
    Processor::BufferPtr expected;
    {
        const juce::ScopedLock lock (reference->getLaneLock());
        ASSERT_EQ (lane (*reference).bars, 1);
        // Keeps the pointer to the unedited render, not a copy of its samples, for the comparison
        // with the restored lanes after the lock is released.
        expected = lane (*reference).unedited;
    }
    const auto saved = savedState (*reference);

    // 0.0 is a marker for a host that has not told a tempo and is never passed on as one.
    for (const double hostAtRestore : { 0.0, 150.0 })
    {
        SCOPED_TRACE (hostAtRestore > 0.0 ? "the host at 150 BPM" : "before the host told a tempo");
        auto p = processorWithIdleWorker();
        if (hostAtRestore > 0.0)
            tellHostTempo (*p, hostAtRestore);
        restoreState (*p, saved);
        // The host's tempo changes only after the restore, and maintainLoopRender is then called
        // by hand to bring the render to 100 BPM. Without these two steps the lane would be
        // compared at the wrong tempo.
        tellHostTempo (*p, 100.0);
        p->maintainLoopRender();
        const juce::ScopedLock lock (p->getLaneLock());
        EXPECT_EQ (lane (*p).bars, 1);
        // Reading 160 here would mean that the restore had fitted the loop again, as two bars.
        EXPECT_DOUBLE_EQ (lane (*p).fileBpm, 80.0);
        EXPECT_TRUE (sameAudio (lane (*p).unedited, expected));
    }

    // A restore whose file is missing keeps the tempo it was fitted against, as it
    // keeps the path: the next save names both, for when the file is back.
    ASSERT_TRUE (file.moveFileTo (folder.getChildFile ("elsewhere.wav")));
    // No tempo is told to this processor, so the tempo in its next save can only come from the
    // restored state.
    auto p = processorWithIdleWorker();
    restoreState (*p, saved);
    EXPECT_TRUE (savedState (*p) == saved);
}

TEST (StateRestore, AMissingFileKeepsItsPathAndItsEditedAudio)
{
    const auto folder = freshFolder ("state-missing");
    const auto shot = writeWav (folder.getChildFile ("Clap One Shot.wav"), { clapOneShot (0.3, 44100.0) }, 44100.0);
    FreshProcessor first;
    ASSERT_TRUE (first.processor.loadSample (1, shot));
    {
        const juce::ScopedLock lock (first.processor.getLaneLock());
        auto& l = first.processor.lanes[1];
        // Replacing `current` while `unedited` stays as loaded makes the lane count as edited, so
        // the save writes the audio itself along with the path. The frame count stays that of the
        // file.
        l.current = toneBuffer (1, l.current->getNumSamples());
        l.cuts = { 0.5f };
    }
    const auto saved = savedState (first.processor);
    // Deleted after the save and before the restore: the state names a file that existed when it
    // was written.
    ASSERT_TRUE (shot.deleteFile());

    FreshProcessor second;
    restoreState (second.processor, saved);
    {
        const juce::ScopedLock lock (second.processor.getLaneLock());
        const auto& l = second.processor.lanes[1];
        EXPECT_EQ (l.samplePath, shot.getFullPathName());
        ASSERT_NE (l.current, nullptr);
        // The tone at frame 100 is 0.5 * sin (0.02 * 100) = 0.5 * sin (2.0), about 0.455. A clap
        // loaded from the file would not give this value.
        EXPECT_FLOAT_EQ (l.current->getSample (0, 100), 0.5f * (float) std::sin (2.0));
        EXPECT_EQ (l.cuts, std::vector<float> { 0.5f });
    }
    // Saved again, nothing is lost: the path and the audio both stay.
    const auto document = stateDocument (savedState (second.processor));
    // The second save has no file to go by, so the path and the edited audio must come from what
    // the restore kept in the lane.
    ASSERT_NE (document, nullptr);
    auto* tune = laneElement (*document, 1);
    EXPECT_EQ (tune->getStringAttribute ("samplePath"), shot.getFullPathName());
    EXPECT_NE (tune->getChildByName ("EDITED_AUDIO"), nullptr);
    EXPECT_TRUE (logLines().joinIntoString ("\n").contains ("STATE lane 1: sample not loaded, path kept"));
}

TEST (StateRestore, AMissingFileWithRefusedAudioLeavesTheLaneEmpty)
{
    // No file to fall back on: the damaged audio is refused and the lane stays
    // empty (its path kept for the file's return), never playing what it held.
    const auto folder = freshFolder ("state-missing-refused");
    const auto shot = writeWav (folder.getChildFile ("Clap One Shot.wav"), { clapOneShot (0.3, 44100.0) }, 44100.0);
    juce::MemoryBlock saved;
    {
        FreshProcessor first;
        ASSERT_TRUE (first.processor.loadSample (1, shot));
        const juce::ScopedLock lock (first.processor.getLaneLock());
        auto& l = first.processor.lanes[1];
        l.current = toneBuffer (1, l.current->getNumSamples());
        // Saving while this thread holds the lane lock works because juce::CriticalSection can be
        // entered again by the thread that owns it.
        saved = savedState (first.processor);
    }
    ASSERT_TRUE (shot.deleteFile());
    auto document = stateDocument (saved);
    auto* edited = laneElement (*document, 1)->getChildByName ("EDITED_AUDIO");
    ASSERT_NE (edited, nullptr);
    const auto checksum = QuorvelStateText::readChecksum (edited->getStringAttribute ("dataCrc").toStdString());
    ASSERT_TRUE (checksum.has_value());
    // Flips one bit of the stated checksum and leaves the audio alone. The text is still eight hex
    // digits, so the refusal comes from the mismatch and not from unreadable text.
    edited->setAttribute ("dataCrc", QuorvelStateText::checksumText (*checksum ^ 0x80u));

    FreshProcessor second;
    restoreState (second.processor, stateBlock (*document));
    EXPECT_EQ (inconsistency (second.processor), "");
    {
        const juce::ScopedLock lock (second.processor.getLaneLock());
        const auto& l = second.processor.lanes[1];
        EXPECT_EQ (l.samplePath, shot.getFullPathName());
        // Null rather than silent audio: neither the refused buffer nor a part of it may reach the
        // lane.
        EXPECT_EQ (l.current, nullptr);
    }
    const auto logged = logLines().joinIntoString ("\n");
    // Two separate log lines are expected, one for the refused audio and one for the missing file,
    // so that a reader of the log can tell both causes apart.
    EXPECT_TRUE (logged.contains ("STATE lane 1: edited audio refused (its checksum does not match)")) << logged;
    EXPECT_TRUE (logged.contains ("STATE lane 1: sample not loaded, path kept")) << logged;
}

TEST (StateRestore, ALoopsEditsAreReplayedOnItsFreshRender)
{
    // A bass loop with a reversed region and a stored slip, saved at 124 bpm and
    // restored under a host at 110: the lane plays the log replayed on the new
    // render, not the saved audio of the old tempo.
    const auto files = writeSessionFiles (freshFolder ("state-loop-edit"));
    Lane::EditOp reverse;
    reverse.t = EditOpType::reverse;
    reverse.a = 0.25;
    reverse.b = 0.5;
    FreshProcessor first;
    primeHostTempo (first.processor, 124.0);
    ASSERT_TRUE (first.processor.loadSample (5, files.bassLoop));
    int savedFrames = 0;
    {
        const juce::ScopedLock lock (first.processor.getLaneLock());
        auto& l = first.processor.lanes[5];
        // If the file were taken for a one-shot, the saved audio itself would come back and the
        // replay would not be tested.
        ASSERT_TRUE (l.isLoop);
        // The edit is applied and then logged, which keeps the rule that `current` equals the log
        // replayed on `unedited`. The null argument is the audio of a source stage, which a
        // reverse does not need.
        l.current = applyLoggedOp (reverse, l.current, l.unedited, nullptr, l.bars);
        logEdit (l, reverse);
        savedFrames = l.current->getNumSamples();
    }
    const auto saved = savedState (first.processor);

    FreshProcessor second;
    // At 110 bpm the same bars last 124 / 110, or about 1.13 times as long, so the saved audio
    // cannot be mistaken for the new render.
    primeHostTempo (second.processor, 110.0);
    restoreState (second.processor, saved);
    const juce::ScopedLock lock (second.processor.getLaneLock());
    const auto& l = second.processor.lanes[5];
    ASSERT_NE (l.unedited, nullptr);
    ASSERT_NE (l.current, nullptr);
    EXPECT_GT (l.current->getNumSamples(), savedFrames); // rendered for the slower tempo
    EXPECT_EQ (l.editLog.size(), 1u);
    EXPECT_EQ (l.active, 1);
    // The expectation is built from the second processor's own render, so the test does not depend
    // on what the stretch makes of the loop, just on the edit being applied to it.
    const auto expected = applyLoggedOp (reverse, l.unedited, l.unedited, nullptr, l.bars);
    // The lengths must agree before memcmp reads that many samples from both buffers.
    ASSERT_EQ (expected->getNumSamples(), l.current->getNumSamples());
    for (int c = 0; c < expected->getNumChannels(); ++c)
        EXPECT_EQ (std::memcmp (expected->getReadPointer (c), l.current->getReadPointer (c),
                                sizeof (float) * (size_t) expected->getNumSamples()),
                   0)
            << "channel " << c;
}

TEST (StateRestore, NeverOpensASamplePathThatIsNotARegularFile)
{
    // Opening a FIFO for reading would block until a writer came.
    const auto fifo = freshFolder ("state-fifo").getChildFile ("Kick Loop 124bpm.wav");
    // The name looks like an ordinary loop file, so the restore has to find out from the file
    // system that it is a FIFO. A restore that opened it would hang here, not fail.
    ASSERT_EQ (::mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);
    FreshProcessor fresh;
    auto document = stateDocument (savedState (fresh.processor));
    laneElement (*document, 0)->setAttribute ("samplePath", fifo.getFullPathName());
    // A relative path is not opened either, yet it is kept as written, as the FIFO's is.
    laneElement (*document, 2)->setAttribute ("samplePath", "relative/Hat.wav");
    restoreState (fresh.processor, stateBlock (*document));
    EXPECT_EQ (fresh.processor.getLoadedSamplePath (0), fifo.getFullPathName());
    EXPECT_EQ (fresh.processor.getLoadedSamplePath (2), "relative/Hat.wav");
    // No frames means that nothing was loaded, although the path is still reported.
    EXPECT_EQ (fresh.processor.getSampleView (0).frames, 0);
    EXPECT_EQ (inconsistency (fresh.processor), "");
}

TEST (StateRestore, AppliesTheRulesThatSpanSeveralValues)
{
    FreshProcessor fresh;
    auto& p = fresh.processor;
    // These three are set before the save and expected back as off, off and 0: a restore does not
    // bring them back on this lane, which has no sample.
    p.setChannelRepeat (3, true);
    p.setChannelSequencerEnabled (3, true);
    p.setChannelTune (3, 5);
    // A quantize value of 0, also written into the document below, must come back as 3.
    p.generateQuantize.store (0);
    auto tone = toneBuffer (1, 2000);
    {
        const juce::ScopedLock lock (p.getLaneLock());
        // `current` and `unedited` share one buffer, which marks the lane as not edited. The
        // pointer is compared again at the end.
        p.lanes[4].current = tone;
        p.lanes[4].unedited = tone;
    }
    auto document = stateDocument (savedState (p));

    document->setAttribute ("generateQuantize", 0);
    auto* lane4 = laneElement (*document, 4);
    // With an empty path nothing is loaded and the lane keeps the audio it has, while its log is
    // still taken from the state. The stated position 7 is lowered to the 3 ops there are.
    lane4->setAttribute ("samplePath", "");
    addEditLog (*lane4, 3, 7);
    auto* lane6 = laneElement (*document, 6);
    // A subtype counts only under its own category. Lane 6 falls back to menu code 6, while lane 7
    // below, with category 5, takes the same subtype.
    lane6->setAttribute ("subtype", SampleCategory::sub808); // not under category 6
    auto* lane7 = laneElement (*document, 7);
    lane7->setAttribute ("category", 5);
    lane7->setAttribute ("subtype", SampleCategory::sub808);
    // The start lies after the end. The start is kept and the end is raised to it, giving 0.6 and
    // 0.6, not swapped to 0.2 and 0.6.
    lane7->setAttribute ("trimStart", 0.6);
    lane7->setAttribute ("trimEnd", 0.2);
    lane7->setAttribute ("volume", 0.5);
    lane7->setAttribute ("steps", "0101");
    // Velocities are limited to 1 to 127, so 1000 becomes 127 and 0 becomes 1. Steps beyond the
    // end of the list get 100. In the same way, steps beyond the end of "0101" are off.
    lane7->setAttribute ("stepVel", "1000,0,50");
    // Appended after the saved element of lane 8, so it is read later and wins as a whole. What it
    // leaves out takes its default and not the earlier element's value: the category becomes 8,
    // and without a volume the level does not count as touched.
    auto* duplicate = document->createNewChildElement ("TUNE");
    duplicate->setAttribute ("channel", 8);
    duplicate->setAttribute ("pan", 0.75);

    restoreState (p, stateBlock (*document));
    EXPECT_EQ (p.generateQuantize.load(), 3);
    EXPECT_FALSE (p.getChannelRepeat (3));
    EXPECT_FALSE (p.isChannelSequencerEnabled (3));
    EXPECT_EQ (p.getChannelTune (3), 0);
    EXPECT_EQ (p.getChannelMenuCode (6), 6);
    EXPECT_EQ (p.getChannelMenuCode (7), SampleCategory::sub808);
    EXPECT_FLOAT_EQ (p.getChannelPan (8), 0.75f);
    EXPECT_EQ (p.getChannelCategory (8), 8); // the later element has no category: the lane's own index
    EXPECT_EQ (inconsistency (p), "");

    const juce::ScopedLock lock (p.getLaneLock());
    // Compares pointers: the lane must still hold the very buffer it had before the restore, not
    // an equal one.
    EXPECT_EQ (p.lanes[4].current, tone); // an empty path loads nothing
    EXPECT_EQ (p.lanes[4].editLog.size(), 3u);
    EXPECT_EQ (p.lanes[4].active, 3);
    const auto& l7 = p.lanes[7];
    EXPECT_FLOAT_EQ (l7.trimStart, 0.6f);
    EXPECT_FLOAT_EQ (l7.trimEnd, 0.6f);
    EXPECT_TRUE (l7.levelTouched);
    EXPECT_TRUE (l7.steps[1] && l7.steps[3] && ! l7.steps[0] && ! l7.steps[4]);
    EXPECT_EQ (l7.stepVel[0], 127);
    EXPECT_EQ (l7.stepVel[1], 1);
    EXPECT_EQ (l7.stepVel[2], 50);
    EXPECT_EQ (l7.stepVel[3], 100);
    EXPECT_FALSE (p.lanes[8].levelTouched);
}

TEST (StateRestore, EveryEffectValueComesBack)
{
    // Every row of every effect, every band of every equaliser set, the shaper and
    // the pump, each away from its default, set through the panels' setters.
    FreshProcessor first;
    auto& p = first.processor;
    for (int lane : { 2, 7 })
    {
        // The two lanes get different values, so settings that land on the wrong lane are noticed.
        const float f = lane == 2 ? 0.3f : 0.8f;
        for (int effect = 0; effect < QuorvelFx::effectCount; ++effect)
        {
            QuorvelFx::Params record;
            // Lane 2 has the even effects on and lane 7 the odd ones, so each effect is restored
            // once on and once off.
            record.on = (effect + lane) % 2 == 0;
            for (int row = 0; row < QuorvelFx::paramCount (effect); ++row)
            {
                const auto& spec = QuorvelFx::spec (effect, row);
                // Wraps into 0 to 1, so that the value stays within the row's range: on lane 7,
                // row 2 gives 0.8 + 0.22 = 1.02 and becomes 0.02.
                const float t = std::fmod (f + 0.11f * (float) row, 1.0f);
                record.v[row] = spec.min + t * (spec.max - spec.min);
                // A row with named choices holds the number of a choice, so the value has to be
                // whole.
                if (spec.choices != nullptr)
                    record.v[row] = std::round (record.v[row]);
            }
            p.setChannelFx (lane, effect, record);
        }
        for (int set = 0; set < QuorvelEq::setCount; ++set)
            for (int band = 0; band < QuorvelEq::bandCount; ++band)
            {
                // The number differs for each band of each set within a lane, so swapped bands or
                // sets cannot compare equal.
                const int k = set * QuorvelEq::bandCount + band + lane;
                p.setChannelEqBandFull (lane, band,
                                        { 30.0f + 97.0f * (float) k, -20.0f + 0.7f * (float) k, 0.3f + 0.21f * (float) k,
                                          k % 6, k % 3, k % 5, k % 2 == 0 },
                                        set);
            }
        p.setChannelEqEnabled (lane, true);
        p.setChannelEqOptions (lane, -7.25f * f, lane == 7);

        QuorvelTransient::Params shaper;
        shaper.on = true;
        // The factors keep the three crossovers in rising order for both lanes: 154, 1050 and 4200
        // for 0.3, and 244, 1800 and 6200 for 0.8.
        shaper.crossover[0] = 180.0f * f + 100.0f;
        shaper.crossover[1] = 1500.0f * f + 600.0f;
        shaper.crossover[2] = 4000.0f * f + 3000.0f;
        for (int band = 0; band < 4; ++band)
        {
            shaper.attack[band] = f - 0.2f * (float) band;
            shaper.sustain[band] = 0.15f * (float) band - f;
        }
        shaper.sensitivity = f;
        shaper.length = 40.0f * f;
        shaper.mix = 1.0f - f;
        shaper.output = 10.0f * f - 6.0f;
        shaper.shape = f * 0.9f;
        shaper.clip = 1;
        shaper.ceiling = -5.0f * f;
        p.setChannelShaper (lane, shaper);
        p.setChannelPump (lane, { true, 0.9f * f, 0.2f + f * 0.5f, lane % 8, lane == 2 ? 9 : 4 });
    }
    const auto saved = savedState (p);

    FreshProcessor second;
    auto& q = second.processor;
    restoreState (q, saved);
    for (int lane : { 2, 7 })
    {
        for (int effect = 0; effect < QuorvelFx::effectCount; ++effect)
        {
            // The wanted values are read back from the first processor and not taken from the
            // numbers set above, so a limit applied by a setter does not count as a loss in the
            // restore.
            const auto want = p.getChannelFx (lane, effect), got = q.getChannelFx (lane, effect);
            EXPECT_EQ (got.on, want.on) << "lane " << lane << " effect " << effect;
            // Compares all eight slots, including those that an effect has no row for. The floats
            // must be equal exactly, so the text has to carry enough digits to read each one back.
            for (int row = 0; row < 8; ++row)
                EXPECT_EQ (got.v[row], want.v[row]) << "lane " << lane << " effect " << effect << " row " << row;
        }
        for (int set = 0; set < QuorvelEq::setCount; ++set)
        {
            const auto want = p.getChannelEq (lane, set), got = q.getChannelEq (lane, set);
            for (int band = 0; band < QuorvelEq::bandCount; ++band)
            {
                const auto &w = want[(size_t) band], &g = got[(size_t) band];
                // The reserved integer is not part of the state.
                EXPECT_TRUE (g.freq == w.freq && g.gain == w.gain && g.q == w.q && g.type == w.type
                             && g.slope == w.slope && g.on == w.on)
                    << "lane " << lane << " set " << set << " band " << band;
            }
        }
        EXPECT_TRUE (q.isChannelEqEnabled (lane));
        float outWant = 0.0f, outGot = 0.0f;
        bool adaptiveWant = false, adaptiveGot = false;
        p.getChannelEqOptions (lane, outWant, adaptiveWant);
        q.getChannelEqOptions (lane, outGot, adaptiveGot);
        EXPECT_EQ (outGot, outWant);
        EXPECT_EQ (adaptiveGot, adaptiveWant);

        const auto sw = p.getChannelShaper (lane), sg = q.getChannelShaper (lane);
        bool same = sg.on == sw.on && sg.sensitivity == sw.sensitivity && sg.length == sw.length && sg.mix == sw.mix
                 && sg.output == sw.output && sg.shape == sw.shape && sg.clip == sw.clip && sg.ceiling == sw.ceiling;
        // There are four bands but three crossovers between them, so the last round must not read
        // a crossover.
        for (int i = 0; i < 4; ++i)
            same = same && sg.attack[i] == sw.attack[i] && sg.sustain[i] == sw.sustain[i]
                && (i == 3 || sg.crossover[i] == sw.crossover[i]);
        EXPECT_TRUE (same) << "shaper of lane " << lane;
        const auto pw = p.getChannelPump (lane), pg = q.getChannelPump (lane);
        EXPECT_TRUE (pg.on == pw.on && pg.depth == pw.depth && pg.release == pw.release && pg.shape == pw.shape
                     && pg.source == pw.source)
            << "pump of lane " << lane;
    }
    // Saving again catches what the field comparisons above do not look at, such as the other
    // lanes.
    EXPECT_TRUE (savedState (q) == saved);
}

TEST (StateRestore, AnOlderVersionRestoresOnlyWhatItKnew)
{
    FreshProcessor fresh;
    auto& p = fresh.processor;
    // Set before the save, so the document holds a step, a mute and a swing. The lines after the
    // save then move the processor away from the document, to show which side wins.
    p.setStep (0, 1, true);
    p.setChannelMuted (0, true);
    p.setSwing (0.4f);
    auto document = stateDocument (savedState (p));
    p.setStep (0, 2, true); // after the save: an older state does not carry steps
    p.setChannelRepeat (0, true);

    // Relabelled as version 13, the state still holds the newer attributes. They must be passed
    // over because of the version and not because they are absent.
    document->setAttribute ("stateVersion", 13);
    document->setAttribute ("swing", 0.9);
    laneElement (*document, 0)->setAttribute ("mute", 0);
    // The target root is a value that version 13 already had, so it is taken. This proves that the
    // state was read and not refused as a whole.
    laneElement (*document, 0)->setAttribute ("targetRoot", 4);
    restoreState (p, stateBlock (*document));

    // The step set after the save survives, and so do the mute and the swing of 0.4, because an
    // older state says nothing about them. The repeat is the exception: it is turned off.
    EXPECT_TRUE (p.getStep (0, 2));
    EXPECT_TRUE (p.isChannelMuted (0));
    EXPECT_FLOAT_EQ (p.swing.load(), 0.4f);
    EXPECT_FALSE (p.getChannelRepeat (0));
    EXPECT_EQ (p.getChannelTargetRoot (0), 4);
}

TEST (StateRestore, ReaddsThePacksAndTheirScope)
{
    FreshProcessor fresh;
    auto& p = fresh.processor;
    const auto a = freshFolder ("state-pack"), b = freshFolder ("state-pack");
    const auto gone = freshFolder ("state-pack");
    auto document = stateDocument (savedState (p));
    // The order matters, because a scope names packs by their place: a is 0, the folder about to
    // be deleted is 1 and b is 2.
    for (const auto& folder : { a, gone, b })
        document->createNewChildElement ("PACK")->setAttribute ("path", folder.getFullPathName());
    // An empty path, a relative one, the root folder and a path with a tilde: none becomes a pack,
    // so three folders remain at the end.
    for (const char* bad : { "", "packs/relative", "/", "~/Samples" })
        document->createNewChildElement ("PACK")->setAttribute ("path", bad);
    ASSERT_TRUE (gone.deleteRecursively());

    // The missing folder stays a pack (offline), between a and b.
    struct Case { const char* scopes; int scope; std::vector<int> expected; };
    // `scopes` goes before `scope` when it is present. In "0, 2,,x" the space is ignored, and the
    // empty entry and the x are skipped, which leaves 0 and 2.
    const Case cases[] = {
        { nullptr, 2, { 2 } },   // `scope` alone: the third PACK, b
        { "0, 2,,x", -1, { 0, 2 } },
        { "1", 0, { 1 } },       // only the missing folder: it stays in the scope
        { "", 0, {} },           // present but empty: the whole library, whatever `scope` says
    };
    for (const auto& c : cases)
    {
        // The document is shared by all the cases, so the last case's list has to go. An absent
        // attribute and an empty one mean different things.
        document->removeAttribute ("scopes");
        if (c.scopes != nullptr)
            document->setAttribute ("scopes", c.scopes);
        document->setAttribute ("scope", c.scope);
        restoreState (p, stateBlock (*document));
        EXPECT_EQ (p.getLibraryScopeSet(), c.expected) << (c.scopes != nullptr ? c.scopes : "(none)");
    }
    const juce::ScopedLock lock (p.getLaneLock());
    // Still three after four restores into the same processor: a folder that is already listed is
    // not added a second time.
    ASSERT_EQ (p.libraryFolders.size(), 3u);
    EXPECT_EQ (p.libraryFolders[0], a);
    EXPECT_EQ (p.libraryFolders[1], gone);
    EXPECT_EQ (p.libraryFolders[2], b);
    // Holds places in libraryFolders, so 1 is the deleted folder between a and b.
    EXPECT_EQ (p.offlinePacks, std::set<int> { 1 });
}

TEST (StateRestore, APackWhoseFolderIsMissingStaysInTheNextSave)
{
    // A pack on a drive that is not plugged in: the state saved after the restore
    // still names it, in its place, with its place in the scope, as "library.xml"
    // keeps it; it is indexed once its folder is back.
    const auto a = freshFolder ("state-offline"), gone = freshFolder ("state-offline");
    const auto b = freshFolder ("state-offline");
    juce::MemoryBlock saved;
    {
        FreshProcessor first;
        // The folder still exists while it is added and saved. It is deleted before the restore,
        // as when a drive is unplugged between two sessions.
        for (const auto& folder : { a, gone, b })
            first.processor.addLibraryFolderAsync (folder, false);
        saved = savedState (first.processor);
    }
    ASSERT_TRUE (gone.deleteRecursively());

    // `scope` can name a single pack, so the save writes it only for a scope of one. Two packs or
    // the whole library give -1, and `scopes` carries the list.
    struct Case { const char* scopes; const char* savedScopes; int savedScope; };
    const Case cases[] = {
        { "1", "1", 1 },          // the missing pack alone
        { "1,2", "1,2", -1 },
        { "", "", -1 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.scopes);
        auto document = stateDocument (saved);
        document->setAttribute ("scopes", c.scopes);
        FreshProcessor second;
        restoreState (second.processor, stateBlock (*document));

        const auto again = stateDocument (savedState (second.processor));
        ASSERT_NE (again, nullptr);
        juce::StringArray paths;
        for (auto* pack : again->getChildWithTagNameIterator ("PACK"))
            paths.add (pack->getStringAttribute ("path"));
        // Compared as a list, because a missing pack moved to the end would leave the saved scopes
        // pointing at the wrong folders.
        EXPECT_EQ (paths, juce::StringArray (a.getFullPathName(), gone.getFullPathName(), b.getFullPathName()));
        EXPECT_EQ (again->getStringAttribute ("scopes"), c.savedScopes);
        EXPECT_EQ (again->getIntAttribute ("scope"), c.savedScope);

        // The list is written in the background, so reading the file before the writer is idle
        // could find an old one or none.
        second.processor.libraryListWriter.waitUntilIdle();
        const auto list = juce::XmlDocument::parse (
            QuorvelAudioProcessor::dataFolder().getChildFile ("library.xml"));
        ASSERT_NE (list, nullptr);
        EXPECT_NE (list->getChildByAttribute ("path", gone.getFullPathName()), nullptr);
        const auto logged = logLines().joinIntoString ("\n");
        // The log must name the folder, so that a user can tell which pack is offline.
        EXPECT_TRUE (logged.contains ("pack offline (folder missing)  " + gone.getFullPathName()));
    }
}

TEST (StateRestore, EveryDamagedOrHostileBlockLeavesAConsistentProcessor)
{
    const auto tone = toneBuffer (2, 1500);
    using Edit = std::function<void (juce::XmlElement&)>;
    using Bytes = std::function<juce::MemoryBlock (juce::MemoryBlock)>;
    using Check = std::function<juce::String (Processor&)>;
    // A case is run as document, then block: `edit` changes the XML, the result is made into a
    // block, and `bytes` changes that. Either may be left empty. `check` returns an empty string
    // when all is well and otherwise what went wrong.
    struct Case
    {
        const char* name;
        Edit edit;          // applied to the document of a fresh state
        Bytes bytes;        // then applied to its block
        bool unchanged;     // the block must change nothing at all
        Check check;
    };
    // Used in two steps, as lane (2) (p, read): the lane lock is held while `read` looks at the
    // lane and released when it returns.
    auto lane = [] (int l) { return [l] (Processor& p, auto read) { const juce::ScopedLock k (p.getLaneLock()); return read (p.lanes[(size_t) l]); }; };
    auto expect = [] (bool ok, const char* what) { return ok ? juce::String() : juce::String (what); };
    // Turns a change made in place into a function from block to block. The parameter is a copy,
    // so the caller's block is not touched.
    auto bytes = [] (std::function<void (juce::MemoryBlock&)> change) -> Bytes
    {
        return [change] (juce::MemoryBlock b) { change (b); return b; };
    };
    // Overwrites one 32-bit word of the header: offset 0 is the magic number and offset 4 the
    // length of the text.
    auto header = [] (juce::MemoryBlock& b, int offset, uint32_t value)
    {
        std::memcpy (static_cast<char*> (b.getData()) + offset, &value, 4);
    };

    const Case cases[] = {
        { "block of 8 bytes", {}, bytes ([] (auto& b) { b.setSize (8); }), true, {} },
        { "block of 0 bytes", {}, bytes ([] (auto& b) { b.setSize (0); }), true, {} },
        { "wrong magic", {}, bytes ([&] (auto& b) { header (b, 0, 0x21324357); }), true, {} },
        { "length 0", {}, bytes ([&] (auto& b) { header (b, 4, 0); }), true, {} },
        { "negative length", {}, bytes ([&] (auto& b) { header (b, 4, 0x80000000u); }), true, {} },
        { "length cutting the text", {}, bytes ([&] (auto& b) { header (b, 4, 200); }), true, {} },
        { "text cut in a character", {}, bytes ([] (auto& b) {
              // 0xf0 begins a four-byte UTF-8 character, and nothing follows it. The length is set
              // to the true 3 bytes, so the cut-off character is the reason for the refusal and
              // not the header.
              const char tail[] = { '<', 'Q', (char) 0xf0 };
              b.setSize (8);
              b.append (tail, sizeof (tail));
              const uint32_t length = 3;
              std::memcpy (static_cast<char*> (b.getData()) + 4, &length, 4); }), true, {} },
        { "malformed XML", {}, bytes ([] (auto& b) {
              const char text[] = "<QUORVEL_LIBRARY stateVersion=\"14\"><TUNE channel=";
              b.setSize (8);
              b.append (text, sizeof (text));
              // The terminating zero is appended with the text but not counted, as in a
              // well-formed block. The length is honest, so the broken XML is what has to be
              // refused.
              const uint32_t length = sizeof (text) - 1;
              std::memcpy (static_cast<char*> (b.getData()) + 4, &length, 4); }), true, {} },
        { "nested ten thousand deep", [] (auto& root) {
              // TUNE is a tag that states are made of, so these levels count towards the nesting
              // limit and the whole block is refused.
              auto* e = &root;
              for (int i = 0; i < 10000; ++i)
                  e = e->createNewChildElement ("TUNE"); }, {}, true, {} },
        { "another root", [] (auto& root) { root.setTagName ("QUORVEL_GLOBAL_LIBRARY"); }, {}, true, {} },
        { "unknown elements nested ten thousand deep", [] (auto& root) {
              // Elements of an unknown tag are cut out with all they hold, the TUNE elements among
              // them, so their depth does not matter. The swing shows that the rest of the state
              // was still restored.
              root.setAttribute ("swing", 0.25);
              auto* e = laneElement (root, 0)->createNewChildElement ("LATER_FEATURE");
              for (int i = 0; i < 10000; ++i)
                  e = e->createNewChildElement (i % 2 == 0 ? "PART" : "TUNE"); }, {}, false,
          [&] (Processor& p) { return expect (p.swing.load() == 0.25f, "a state with deep unknown elements refused"); } },
        { "version 13", [] (auto& root) { root.setAttribute ("stateVersion", 13); root.setAttribute ("stepCount", 16); }, {}, false,
          [&] (Processor& p) { return expect (p.stepCount.load() == 32, "a version 13 state set the step count"); } },
        { "version abc", [] (auto& root) { root.setAttribute ("stateVersion", "abc"); root.setAttribute ("swing", 0.5); }, {}, false,
          [&] (Processor& p) { return expect (p.swing.load() == 0.0f, "version abc read as 14"); } },
        { "row order of 8", [] (auto& root) { root.setAttribute ("rowOrder", "8,7,6,5,4,3,2,1"); }, {}, false,
          [&] (Processor& p) { return expect (p.getRowOrder()[1] == 5, "row order not the default"); } },
        { "row order of 10", [] (auto& root) { root.setAttribute ("rowOrder", "8,7,6,5,4,3,2,1,0,0"); }, {}, false,
          [&] (Processor& p) { return expect (p.getRowOrder()[1] == 5, "row order not the default"); } },
        { "row order repeating a lane", [] (auto& root) { root.setAttribute ("rowOrder", "0,0,1,2,3,4,5,6,7"); }, {}, false,
          [&] (Processor& p) { return expect (p.getRowOrder()[0] == 8, "row order changed"); } },
        { "bad scopes", [] (auto& root) { root.setAttribute ("scopes", "x,,-3,99999999999,2147483648"); }, {}, false,
          [&] (Processor& p) { return expect (p.getLibraryScopeSet().empty(), "scope not the whole library"); } },
        { "bad packs", [] (auto& root) {
              // The last three are spellings of the root folder, which would make the whole disk a
              // pack.
              for (const char* path : { "", "relative/pack", "/", "/..", "//" })
                  root.createNewChildElement ("PACK")->setAttribute ("path", path); }, {}, false,
          [&] (Processor& p) { return expect (p.getLibraryPackNames().isEmpty(), "a bad pack was added"); } },
        { "lane 9", [] (auto& root) { laneElement (root, 0)->setAttribute ("channel", 9);
                                      // Finds the element just renumbered on the line above. No
                                      // element is left for lane 0, so its mute, which the
                                      // baseline sets, must stay on.
                                      laneElement (root, 9)->setAttribute ("mute", 0); }, {}, false,
          [&] (Processor& p) { return expect (p.isChannelMuted (0), "lane 9 changed a lane"); } },
        { "duplicated lane", [] (auto& root) {
              // The root takes ownership of the copy, so it is not deleted here. Being the last
              // element, it is the one that must win.
              auto* copy = new juce::XmlElement (*laneElement (root, 1));
              copy->setAttribute ("volume", 2.0);
              root.addChildElement (copy); }, {}, false,
          [&] (Processor& p) { return expect (p.getSampleVolume (1) == 2.0f, "the later lane element did not win"); } },
        { "band 8 and set 99", [] (auto& root) {
              // A band number out of range is dropped and not moved to the last band, whose gain
              // stays 0. A set number out of range is limited instead: 99 becomes set 4.
              auto* band = laneElement (root, 0)->createNewChildElement ("EQBAND");
              band->setAttribute ("i", 8); band->setAttribute ("gain", 9.0);
              band = laneElement (root, 0)->createNewChildElement ("EQBAND");
              band->setAttribute ("set", 99); band->setAttribute ("i", 2); band->setAttribute ("gain", 3.0); }, {}, false,
          [&] (Processor& p) { return lane (0) (p, [&] (auto& l) { return expect (l.eqBands[4][2].gain == 3.0f && l.eqBands[4][2].type == 2
                                                                                  && l.eqBands[0][7].gain == 0.0f, "bands"); }); } },
        { "effect 6", [] (auto& root) { auto* fx = laneElement (root, 0)->createNewChildElement ("FX");
                                        fx->setAttribute ("e", 6); fx->setAttribute ("on", 1); }, {}, false, {} },
        { "edited audio of 3 channels", [&] (auto& root) {
              // The text holds two channels of 1500 frames, but three are stated.
              addEditedAudio (*laneElement (root, 2), *tone)->setAttribute ("channels", 3); }, {}, false,
          [&] (Processor& p) { return lane (2) (p, [&] (auto& l) { return expect (l.current == nullptr, "3 channels accepted"); }); } },
        { "edited audio with a lying count", [&] (auto& root) {
              // 2 x 1499 x 4 = 11992 bytes are stated, while the text's own count says 12000.
              addEditedAudio (*laneElement (root, 2), *tone)->setAttribute ("frames", 1499); }, {}, false,
          [&] (Processor& p) { return lane (2) (p, [&] (auto& l) { return expect (l.current == nullptr, "lying count accepted"); }); } },
        { "edited audio beyond its limit", [&] (auto& root) {
              auto* e = addEditedAudio (*laneElement (root, 2), *tone);
              // The product of these sizes in bytes is 8589934592, which does not fit in 32 bits.
              e->setAttribute ("frames", 1073741824); e->setAttribute ("channels", 2); }, {}, false, {} },
        { "cuts nan;2", [&] (auto& root) { addEditedAudio (*laneElement (root, 2), *tone, "nan;2;0.5;0.5;-0.1;inf;"); }, {}, false,
          [&] (Processor& p) { return lane (2) (p, [&] (auto& l) { return expect (l.current != nullptr && l.cuts == std::vector<float> { 0.5f },
                                                                                  "cuts"); }); } },
        { "op codes 0 and 11", [] (auto& root) {
              // Code 0 is dropped, while 11, a code beyond the known ones, is kept. With one op
              // left of two, the active count falls from 2 to 1.
              auto* log = addEditLog (*laneElement (root, 3), 2, 2);
              log->getChildElement (0)->setAttribute ("t", 0);
              log->getChildElement (1)->setAttribute ("t", 11);
              addEditLog (*laneElement (root, 4), 1, 1)->getChildElement (0)->setAttribute ("t", -5); }, {}, false,
          [&] (Processor& p) { return lane (3) (p, [&] (auto& l) { return expect (l.editLog.size() == 1 && l.editLog[0].t == 11
                                                                                  && l.active == 1,
                                                                                  "code 0 kept or code 11 dropped"); }); } },
        { "ten thousand ops", [] (auto& root) { addEditLog (*laneElement (root, 5), 10000, 10000); }, {}, false,
          [&] (Processor& p) { return lane (5) (p, [&] (auto& l) { return expect (l.editLog.size() == 4096 && l.active == 4096, "op limit"); }); } },
        { "values that are not numbers", [] (auto& root) {
              auto* t = laneElement (root, 6);
              for (const char* name : { "volume", "pan", "density", "fadeIn", "trimStart", "trimEnd", "eqOut", "slip", "pumpDepth" })
                  t->setAttribute (name, "nan");
              // A category out of range falls back to the lane's own index, and a bad root to -1.
              t->setAttribute ("category", "99");
              t->setAttribute ("targetRoot", "-2147483648");
              // Too large for 64 bits. The pattern length must come out as its default of 32 and
              // not as whatever digits are left after an overflow.
              t->setAttribute ("patternLength", "99999999999999999999");
              // Reads as infinity and is replaced by the default gain of 1.
              root.setAttribute ("masterGain", "1e999");
              root.setAttribute ("swing", "-inf"); }, {}, false,
          [&] (Processor& p) { return lane (6) (p, [&] (auto& l) {
              return expect (l.category == 6 && l.targetRoot == -1 && l.patternLength == 32 && l.pump.depth == 0.5f
                             && std::abs (l.volume - std::pow (10.0f, -1.0f)) < 1.0e-6f && p.masterGain.load() == 1.0f,
                             "defaults"); }); } },
        { "slip far beyond a length", [&] (auto& root) {
              auto* t = laneElement (root, 2);
              addEditedAudio (*t, *tone);
              // The edited audio gives the lane a length to measure the slip against. The check
              // accepts either no slip or one of at most 16.
              t->setAttribute ("slip", 1.0e12); }, {}, false,
          [&] (Processor& p) { return lane (2) (p, [&] (auto& l) { return expect (l.slip == 0.0f || std::abs (l.slip) <= 16.0f, "slip"); }); } },
    };

    // One processor for every case: each starts from the same restored baseline.
    FreshProcessor fresh;
    auto& p = fresh.processor;
    // Place 1 holds lane 7 here and in the refused lists of 8 and 10, but lane 5 in the default
    // order. The row order checks can therefore tell a fall back to the default from a list that
    // was taken or a value left alone.
    p.setRowOrder ({ 8, 7, 6, 5, 4, 3, 2, 1, 0 });
    // Gives the lane 9 case a mute that a wrongly applied element would clear.
    p.setChannelMuted (0, true);
    const auto baseline = savedState (p);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Undoes what the last case did to the shared processor, so that the cases do not depend
        // on their order.
        restoreState (p, baseline);
        auto document = stateDocument (baseline);
        if (c.edit)
            c.edit (*document);
        auto block = stateBlock (*document);
        if (c.bytes)
            block = c.bytes (block);

        // Taken after the baseline is back and just before the damaged block, so any difference in
        // the bytes comes from that block.
        const auto before = savedState (p);
        restoreState (p, block);
        EXPECT_EQ (inconsistency (p), "");
        if (c.unchanged)
            EXPECT_TRUE (savedState (p) == before);
        if (c.check)
            EXPECT_EQ (c.check (p), "");
        // Whatever it held, the processor saves a state it can read again.
        EXPECT_NE (stateDocument (savedState (p)), nullptr);
    }
}

TEST (StateRestore, AnEditOfAnUnknownCodeKeepsTheNumbersOfTheStagesAfterIt)
{
    // A log from a later version: a gain step, an edit of code 11, then a paste
    // from stage 2 (the audio after the code-11 edit). Kept as an edit that
    // changes nothing, the code-11 edit leaves stage 2 where the paste looks for
    // it; dropped, it would move the paste before the stage it names.
    const auto files = writeSessionFiles (freshFolder ("state-unknown-op"));
    juce::MemoryBlock saved;
    {
        FreshProcessor first;
        primeHostTempo (first.processor, 124.0);
        ASSERT_TRUE (first.processor.loadSample (5, files.bassLoop));
        saved = savedState (first.processor);
    }
    auto document = stateDocument (saved);
    auto* log = laneElement (*document, 5)->createNewChildElement ("EDIT_LOG");
    log->setAttribute ("active", 3);
    // `src` is the number of the stage an edit reads from, and -1 stands for an edit that reads
    // none.
    const auto addOp = [log] (int t, double a, double b, double c, int src)
    {
        auto* op = log->createNewChildElement ("OP");
        op->setAttribute ("t", t);
        op->setAttribute ("a", a);
        op->setAttribute ("b", b);
        op->setAttribute ("c", c);
        op->setAttribute ("src", src);
    };
    addOp (EditOpType::regionGain, 0.0, 0.5, -12.0, -1);
    addOp (11, 0.3, 0.6, 0.5, -1);
    // Stage 0 is the unedited loop, 1 follows the gain, 2 follows the code 11 edit and 3 is this
    // paste's own result. The paste may therefore read stage 2 at the latest.
    addOp (EditOpType::paste, 0.0, 0.25, 0.5, 2);

    FreshProcessor second;
    primeHostTempo (second.processor, 124.0);
    restoreState (second.processor, stateBlock (*document));
    // The restored loop must have its settled render before the log's result is compared with it.
    ASSERT_TRUE (waitForLoopRenders (second.processor, 20000));
    {
        const juce::ScopedLock lock (second.processor.getLaneLock());
        const auto& l = second.processor.lanes[5];
        ASSERT_NE (l.unedited, nullptr);
        ASSERT_NE (l.current, nullptr);
        ASSERT_EQ (l.editLog.size(), 3u);
        EXPECT_EQ (l.editLog[1].t, 11);
        EXPECT_EQ (l.active, 3);

        // The log without the code-11 edit, the paste still reading the audio after the gain.
        Lane::EditOp gain;
        gain.t = EditOpType::regionGain;
        gain.b = 0.5;
        gain.c = -12.0;
        Lane::EditOp paste;
        paste.t = EditOpType::paste;
        paste.b = 0.25;
        paste.c = 0.5;
        // In the log without the code 11 edit, the audio after the gain is stage 1. The same audio
        // is handed over below as the source.
        paste.src = 1;
        // Works out the stages by hand on the restored lane's own render: first the gain, then the
        // paste onto that result with that same result as its source.
        const auto afterGain = applyLoggedOp (gain, l.unedited, l.unedited, nullptr, l.bars);
        const auto expected = applyLoggedOp (paste, afterGain, l.unedited, afterGain, l.bars);
        ASSERT_NE (expected, afterGain); // the paste takes effect
        ASSERT_EQ (expected->getNumSamples(), l.current->getNumSamples());
        // Lengths and channel counts are settled first, since memcmp below reads from both buffers
        // by the expected sizes.
        ASSERT_EQ (expected->getNumChannels(), l.current->getNumChannels());
        for (int c = 0; c < expected->getNumChannels(); ++c)
            EXPECT_EQ (std::memcmp (expected->getReadPointer (c), l.current->getReadPointer (c),
                                    sizeof (float) * (size_t) expected->getNumSamples()),
                       0)
                << "channel " << c;
    }
    // Saved again, the edit keeps its code for the version that knows it.
    const auto again = stateDocument (savedState (second.processor));
    ASSERT_NE (again, nullptr);
    const auto* savedLog = laneElement (*again, 5)->getChildByName ("EDIT_LOG");
    ASSERT_NE (savedLog, nullptr);
    ASSERT_EQ (savedLog->getNumChildElements(), 3);
    EXPECT_EQ (savedLog->getChildElement (1)->getIntAttribute ("t"), 11);
}

TEST (StateRestore, RefusesDamagedOrImpossibleAudioAndPlaysTheLanesOwnSample)
{
    // Each block of audio in the state (the clap one-shot's edited audio on lane 1,
    // the clip of a mix edit in the bass loop's log on lane 5) damaged or crafted.
    // A refused block leaves the lane playing its own file's sample, never louder.
    const auto files = writeSessionFiles (freshFolder ("state-hostile-audio"));
    FreshProcessor fresh;
    auto& p = fresh.processor;
    primeHostTempo (p, 124.0);
    ASSERT_TRUE (p.loadSample (1, files.clapShot));
    ASSERT_TRUE (p.loadSample (5, files.bassLoop));
    // Every fourth step is on, so both lanes have something to play when lanePeak listens to them.
    for (int step = 0; step < Processor::stepSlots; step += 4)
    {
        p.setStep (1, step, true);
        p.setStep (5, step, true);
    }
    ASSERT_TRUE (waitForLoopRenders (p, 20000));
    // Taken before lanePeak changes the solos. Each case starts from these bytes.
    const auto baseline = savedState (p);

    // A few blocks of one lane alone through processBlock: its loudest sample.
    const auto lanePeak = [&p] (int lane)
    {
        for (int l = 0; l < Processor::laneCount; ++l)
            p.setChannelSolo (l, l == lane);
        HostRun run (p, 44100.0, 124.0);
        // 96 blocks of 512 are 49152 frames. Two beats at 124 bpm take about 42677, so both are
        // covered in full.
        const auto out = run.render (96 * 512, 512); // two beats
        p.setPlayHead (nullptr);
        return out.getMagnitude (0, out.getNumSamples());
    };
    // Indexed by lane number. The zeros fill the lanes that no case uses.
    const float ownPeak[] = { 0.0f, lanePeak (1), 0.0f, 0.0f, 0.0f, lanePeak (5) };
    // A lane that was silent to begin with would say nothing about whether damaged audio is louder
    // than the lane's own sample.
    ASSERT_GT (ownPeak[1], 0.01f);
    ASSERT_GT (ownPeak[5], 0.01f);

    // What the blocks hold before any damage: the clap at half its level, and a
    // piece of the bass loop.
    juce::AudioBuffer<float> clapEdit, bassPiece;
    {
        const juce::ScopedLock lock (p.getLaneLock());
        // A real copy, since the gain on the next line must not reach the buffer that the lane
        // itself plays.
        clapEdit.makeCopyOf (*p.lanes[1].unedited);
        // At half level the undamaged edit differs from the file's sample yet stays below its
        // peak, so the case whose audio is taken also passes the loudness check at the end.
        clapEdit.applyGain (0.5f);
        const auto& bass = *p.lanes[5].unedited;
        // Needs a loop render of at least 4096 frames, since that many are copied from its start.
        bassPiece.setSize (bass.getNumChannels(), 4096);
        for (int c = 0; c < bass.getNumChannels(); ++c)
            bassPiece.copyFrom (c, 0, bass, c, 0, 4096);
    }

    using Damage = std::function<void (juce::AudioBuffer<float>&)>;
    // Bit 0 changes a sample by too little to hear, so only a checksum can find it. Bit 30 adds
    // 128 to the exponent: 0.5 is 0x3f000000 and becomes 0x7f000000, about 1.7e38. That is still a
    // finite number, so it has to be caught by its level.
    const auto flipBit = [] (int bit) -> Damage
    {
        return [bit] (juce::AudioBuffer<float>& audio)
        {
            // The loudest sample: below 1, so bit 30 (the exponent's top) is clear.
            const float* data = audio.getReadPointer (0);
            const auto at = std::max_element (data, data + audio.getNumSamples(),
                                              [] (float x, float y) { return std::abs (x) < std::abs (y); }) - data;
            uint32_t bits;
            // The bits are copied out and back with memcpy because reading a float through an
            // integer pointer is undefined in C++.
            std::memcpy (&bits, data + at, 4);
            bits ^= 1u << bit;
            float value;
            std::memcpy (&value, &bits, 4);
            audio.setSample (0, (int) at, value);
        };
    };
    const auto everySample = [] (float value) -> Damage { return [value] (auto& audio) {
        for (int c = 0; c < audio.getNumChannels(); ++c)
            juce::FloatVectorOperations::fill (audio.getWritePointer (c), value, audio.getNumSamples()); }; };
    // Hits the middle of the last channel, so a check that looked at the first channel or the
    // first frames alone would miss it.
    const auto oneSample = [] (float value) -> Damage { return [value] (auto& audio) {
        audio.setSample (audio.getNumChannels() - 1, audio.getNumSamples() / 2, value); }; };

    // A checksum taken before the damage no longer matches the audio, as when a file is corrupted.
    // One taken of the audio as written does match, as in a crafted state, so the sample values
    // themselves must lead to the refusal.
    enum class Checksum { none, ofTheAudioWritten, ofTheAudioBeforeTheDamage, wrong, notANumber };
    struct Case
    {
        const char* name;
        int lane;
        Damage damage;
        Checksum checksum;
        const char* logged; // the refusal's reason; null for audio that is taken
    };
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    const Case cases[] = {
        { "a flipped low bit", 1, flipBit (0), Checksum::ofTheAudioBeforeTheDamage, "its checksum does not match" },
        { "a flipped exponent bit, no checksum", 1, flipBit (30), Checksum::none, "its edits can reach" },
        { "1e30 in every sample", 1, everySample (1.0e30f), Checksum::ofTheAudioWritten, "its edits can reach" },
        { "a NaN", 1, oneSample (nan), Checksum::ofTheAudioWritten, "a sample is not a finite number" },
        { "an infinity", 1, oneSample (-inf), Checksum::ofTheAudioWritten, "a sample is not a finite number" },
        { "a wrong checksum", 1, {}, Checksum::wrong, "its checksum does not match" },
        { "a checksum that is no number", 1, {}, Checksum::notANumber, "its checksum does not match" },
        { "an older state without checksums", 1, {}, Checksum::none, nullptr },
        { "a clip with a flipped exponent bit", 5, flipBit (30), Checksum::ofTheAudioBeforeTheDamage,
          "1 clips refused (first edit 0: its checksum does not match)" },
        { "a clip holding a NaN, no checksum", 5, oneSample (nan), Checksum::none,
          "1 clips refused (first edit 0: a sample is not a finite number)" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        restoreState (p, baseline);
        auto document = stateDocument (baseline);
        // A copy for each case, because the damage changes it in place.
        auto audio = c.lane == 1 ? clapEdit : bassPiece;
        // Worked out before the damage. Which checksum is finally stated depends on the two
        // conditions below.
        auto checksum = QuorvelStateText::audioChecksum (audio);
        if (c.damage)
            c.damage (audio);
        if (c.checksum == Checksum::ofTheAudioWritten)
            checksum = QuorvelStateText::audioChecksum (audio);
        if (c.checksum == Checksum::wrong)
            checksum ^= 1u;
        // "0x12345g" has the right eight characters but is not all hex digits. It must be refused
        // as a mismatch and not treated as if no checksum were stated.
        const auto checksumText = c.checksum == Checksum::notANumber ? juce::String ("0x12345g")
                                                                     : QuorvelStateText::checksumText (checksum);

        auto* tune = laneElement (*document, c.lane);
        juce::XmlElement* block = nullptr;
        if (c.lane == 1)
        {
            block = addEditedAudio (*tune, audio);
        }
        else
        {
            auto* log = tune->createNewChildElement ("EDIT_LOG");
            block = log->createNewChildElement ("OP");
            block->setAttribute ("t", EditOpType::mixPiece);
            // The clip is mixed in over 0 to 1, so a clip taken by mistake would change what the
            // lane plays.
            block->setAttribute ("a", 0.0);
            block->setAttribute ("b", 1.0);
            block->setAttribute ("clipFrames", audio.getNumSamples());
            block->setAttribute ("clipChannels", audio.getNumChannels());
            block->setAttribute ("clip", QuorvelStateText::encodeAudio (audio));
        }
        // The attribute is left out altogether for a state without checksums. Edited audio and
        // clips name it differently.
        if (c.checksum != Checksum::none)
            block->setAttribute (c.lane == 1 ? "dataCrc" : "clipCrc", checksumText);

        // Cleared before the damaged block is restored, so that the lines read below belong to
        // this case and not to the baseline or an earlier one.
        clearLog();
        restoreState (p, stateBlock (*document));
        // The bass loop's edits are replayed on its render, so the lane is judged once that has
        // settled.
        ASSERT_TRUE (waitForLoopRenders (p, 20000));
        const auto logged = logLines().joinIntoString ("\n");
        EXPECT_EQ (inconsistency (p), "");
        {
            const juce::ScopedLock lock (p.getLaneLock());
            const auto& l = p.lanes[(size_t) c.lane];
            ASSERT_NE (l.current, nullptr);
            if (c.logged != nullptr)
            {
                // Compares pointers: after a refusal the lane plays the unedited buffer itself,
                // not a repaired or silenced copy of the damaged audio.
                EXPECT_EQ (l.current, l.unedited) << "the lane does not play its own sample";
                EXPECT_TRUE (logged.contains (c.logged)) << logged;
            }
            else
            {
                ASSERT_EQ (l.current->getNumSamples(), audio.getNumSamples());
                EXPECT_EQ (std::memcmp (l.current->getReadPointer (0), audio.getReadPointer (0),
                                        sizeof (float) * (size_t) audio.getNumSamples()),
                           0)
                    << "the edited audio was not taken";
                // Audio without a checksum is taken quietly, as long as its samples pass the other
                // checks.
                EXPECT_FALSE (logged.contains ("refused")) << logged;
            }
        }
        // Listens through the whole playback path, with 0.1 percent to spare for rounding. It runs
        // after the block above has released the lane lock.
        EXPECT_LE (lanePeak (c.lane), ownPeak[c.lane] * 1.001f);
    }
}
