// The poll timer: knobs that follow the processor, the generate history
// buttons (and their keys, which post nothing with empty stacks), the animation
// time step, the ANIM log line and bad meter values.

#include "support/EditorRig.h"

#include "common/GenerationRequests.h"
#include "support/GenerationFixtures.h"
#include "support/ProcessorHarness.h"

#include <regex>

using namespace lumbrant::test;

namespace
{
// Returns the ANIM lines logged since the last clearLog, oldest first if the log is in order. The
// carriage return that the splitting removed is put back because animShape requires it at the end.
std::vector<std::string> animLines()
{
    std::vector<std::string> lines;
    for (const auto& line : logLines())
        if (line.contains ("ANIM playing="))
            lines.push_back (line.toStdString() + "\r"); // logLines splits at CR LF
    return lines;
}

// Matches a whole line: time, transport flag, a beat with two decimals that may be negative, then
// exactly nine row groups such as " | 4:st5 pk0.00 rms0.000 a1 mute1". It accepts row digits in
// any order, so tests that care which row is meant search for its number themselves.
const std::regex animShape (R"(^\d{1,2}:\d\d:\d\d  ANIM playing=[01] beat=-?\d+\.\d\d( \| [0-8]:st[0-6] pk\d+\.\d\d rms\d+\.\d{3} a[01] mute[01]){9}\r$)");
} // namespace

TEST (PollTimer, VolumeKnobsFollowTheProcessorUnlessHeld)
{
    EditorRig rig;
    auto& e = rig.editor();
    // Rows and engine lanes are numbered separately: the processor is addressed by lane and the
    // window by row, so the row is translated first.
    const int lane = e.uiToEngineLane (2);
    rig.processor.setSampleVolume (lane, 0.5f);
    rig.tick();
    EXPECT_NEAR (e.row (2).volumeKnob.getValue(), 0.572, 0.001);

    // A gain of 0.0009 is about -61 dB, and the dial must show it as fully down, exactly 0.
    rig.processor.masterGain = 0.0009f;
    rig.tick();
    EXPECT_EQ (e.masterDial.getValue(), 0.0);
    // The synchronous notification runs the dial's callback inside setValue, so the gain can be
    // read on the next line without a message loop. The curve is not linear: half way gives 0.304,
    // the top end 3.981, which is about +12 dB.
    e.masterDial.setValue (0.5, juce::sendNotificationSync); // what a double-click sets
    EXPECT_NEAR (rig.processor.masterGain.load(), 0.304f, 0.0005f);
    e.masterDial.setValue (1.0, juce::sendNotificationSync);
    EXPECT_NEAR (rig.processor.masterGain.load(), 3.981f, 0.001f);
}

TEST (PollTimer, GenerateHistoryButtonsWaitForNothing)
{
    EditorRig rig;
    auto& e = rig.editor();
    rig.tick();
    EXPECT_FALSE (e.generateUndoButton.isEnabled());
    EXPECT_NEAR (e.generateUndoButton.getAlpha(), 0.38f, 0.005f);
    {
        // The push needs the lane lock held by the caller. The inner scope releases it before the
        // tick that shows the new history.
        const juce::ScopedLock lock (rig.processor.getLaneLock());
        rig.processor.pushGenerateUndoUnderLock();
    }
    rig.tick();
    EXPECT_TRUE (e.generateUndoButton.isEnabled());
    EXPECT_NEAR (e.generateUndoButton.getAlpha(), 1.0f, 0.005f);
    EXPECT_FALSE (e.generateRedoButton.isEnabled());

    // A worker holding the lane lock does not hold the buttons back: they follow
    // the history as soon as it changes.
    ASSERT_TRUE (lumbrant::generation::requestAndWait (rig.processor, -3, false, 10000)) << "a generate undo";
    {
        const LaneLockHolder busy (rig.processor);
        // The one pushed step has just been undone, so undo is empty and redo holds it. A poll
        // that gave up while the lock was taken would still show undo enabled here.
        e.pollGenerateHistory();
        EXPECT_FALSE (e.generateUndoButton.isEnabled());
        EXPECT_TRUE (e.generateRedoButton.isEnabled());
        EXPECT_NEAR (e.generateRedoButton.getAlpha(), 1.0f, 0.005f);
    }
}

TEST (PollTimer, GenerateHistoryKeysAndButtonsPostNothingWithEmptyStacks)
{
    // The keys are not gated by the buttons' state: with nothing to step to, no
    // route posts a request that would fade the free lanes out.
    EditorRig rig;
    auto& e = rig.editor();
    const auto shiftCtrl = juce::ModifierKeys::ctrlModifier | juce::ModifierKeys::shiftModifier;
    // The key must be reported as handled even though there is nothing to undo.
    EXPECT_TRUE (e.keyPressed (juce::KeyPress ('z', shiftCtrl, 0), &e));
    EXPECT_TRUE (e.keyPressed (juce::KeyPress ('y', shiftCtrl, 0), &e));
    // Calling onClick directly bypasses the disabled state, so the handler itself has to refuse
    // the empty stack.
    e.generateUndoButton.onClick();
    e.generateRedoButton.onClick();
    EXPECT_EQ (rig.processor.generateRequestCounter.load(), 0u);
    EXPECT_EQ (rig.processor.generateLaneMask.load(), 0u);
}

TEST (PollTimer, TheAnimationStepIsClamped)
{
    EditorRig rig;
    auto& e = rig.editor();
    rig.tick();
    // A tick is 33.33 ms, which the tolerance would reject, so the first step is a fixed 0.033 s
    // and not a measured one.
    EXPECT_NEAR (e.getLastAnimDt(), 0.033, 1e-9) << "the first step";
    // The clock is moved by hand and the callback run directly, so the gap is exactly 1000 ms.
    // That 1.0 s is cut to 0.1, and the 1 ms gap below is raised from 0.001 to 0.005.
    QuorvelEditorClock::advance (1000.0);
    e.timerCallback();
    EXPECT_NEAR (e.getLastAnimDt(), 0.1, 1e-9) << "a stall";
    QuorvelEditorClock::advance (1.0);
    e.timerCallback();
    EXPECT_NEAR (e.getLastAnimDt(), 0.005, 1e-9) << "two ticks 1 ms apart";
    for (int i = 0; i < 100; ++i)
        rig.tick();
    EXPECT_GE (e.getGlowPhase(), 0.0f);
    EXPECT_LT (e.getGlowPhase(), juce::MathConstants<float>::twoPi) << "the phase wraps";
}

TEST (PollTimer, AnimLinesComeEveryFiveSecondsWhenSomethingChanged)
{
    // The log is emptied first because the counts below include every ANIM line found in it.
    clearLog();
    EditorRig rig;
    auto& e = rig.editor();
    rig.tick (165); // 5.5 s
    auto lines = animLines();
    ASSERT_EQ (lines.size(), 1u);
    EXPECT_TRUE (std::regex_match (lines[0], animShape)) << lines[0];
    EXPECT_NE (lines[0].find ("playing=0 beat=-1.00"), std::string::npos) << lines[0];
    for (int r = 0; r < 9; ++r)
        EXPECT_NE (lines[0].find (" | " + std::to_string (r) + ":st0 pk0.00 rms0.000 a1 mute0"), std::string::npos)
            << "stopped: every character idles, and idling is active; " << lines[0];

    // Another 5 s brings the clock to 10.5 s, past the second check, which must stay silent
    // because the rows are as they were.
    rig.tick (150);
    EXPECT_EQ (animLines().size(), 1u) << "nothing changed";

    rig.processor.setChannelMuted (e.uiToEngineLane (4), true);
    rig.tick (150);
    lines = animLines();
    ASSERT_EQ (lines.size(), 2u);
    EXPECT_NE (lines[1].find ("| 4:st5 pk0.00 rms0.000 a1 mute1"), std::string::npos) << lines[1];
    EXPECT_TRUE (std::regex_match (lines[1], animShape)) << lines[1];
}

TEST (PollTimer, TenPlayingMinutesWithChangingStatesWriteAtMostElevenLines)
{
    clearLog();
    EditorRig rig;
    auto& e = rig.editor();
    rig.processor.hostPlaying = true;
    // 120 checks of 150 ticks, 5 s each, make 600 s.
    for (int check = 0; check < 120; ++check)
    {
        // Row 0's lane sounds every other check: its character dances, then gets bored.
        rig.processor.laneAnalysis[0][(size_t) e.uiToEngineLane (0)] = check % 2 == 0 ? 0.1f : 0.0f;
        rig.tick (150);
    }
    const auto lines = animLines();
    // The state differs from check to check, so writing on each change could give up to 120 lines.
    // Ten or eleven means that changes of character state during playback are held to about one
    // line a minute.
    EXPECT_GE (lines.size(), 10u);
    EXPECT_LE (lines.size(), 11u);
    for (const auto& line : lines)
        EXPECT_TRUE (std::regex_match (line, animShape)) << line;

    // A mute is not held back by that limit: one more check, 5 s later, must add its line. The 3
    // here is an engine lane, not a row.
    rig.processor.setChannelMuted (3, true);
    rig.tick (150);
    EXPECT_EQ (animLines().size(), lines.size() + 1) << "a mute shows at the next check";
}

TEST (PollTimer, NotANumberMetersLeaveTheEasedValuesFinite)
{
    EditorRig rig;
    auto& e = rig.editor();
    // An eased value is carried from frame to frame, so a NaN let in once would stay. Several
    // ticks are run to show that none gets in through the lane, master or beat inputs.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (int lane = 0; lane < 9; ++lane)
    {
        rig.processor.laneLevels[(size_t) lane] = nan;
        rig.processor.lanePeakSinceRead[(size_t) lane] = nan;
        rig.processor.laneAnalysis[0][(size_t) lane] = nan;
    }
    rig.processor.masterRmsLeft = nan;
    rig.processor.masterPeakRight = std::numeric_limits<float>::infinity();
    rig.processor.beatPhase = nan;
    rig.tick (5);
    for (int r = 0; r < 9; ++r)
    {
        EXPECT_TRUE (std::isfinite (e.getRowGlow (r))) << r;
        EXPECT_TRUE (std::isfinite (e.getRowLevel (r))) << r;
    }
    EXPECT_TRUE (std::isfinite (e.masterMeter[0]));
    EXPECT_TRUE (std::isfinite (e.masterHold[1]));
}

TEST (PollTimer, AnimLineCarriesEachRowsCharacterWhilePlaying)
{
    clearLog();
    EditorRig rig;
    auto& p = rig.processor;
    auto& e = rig.editor();
    const auto pack = freshFolder ("anim-pack");
    for (auto sound : { GrooveSound::kick, GrooveSound::clap, GrooveSound::hat, GrooveSound::bass })
        writeGrooveLoop (pack.getChildFile (grooveFileName (sound, 128.0, 0)), sound, 128.0);
    ASSERT_TRUE (indexPacks (p, { pack }, 30000));
    primeHostTempo (p, 128.0);
    e.runGenerateAll();
    // The counter read after posting identifies this request. The work finishes elsewhere, so the
    // loop waits up to 3000 x 10 ms = 30 s for it to be served, and the assertion after it catches
    // a timeout.
    const uint32_t request = p.generateRequestCounter.load();
    for (int i = 0; i < 3000 && ! p.generateServed (request); ++i)
        juce::Thread::sleep (10);
    ASSERT_TRUE (p.generateServed (request));
    p.setChannelMuted (e.uiToEngineLane (3), true);

    {
        lumbrant::snapshot::GroovePlayer player (p, 128.0, 44100.0, 512);
        // 160 ticks are about 5.3 s, enough for one five-second check and too short for a second,
        // hence the single line expected below.
        for (int i = 0; i < 160; ++i)
        {
            // Audio is played before the tick, so each poll reads the meters of the frame just
            // rendered.
            player.playFrame();
            rig.tick();
        }
    }
    const auto lines = animLines();
    ASSERT_EQ (lines.size(), 1u);
    const auto& line = lines[0];
    EXPECT_TRUE (std::regex_match (line, animShape)) << line;
    EXPECT_NE (line.find ("ANIM playing=1 "), std::string::npos) << line;
    // Either of two states is accepted for the sounding row, since which one is logged depends on
    // the moment of the check.
    EXPECT_TRUE (line.find ("| 0:st2 ") != std::string::npos || line.find ("| 0:st3 ") != std::string::npos) << line;
    EXPECT_TRUE (std::regex_search (line, std::regex (R"(\| 3:st5 \S+ \S+ a1 mute1)"))) << line;
    int empty = 0;
    // A row without a sample must log st4 and a zero peak. Row 3 was expected as st5 above, so it
    // has to be one of the rows that received a sample.
    for (int r = 0; r < 9; ++r)
        if (p.getLoadedSampleName (e.uiToEngineLane (r)).isEmpty())
        {
            ++empty;
            EXPECT_NE (line.find (" | " + std::to_string (r) + ":st4 pk0.00"), std::string::npos) << r << ": " << line;
        }
    // Without this the loop could pass having checked no row at all; four sounds are offered to
    // nine rows.
    EXPECT_GT (empty, 0) << "the pack fills only some lanes";
}
