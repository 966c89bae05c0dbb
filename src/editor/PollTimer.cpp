/*
 * Brings the window up to date with the processor by polling. Within a tick the row order, size
 * and controls come first, then the levels that drive the glows and characters, and repaints after
 * that. pollGlow() and animate() fill rowGlow and rowActive, which repaintRows() then uses to
 * choose how much of a row to redraw, so they have to run before it. Peaks are cleared as they are
 * read, so one reader collects them and passes the values on. Sample views and header details that
 * cannot be read in a tick leave the cached ones in place.
 */
#include "editor/PluginEditor.h"

#include "editor/EditorClock.h"
#include "editor/widgets/OnScreen.h"
#include "effects/DspCommon.h"

// The 30 Hz poll. The processor never pushes anything to the window: each tick
// compares the processor's counters with what the window handled last, copies
// values the user is not touching back into the controls (quietly, so nothing
// echoes back), eases the glows and meters, writes the ANIM diagnostic line and
// asks for repaints of exactly the regions that may have changed. A tick never
// waits: the views and the generate history are read with try-locks.

namespace
{
/** Meter reads: a non-finite value (a misbehaving lane) counts as silence. */
float readMeter (const std::atomic<float>& a) noexcept
{
    return QuorvelFx::finiteOr (a.load (std::memory_order_relaxed), 0.0f);
}

// Reads and clears in one atomic exchange, so a peak stored between two ticks is either returned
// now or left for the next call. A second call in the same tick would normally get zero, so
// callers keep the returned value.
float takePeak (std::atomic<float>& a) noexcept
{
    return QuorvelFx::finiteOr (a.exchange (0.0f, std::memory_order_relaxed), 0.0f);
}

// Child components are not counted: a press on a control's own child, such as a slider's text box,
// does not make it held.
bool held (const juce::Component& c)
{
    return c.isMouseButtonDown (false);
}

float meterLevel (float value) noexcept
{
    if (value <= 0.0f)
        return 0.0f;
    return juce::jlimit (0.0f, 1.0f, (std::max (20.0f * std::log10 (value), -80.0f) + 40.0f) / 40.0f);
}
} // namespace

// Takes design coordinates, not pixels. The canvas is built from the current window size on each
// call, so callers can keep fixed rectangles at whatever size the window has.
void QuorvelAudioProcessorEditor::repaintContained (juce::Rectangle<float> design)
{
    repaint (EditorCanvas (getWidth(), getHeight()).contain (design));
}

void QuorvelAudioProcessorEditor::repaintPad2 (juce::Rectangle<float> design)
{
    repaint (EditorCanvas (getWidth(), getHeight()).pad2 (design));
}

void QuorvelAudioProcessorEditor::timerCallback()
{
    ++polls;
    auto& p = processorRef;

    // During a row drag or strip gesture the new order is only postponed: rowOrderSeen is updated
    // in applyRowOrder(), so the counters keep differing and the first tick after the gesture
    // picks it up.
    if (p.rowOrderCounter.load() != rowOrderSeen && rowDragSource < 0 && ! stripGestureRunning())
        applyRowOrder();
    flushDragSend(); // the latest step of a slide or region move, once per tick

    if (getWidth() != laidOutSize.x || getHeight() != laidOutSize.y)
    {
        resized();
        repaint();
    }

    updateSyncButton();

    const int libraryCount = p.libraryChangeCount.load();
    const int jobs = p.pendingLibraryJobs.load();
    // The job count matters here only as busy or idle. Going from 3 jobs to 2 does not refresh the
    // list by itself; a changed library count, or the step to or from zero jobs, does.
    if (libraryCount != libraryChangeSeen || (jobs > 0) != libraryIndexingSeen)
    {
        // The values stored are the ones read before the refresh, so a change that arrives while
        // refreshLibrary() runs still differs on the next tick and triggers another pass.
        libraryChangeSeen = libraryCount;
        libraryIndexingSeen = jobs > 0;
        refreshLibrary();
        const juce::String prefix = jobs > 0 ? "INDEXING " + juce::String (jobs) + " PACKS... " : juce::String();
        statusLabel.setText (prefix + juce::String (p.getLibraryFileCount()) + " IN LIBRARY", juce::dontSendNotification);
    }

    fadeInKnob.repaint();
    fadeOutKnob.repaint();

    pollKnobsAndToggles();

    if (refreshCountdown > 0)
    {
        --refreshCountdown;
        // Refreshes on multiples of 8 while counting down, including the final zero. A countdown
        // started at 20 refreshes at 16, 8 and 0, which spreads retries over time for names and
        // views that were not ready at first.
        if (refreshCountdown % 8 == 0)
        {
            refreshSampleNames();
            refreshTuneControls();
            QuorvelAudioProcessor::SampleView view;
            if (p.tryGetSampleView (uiToEngineLane (selectedRow), view) && view.frames > 0)
            {
                fadeInKnob.setValue (view.fadeIn, juce::dontSendNotification);
                fadeOutKnob.setValue (view.fadeOut, juce::dontSendNotification);
            }
        }
    }

    if (! held (masterDial))
    {
        const float position = gainToKnobPosition (p.masterGain.load());
        // The dial holds a knob position, so the gain is converted before comparing. The small
        // tolerance keeps rounding in the dial from causing a fresh set on each tick.
        if (std::abs (masterDial.getValue() - position) > 0.004)
            masterDial.setValue (position, juce::dontSendNotification);
    }

    eqPanel.refresh();
    transientPanel.refresh();
    pumpPanel.refresh();
    fxPanel.refresh();
    fxStrip.refresh();
    styleModeButtons();

    // The control works in percent: a stored swing of 0.25 is shown as 25. Differences of up to
    // half a percent are left alone.
    const float swing = 100.0f * QuorvelFx::finiteOr (p.swing.load(), 0.0f);
    if (! held (swingSlider) && std::abs (swingSlider.getValue() - swing) > 0.5)
        swingSlider.setValue (swing, juce::dontSendNotification);

    const int generation = p.generationCounter.load();
    if (generation != generationSeen)
    {
        generationSeen = generation;
        refreshSampleNames();
        refreshTuneControls();
    }

    for (int r = 0; r < rowCount; ++r)
    {
        const int lane = uiToEngineLane (r);
        auto& c = row (r);
        if (c.holdToggle.getToggleState() != p.isChannelLocked (lane))
            c.holdToggle.setToggleState (p.isChannelLocked (lane), juce::dontSendNotification);
        const bool muted = p.isChannelMuted (lane), solo = p.isChannelSolo (lane);
        if (c.muteToggle.getToggleState() != muted)
            c.muteToggle.setToggleState (muted, juce::dontSendNotification);
        if (c.soloToggle.getToggleState() != solo)
            c.soloToggle.setToggleState (solo, juce::dontSendNotification);
    }

    pollGenerateHistory();

    for (int r = 0; r < rowCount; ++r)
    {
        auto& c = row (r);
        c.loopButton.setButtonText ("LOOP");
        // styleModeButtons() reads these captions as its state and has already run in this tick,
        // so a caption changed here gets its colours on the next one.
        c.seqButton.setButtonText (p.isChannelSequencerEnabled (uiToEngineLane (r)) ? "SEQ ON" : "SEQ OFF");
    }

    // Wrapping at a full turn keeps the phase small enough for steady float steps. One turn takes
    // about 48 ticks, or 1.6 seconds at 30 Hz.
    glowPhase = std::fmod (glowPhase + 0.13f, juce::MathConstants<float>::twoPi);
    pollGlow();

    // While the window is not showing, rowActive keeps its last values and the lane peaks stay
    // uncollected; the first visible tick then takes the highest one gathered meanwhile.
    if (quorvelShowing (*this))
        animate();

    pollMasterMeter();
    repaintRows();

    QuorvelAudioProcessor::SampleView view;
    if (p.tryGetSampleView (uiToEngineLane (selectedRow), view) && view.frames > 0)
    {
        // Copy first, then move: after the move the local view no longer holds anything to rely
        // on. The frames test above keeps an empty read from replacing the last good waveform.
        activeView = view;
        rowViews[(size_t) selectedRow] = std::move (view);
    }

    const auto bpmText = juce::String (p.hostBpm.load(), 2) + " BPM";
    if (bpmLabel.getText() != bpmText)
        bpmLabel.setText (bpmText, juce::dontSendNotification);
    const juce::String transportText = p.hostPlaying.load() ? "HOST PLAYING" : "HOST STOPPED";
    if (transportLabel.getText() != transportText)
        transportLabel.setText (transportText, juce::dontSendNotification);

    pollHeader();
}

void QuorvelAudioProcessorEditor::pollKnobsAndToggles()
{
    for (int r = 0; r < rowCount; ++r)
    {
        const int lane = uiToEngineLane (r);
        auto& c = row (r);
        if (! held (c.volumeKnob))
        {
            const float position = gainToKnobPosition (QuorvelFx::finiteOr (processorRef.getSampleVolume (lane), 0.0f));
            if (std::abs (c.volumeKnob.getValue() - position) > 0.004)
                c.volumeKnob.setValue (position, juce::dontSendNotification);
        }
        if (! held (c.panKnob))
        {
            const float pan = QuorvelFx::finiteOr (processorRef.getChannelPan (lane), 0.0f);
            if (std::abs (c.panKnob.getValue() - pan) > 0.01)
                c.panKnob.setValue (pan, juce::dontSendNotification);
        }
    }
}

void QuorvelAudioProcessorEditor::pollGenerateHistory()
{
    // The counts mirror the stacks without the lane lock, so a worker holding it
    // for a long generate never holds the buttons back.
    const bool canUndo = processorRef.getGenerateUndoCount() > 0;
    const bool canRedo = processorRef.getGenerateRedoCount() > 0;
    generateUndoButton.setEnabled (canUndo);
    generateUndoButton.setAlpha (canUndo ? 1.0f : 0.38f);
    generateRedoButton.setEnabled (canRedo);
    generateRedoButton.setAlpha (canRedo ? 1.0f : 0.38f);
}

// Smooths twice: the level rises quickly (0.68 of the gap) and falls slowly (0.22), then the glow
// follows five times that level, capped at 1. If a silent lane jumps to 0.2, the eased level
// becomes 0.136, the glow's target 0.68 and the glow about 0.29 after one tick.
void QuorvelAudioProcessorEditor::pollGlow()
{
    for (int r = 0; r < rowCount; ++r)
    {
        const float level = readMeter (processorRef.laneLevels[(size_t) uiToEngineLane (r)]);
        auto& eased = rowLevel[(size_t) r];
        eased += (level - eased) * (level > eased ? 0.68f : 0.22f);
        auto& glow = rowGlow[(size_t) r];
        glow += (juce::jlimit (0.0f, 1.0f, 5.0f * eased) - glow) * 0.42f;
    }
}

void QuorvelAudioProcessorEditor::animate()
{
    auto& p = processorRef;
    const double now = QuorvelEditorClock::nowMs();
    // The step is held between 5 and 100 ms, so a long gap, such as the window being hidden,
    // advances the animation by 0.1 s at most instead of making it leap. The first run has no
    // earlier time and assumes 33 ms.
    const double dt = lastAnimMs > 0.0 ? juce::jlimit (0.005, 0.1, (now - lastAnimMs) * 0.001) : 0.033;
    lastAnimMs = now;
    lastAnimDt = dt;

    const bool playing = p.hostPlaying.load() || p.grooveRunning.load();
    std::array<QuorvelRubberHose::ChannelAnimationAnalysis, 9> analyses;
    for (int r = 0; r < rowCount; ++r)
    {
        const auto lane = (size_t) uiToEngineLane (r);
        auto& a = analyses[(size_t) r];
        // Collected once here; writeAnimLine() gets the same array, because reading the peak again
        // would find it already cleared.
        a.peak = takePeak (p.lanePeakSinceRead[lane]);
        a.rms = readMeter (p.laneAnalysis[0][lane]);
        a.low = readMeter (p.laneAnalysis[1][lane]);
        a.mid = readMeter (p.laneAnalysis[2][lane]);
        a.high = readMeter (p.laneAnalysis[3][lane]);
        a.active = a.peak > 0.012f || a.rms > 0.004f;
        a.silenced = p.isChannelMuted ((int) lane) || ! p.isChannelPlaybackEnabled ((int) lane);
        a.playing = playing;
    }
    const float beat = std::isfinite (p.beatPhase.load()) ? p.beatPhase.load() : -1.0f;
    characterEngine.update ((float) dt, analyses, beat);

    // Sampled before the update so that the tick in which the mascot comes to rest still repaints;
    // otherwise its last moving pose would stay on screen.
    const bool wasBusy = ! generatorMascot.atRest();
    const bool wasHit = generatorMascot.sinceHit < 0.5f;
    generatorMascot.update ((float) dt);
    if (wasBusy || wasHit || ! generatorMascot.atRest() || generatorMascot.sinceHit < 0.5f)
    {
        repaintContained ({ 1534, 145, 216, 210 });
        repaintContained ({ 6, 650, 212, 240 });
    }
    for (auto area : { juce::Rectangle<float> (0, 0, 266, 148), juce::Rectangle<float> (1520, 500, 232, 398),
                       juce::Rectangle<float> (1534, 146, 216, 206), juce::Rectangle<float> (8, 686, 208, 150),
                       juce::Rectangle<float> (1534, 356, 216, 150) })
        repaintContained (area);

    // Copied after the engine update, so both the log line and repaintRows() see this tick's
    // activity.
    for (int r = 0; r < rowCount; ++r)
        rowActive[(size_t) r] = characterEngine.characters[(size_t) r].active;

    // Fires on every animCheckTicks-th run of animate(): with a value of 30 the counter goes from
    // 0 to 29 and the 30th run writes. Ticks in which the window is not showing do not count.
    if (animLogCounter++ >= animCheckTicks - 1)
    {
        animLogCounter = 0;
        writeAnimLine (analyses, playing);
    }
}

void QuorvelAudioProcessorEditor::writeAnimLine (
    const std::array<QuorvelRubberHose::ChannelAnimationAnalysis, 9>& analyses, bool playing)
{
    AnimSummary now;
    now.valid = true;
    now.playing = playing;
    for (size_t r = 0; r < 9; ++r)
    {
        now.silenced[r] = analyses[r].silenced;
        now.state[r] = characterEngine.characters[r].state;
        now.active[r] = rowActive[r];
    }

    // The log rotates at a fixed size: a line is written when something a reader
    // needs changed, and a line whose only news is the characters' motion at most
    // once a minute.
    const double nowMs = QuorvelEditorClock::nowMs();
    // Comparison is with the last line written, not the last check. Motion held back by the quiet
    // time is therefore still reported later if the state still differs by then, while a change
    // that has reverted leaves no line.
    const bool first = ! lastAnimWritten.valid;
    const bool news = now.playing != lastAnimWritten.playing || now.silenced != lastAnimWritten.silenced;
    const bool motion = now.state != lastAnimWritten.state || now.active != lastAnimWritten.active;
    if (! (first || news || (motion && nowMs - lastAnimWrittenMs >= animQuietMs)))
        return;
    lastAnimWritten = now;
    // Any written line restarts the quiet time, including one caused by a transport or mute
    // change.
    lastAnimWrittenMs = nowMs;

    const float beat = std::isfinite (processorRef.beatPhase.load()) ? processorRef.beatPhase.load() : -1.0f;
    juce::String line ("ANIM playing=");
    line << (playing ? 1 : 0) << " beat=" << juce::String (beat, 2);
    for (size_t r = 0; r < 9; ++r)
        line << " | " << (int) r << ":st" << now.state[r] << " pk" << juce::String (analyses[r].peak, 2) << " rms"
             << juce::String (analyses[r].rms, 3) << " a" << (now.active[r] ? 1 : 0) << " mute"
             << (now.silenced[r] ? 1 : 0);
    processorRef.appendLog (line);
}

// Turns the two channels into a falling bar, a slower peak marker, a clip light and the highest
// peak in dB. It also runs while the window is hidden, so the peaks keep being collected and the
// meters do not freeze at old values.
void QuorvelAudioProcessorEditor::pollMasterMeter()
{
    auto& p = processorRef;
    const float rms[2] = { readMeter (p.masterRmsLeft), readMeter (p.masterRmsRight) };
    const float peaks[2] = { takePeak (p.masterPeakLeft), takePeak (p.masterPeakRight) };
    float loudestDb = -100.0f;
    for (size_t ch = 0; ch < 2; ++ch)
    {
        const float level = meterLevel (rms[ch]);
        const float peakLevel = meterLevel (peaks[ch]);
        // Rises at once but falls by at most 0.06 per tick: from 0.80 with a level of 0.50 it goes
        // to 0.74. The max stops it dropping below the current level, and masterMeter then eases
        // towards the result.
        masterFall[ch] = masterFall[ch] > level ? std::max (masterFall[ch] - 0.06f, level) : level;
        masterMeter[ch] += (masterFall[ch] - masterMeter[ch]) * 0.35f;
        // Same scheme with a slower fall: a marker at full scale needs about 84 ticks, or 2.8
        // seconds at 30 Hz, to reach zero in silence.
        masterHold[ch] = masterHold[ch] > peakLevel ? std::max (masterHold[ch] - 0.012f, peakLevel) : peakLevel;
        const float db = peaks[ch] > 0.0f ? std::max (20.0f * std::log10 (peaks[ch]), -100.0f) : -100.0f;
        loudestDb = std::max (loudestDb, db);
    }
    if (peaks[0] >= 1.0f || peaks[1] >= 1.0f)
        clipHold = 45;
    else if (clipHold > 0)
        --clipHold;
    // Only ever raised here; a quieter passage leaves the highest reading standing.
    if (loudestDb >= masterPeakDb)
        masterPeakDb = loudestDb;

    for (int k = 0; k < rowCount; ++k)
        repaintPad2 ({ 292.0f, 178.0f + 56.0f * (float) k, 64.0f, 22.0f });
    repaintPad2 ({ 1586, 376, 162, 130 });
}

// Picks the cheapest repaint that covers a row. Glowing, selected or active rows are redrawn
// across their width; the others get just the middle band while the host plays and nothing when it
// is stopped. Rows are 56 design units apart, so row 3 starts its wide region at 142 + 168 = 310.
void QuorvelAudioProcessorEditor::repaintRows()
{
    const bool playing = processorRef.hostPlaying.load();
    const EditorCanvas canvas (getWidth(), getHeight());
    for (int r = 0; r < rowCount; ++r)
    {
        const float top = 56.0f * (float) r;
        if (rowGlow[(size_t) r] > 0.001f || r == selectedRow || rowActive[(size_t) r])
            repaint (canvas.pad2 ({ 8.0f, 142.0f + top, 1516.0f, 62.0f }));
        else if (playing)
            repaint (canvas.map ({ 360.0f, 147.0f + top, 828.0f, 52.0f }));
    }
}

void QuorvelAudioProcessorEditor::pollHeader()
{
    const int lane = uiToEngineLane (selectedRow);
    QuorvelAudioProcessor::ChannelSampleInfo info;
    // On a failed read the previous info stays in use, and headerInfoLane records which lane it
    // came from.
    if (processorRef.tryGetChannelSampleInfo (lane, info))
    {
        headerInfo = info;
        headerInfoLane = lane;
    }
    const double bpm = processorRef.hostBpm.load();
    // The header is redrawn only when this joined text changes. Numbers enter it rounded, so a
    // tempo drift below 0.01 BPM causes no repaint. A value newly drawn in the header has to be
    // added here, or its changes alone will not show.
    juce::StringArray parts { juce::String (selectedRow), activeView.name, juce::String (activeView.frames),
                              juce::String (activeView.trimStart, 3), juce::String (activeView.trimEnd, 3),
                              juce::String (headerInfo.bars), juce::String (headerInfo.fileBpm, 2),
                              juce::String (headerInfo.seconds, 2), headerInfo.isLoop ? "1" : "0",
                              juce::String (bpm, 2), processorRef.getChannelDetectedKeyText (lane) };
    const auto signature = parts.joinIntoString ("|");
    if (signature == headerSignature)
        return;
    headerSignature = signature;
    const EditorCanvas canvas (getWidth(), getHeight());
    const float s = canvas.scale;
    // The margins make up for truncation to whole pixels. At scale 1.5 and origin 0 the area spans
    // 408 to 1392, and the repaint covers 406 to 1396.
    repaint ((int) (canvas.originX + 272.0f * s) - 2, (int) (canvas.originY + 10.0f * s) - 2, (int) (656.0f * s) + 6,
             (int) (40.0f * s) + 6);
}
