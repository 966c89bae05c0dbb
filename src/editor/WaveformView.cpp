/*
 * Maps between pixels and loop fractions for the selected strip, and keeps the cached state that
 * mapping depends on. The pixel methods build an EditorCanvas from the current component size on
 * each call, so no scale is stored between them; waveZoom and waveCentre are the shared view
 * state, which the wheel handler updates and also files per row. Sample facts come from the
 * processor through attempts that may fail, and a failed attempt leaves the last known values in
 * use. The grid methods build on one another: pixels per beat choose the lines per beat, which
 * give the divisions the magnet snaps to.
 */
#include "editor/PluginEditor.h"

#include "editor/EditorClock.h"

// The selected strip's view: pointer to loop fraction and back, the handle
// under the pointer, wheel zoom and pan, grid density and the magnet. The
// arithmetic is in WaveformGeometry; these methods feed it the editor's state.

namespace geo = QuorvelWaveGeometry;

// When the processor can't answer at once, the count cached by the last successful call is
// returned. A lane without a sample counts as 0 bars, and a negative count is raised to 0.
int QuorvelAudioProcessorEditor::knownBarsOfRow (int r) const
{
    const int lane = uiToEngineLane (r);
    QuorvelAudioProcessor::ChannelSampleInfo info;
    if (processorRef.tryGetChannelSampleInfo (lane, info))
        laneBars[(size_t) lane] = info.hasSample ? std::max (0, info.bars) : 0;
    return laneBars[(size_t) lane];
}

double QuorvelAudioProcessorEditor::waveformFractionAt (juce::Point<int> p) const
{
    const EditorCanvas canvas (getWidth(), getHeight());
    return geo::fractionAtX ((double) p.x - canvas.originX, canvas.scale, waveZoom, waveCentre);
}

// The canvas origin is not added to the result, whereas waveformFractionAt subtracts it from its
// input. Code that goes from window pixels to a fraction and back must account for that offset.
double QuorvelAudioProcessorEditor::waveXForFraction (double f) const
{
    return geo::xForFraction (f, EditorCanvas (getWidth(), getHeight()).scale, waveZoom, waveCentre);
}

juce::Rectangle<float> QuorvelAudioProcessorEditor::waveRectDesign() const
{
    return { (float) geo::stripX, (float) geo::stripTop (juce::jlimit (0, 8, selectedRow)), (float) geo::stripWidth,
             (float) geo::stripHeight };
}

QuorvelAudioProcessorEditor::WaveHitZone QuorvelAudioProcessorEditor::waveHitTest (juce::Point<float> p) const
{
    const EditorCanvas canvas (getWidth(), getHeight());
    geo::HitInput in;
    in.scale = canvas.scale;
    in.zoom = waveZoom;
    in.centre = waveCentre;
    in.row = selectedRow;
    in.frames = activeView.frames;
    in.trimStart = activeView.trimStart;
    in.trimEnd = activeView.trimEnd;
    in.fadeIn = fadeInKnob.getValue();
    in.fadeOut = fadeOutKnob.getValue();
    // Must run before shownRepeat is read on the next line, since it refreshes that field. If the
    // lane lock is busy, the hit test uses the value from the last successful read.
    readStripFacts();
    in.repeat = activeView.frames > 0 && shownRepeat;
    return geo::hitTest (in, p.x - canvas.originX, p.y - canvas.originY);
}

double QuorvelAudioProcessorEditor::gridPxPerBeat (int r) const
{
    // The live zoom belongs to the selected row alone; other rows are measured at zoom 1.
    const double z = r == selectedRow ? waveZoom : 1.0;
    return geo::pixelsPerBeat (EditorCanvas (getWidth(), getHeight()).scale, z, gridBarsOfRow (r));
}

int QuorvelAudioProcessorEditor::gridPerBeatFor (int r) const
{
    return geo::gridPerBeat (gridBox.getSelectedId(), gridPxPerBeat (r));
}

int QuorvelAudioProcessorEditor::gridDivisionsFor (int r) const
{
    // Four beats to a bar: 4 lines per beat over 2 bars give 4 * 2 * 4 = 32 divisions of the loop.
    return gridPerBeatFor (r) * gridBarsOfRow (r) * 4;
}

double QuorvelAudioProcessorEditor::snapMagnet (double f, double* line) const
{
    // The output is set to -1 first, so it has a defined value before the snap result replaces it.
    // Callers that don't need the line may pass null.
    if (line != nullptr)
        *line = -1.0;
    const int r = juce::jlimit (0, 8, selectedRow);
    // The width of the whole loop in pixels at the current zoom, not just the part in view, so the
    // snap can relate a fraction to a distance on screen.
    const double loopPixels = EditorCanvas (getWidth(), getHeight()).scale * geo::stripWidth
                              * geo::effectiveZoom (waveZoom);
    const auto snap = geo::snapToGrid (f, gridDivisionsFor (r), loopPixels, snapButton.getToggleState());
    if (line != nullptr)
        *line = snap.line;
    return snap.value;
}

double QuorvelAudioProcessorEditor::snapFraction (double f)
{
    // Unlike snapMagnet, this stores the line in magnetLine, so calling it changes the editor's
    // state.
    return snapMagnet (f, &magnetLine);
}

void QuorvelAudioProcessorEditor::updateTrimButtons()
{
    waveEditButtons[2].setEnabled (true);
    waveEditButtons[3].setEnabled (true);
}

bool QuorvelAudioProcessorEditor::selectionValid() const noexcept
{
    // The ends may come in either order: 0.5 to 0.2 is valid, while 0.2 to 0.2005 is shorter than
    // the 0.001 minimum. A negative end makes the selection invalid.
    return selectionStart >= 0.0 && selectionEnd >= 0.0 && std::abs (selectionEnd - selectionStart) >= 0.001;
}

void QuorvelAudioProcessorEditor::reloadActiveView()
{
    const int lane = uiToEngineLane (selectedRow);
    QuorvelAudioProcessor::SampleView view;
    if (! processorRef.tryGetSampleView (lane, view))
        return;
    // Copied here because the view may be moved into the row cache below. An empty view replaces
    // activeView but leaves the row's cached view as it was.
    activeView = view;
    if (view.frames > 0)
        rowViews[(size_t) juce::jlimit (0, 8, selectedRow)] = std::move (view);
}

bool QuorvelAudioProcessorEditor::toastShowing() const noexcept
{
    // Compared as a signed difference, so the counter's wrap after 49.7 days
    // neither shows an old toast nor hides a new one.
    const auto now = (juce::uint32) (juce::int64) QuorvelEditorClock::nowMs();
    // For example, with an end time of 5 just after the wrap and a present time of 4294967290 just
    // before it, the difference is 11, so the toast still shows.
    return toastText.isNotEmpty() && (int32_t) (toastUntilMs - now) > 0;
}

void QuorvelAudioProcessorEditor::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    const EditorCanvas canvas (getWidth(), getHeight());
    const float s = canvas.scale;
    const auto pos = e.getEventRelativeTo (this).position;
    const double px = pos.x - canvas.originX, py = pos.y - canvas.originY;
    int hit = -1;
    // Right and bottom edges are excluded, so a pointer on the shared edge of two areas can't
    // count for both.
    if (px >= geo::stripX * s && px < (geo::stripX + geo::stripWidth) * s)
        for (int i = 0; i < rowCount && hit < 0; ++i)
            if (py >= geo::stripTop (i) * s && py < (geo::stripTop (i) + geo::stripHeight) * s)
                hit = i;
    const bool hasAudio = hit == selectedRow ? activeView.frames > 0 : (hit >= 0 && getRowView (hit).frames > 0);
    if (hit < 0 || ! hasAudio)
    {
        // The base class passes the wheel on to the parent component, so scrolling still works
        // over empty strips.
        Component::mouseWheelMove (e, wheel);
        return;
    }
    // Selection comes first because the step below starts from waveZoom and waveCentre, the
    // selected row's view. The frame count is then tested again, as activeView may have changed
    // with the selection.
    if (hit != selectedRow)
        selectVisualChannel (hit);
    if (activeView.frames <= 0)
        return;

    // Pointer position across the strip, from 0 at the left edge towards 1 at the right; a quarter
    // of the way along gives 0.25. The lower bound on the width prevents division by zero.
    const double u = (px - geo::stripX * s) / std::max (geo::stripWidth * s, 1.0);
    const auto step = geo::wheelStep (waveZoom, waveCentre, u, wheel.deltaX, wheel.deltaY, e.mods.isShiftDown(),
                                      wheel.isReversed);
    waveZoom = step.zoom;
    waveCentre = step.centre;
    if (step.zoomed)
    {
        // Set without notification, so the slider's listeners don't respond to a zoom that is
        // already applied.
        zoomSlider.setValue (waveZoom, juce::dontSendNotification);
        zoomLabel.setText ("ZOOM " + juce::String (waveZoom, 2) + "x", juce::dontSendNotification);
    }
    rowZoom[(size_t) hit] = waveZoom;
    rowCentre[(size_t) hit] = waveCentre;
    repaint();
}

void QuorvelAudioProcessorEditor::readStripFacts() const
{
    // Only tries the lock, so painting or a mouse move never waits for its holder. Both facts are
    // read under the same lock and therefore belong together; on failure both keep their former
    // values.
    const juce::ScopedTryLock lock (processorRef.getLaneLock());
    if (! lock.isLocked())
        return;
    const int lane = uiToEngineLane (selectedRow);
    shownRepeat = processorRef.getChannelRepeat (lane);
    shownCuts = processorRef.getWaveformCuts (lane);
}
