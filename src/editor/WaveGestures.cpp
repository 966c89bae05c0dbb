/*
 * Turns mouse input into edits of the selected row's lane. A press settles on one gesture and
 * records it in shared state: dragZone for handles, channelDragRow for a drag to another row, or
 * selecting with its sub-flags for selections and slides. Later drag events read that state to
 * carry on, and the release finishes the gesture and resets flags. Trim changes reach the
 * processor during the drag itself, while slides and region moves are parked in pendingDragSend
 * until flushDragSend delivers them.
 */
#include "editor/PluginEditor.h"

// Moving audio shows the move cursor: the dragging hand of this JUCE version on
// X11 is decoded from a GIF by a loader that reads outside its table.

// The window's own mouse handlers: picking a row, clearing peak readouts,
// linking rows, and on the selected strip dragging the fade dots, trim edges
// and repeat bar, drawing, moving and re-using a selection, sliding the audio,
// splitting, and starting a channel drag onto another row.
//
// A strip gesture notes the row-order counter at its press. When the order
// changes meanwhile (another thread, a restored state) the gesture's lane is no
// longer its row's: it sends nothing more and drops nothing, and the new order
// is applied once it is released.

namespace geo = QuorvelWaveGeometry;

namespace
{
// Half-open, so a point on the border of two rows belongs to one of them: design y 201 fails row
// 0's 145..201 and passes row 1's 201..257.
bool inRange (double v, double lo, double hi) noexcept
{
    return v >= lo && v < hi;
}
} // namespace

// Grabs and slides set selecting as well, so their own flags need no test here. When a selection
// drag turns into a channel drag, selecting is cleared and channelDragRow set in the same step, so
// the gesture still counts as running.
bool QuorvelAudioProcessorEditor::stripGestureRunning() const noexcept
{
    return selecting || dragZone != 0 || channelDragRow >= 0;
}

// Means something only after a press has stored gestureOrderSeen, which is why the drag and
// release handlers ask stripGestureRunning first.
bool QuorvelAudioProcessorEditor::gestureLaneMoved() const noexcept
{
    return processorRef.rowOrderCounter.load() != gestureOrderSeen;
}

// Delivers the newest parked offset, if one is due. Offsets are counted from the press and not
// from the previous send, so several drag events may overwrite one another between two calls
// without losing any distance.
void QuorvelAudioProcessorEditor::flushDragSend()
{
    if (! pendingDragSend.due)
        return;
    // Cleared before the order check, so an offset meant for a lane that has moved is dropped and
    // not retried on a later call.
    pendingDragSend.due = false;
    if (gestureLaneMoved())
        return;
    const int lane = uiToEngineLane (selectedRow);
    if (pendingDragSend.region)
        processorRef.regionMoveSet (lane, pendingDragSend.lo, pendingDragSend.hi, pendingDragSend.offset);
    else
        processorRef.slipSet (lane, pendingDragSend.offset);
    reloadActiveView();
    repaint();
}

void QuorvelAudioProcessorEditor::mouseMove (const juce::MouseEvent& e)
{
    const EditorCanvas canvas (getWidth(), getHeight());
    const float s = canvas.scale;
    const auto p = e.getEventRelativeTo (this).position;
    const double px = p.x - canvas.originX, py = p.y - canvas.originY;
    const double top = geo::stripTop (juce::jlimit (0, 8, selectedRow));
    const auto zone = waveHitTest (p);
    auto cursor = juce::MouseCursor::NormalCursor;
    // The comparison leans on the numbering of the zone constants: a new zone placed between these
    // two would get the horizontal cursor as well.
    if (zone >= geo::fadeInDot && zone <= geo::trimEndEdge)
        cursor = juce::MouseCursor::LeftRightResizeCursor;
    else if (zone == geo::repeatBar)
        cursor = juce::MouseCursor::UpDownLeftRightResizeCursor;
    else if (zone == geo::none && activeView.frames > 0)
    {
        const bool inStrip = inRange (px, geo::stripX * s, (geo::stripX + geo::stripWidth) * s)
                             && inRange (py, top * s, (top + geo::stripHeight) * s);
        const double f = waveformFractionAt (e.getEventRelativeTo (this).getPosition());
        const bool overSelection = ! e.mods.isShiftDown() && selectionValid()
                                   && f >= std::min (selectionStart, selectionEnd)
                                   && f <= std::max (selectionStart, selectionEnd) && py > top * s
                                   && py < (top + geo::stripHeight) * s;
        // Shift and moveMode cancel each other, as in mouseDown: exactly one of them must be on
        // for a press in the strip to slide the audio.
        if (overSelection || (e.mods.isShiftDown() != moveMode && inStrip))
            cursor = juce::MouseCursor::UpDownLeftRightResizeCursor;
    }
    setMouseCursor (cursor);
}

// The checks run from the most specific target to the broadest: peak readouts, row picking and
// linking, strip handles, then the strip's own surface. The first that claims the press returns,
// so their order decides what overlapping areas do.
void QuorvelAudioProcessorEditor::mouseDown (const juce::MouseEvent& event)
{
    const auto e = event.getEventRelativeTo (this);
    const EditorCanvas canvas (getWidth(), getHeight());
    const float s = canvas.scale;
    const auto p = e.position;
    const double px = p.x - canvas.originX, py = p.y - canvas.originY;
    const juce::Point<float> design ((float) (px / s), (float) (py / s));

    for (int i = 0; i < rowCount; ++i)
    {
        // Rows lie 56 design units apart, so row 2's readout starts at y 292. The margin is added
        // after scaling and therefore stays 2 pixels at every window size.
        const auto pill = (juce::Rectangle<float> (294.0f, 180.0f + 56.0f * (float) i, 60.0f, 18.0f) * s).expanded (2.0f);
        if (! pill.contains ((float) px, (float) py))
            continue;
        const int lane = rowOrder[(size_t) i];
        // A negative entry in rowOrder stands for no single lane: a press on that row's readout
        // clears the peaks of all lanes and the held master peak.
        if (lane < 0)
        {
            for (auto& peak : processorRef.lanePeaks)
                peak.store (0.0f);
            processorRef.masterPeakHold.store (0.0f);
        }
        else if (lane < rowCount)
        {
            processorRef.lanePeaks[(size_t) lane].store (0.0f);
        }
        repaint();
        return;
    }
    if (juce::Rectangle<float> (1704.0f, 463.0f, 40.0f, 27.0f).contains (design))
    {
        processorRef.masterPeakHold.store (0.0f);
        masterPeakDb = -100.0f;
        repaint();
        return;
    }

    for (int i = 0; i < rowCount; ++i)
    {
        if (! inRange (design.x, 12.0, 1520.0) || ! inRange (design.y, 145.0 + 56.0 * i, 201.0 + 56.0 * i))
            continue;
        const bool onStrip = inRange (design.x, geo::stripX, geo::stripX + geo::stripWidth)
                             && inRange (design.y, geo::stripTop (i), geo::stripTop (i) + geo::stripHeight);
        // Linking works only off the strip and on a row that isn't selected. On the strip the same
        // modifier goes on to select the row and arm a channel drag.
        if (e.mods.isCommandDown() && ! onStrip && i != selectedRow)
        {
            linkedRows[(size_t) i] = ! linkedRows[(size_t) i];
            repaint();
            return;
        }
        // The row is switched before the lane, fraction and zone are read below, so one press can
        // both select a row and start a gesture on its strip.
        if (i != selectedRow)
            selectVisualChannel (i);
        if (! onStrip && waveHitTest (p) == geo::none)
            return;
        // The menu takes the right button only: a Ctrl-press on the strip arms a channel drag.
        if (e.mods.isPopupMenu())
        {
            showWaveMenu (e);
            return;
        }
        break;
    }

    const int lane = uiToEngineLane (selectedRow);
    const double f = waveformFractionAt (e.getPosition());
    const auto zone = waveHitTest (p);
    if (zone != geo::none)
    {
        grabKeyboardFocus();
        gestureOrderSeen = processorRef.rowOrderCounter.load();
        dragZone = zone;
        pressFraction = f;
        trimAtPress = { activeView.trimStart, activeView.trimEnd };
        // The undo entry is pushed once, at the press, because the drag then sets the trim many
        // times without touching the history. Both redo histories are cleared, the editor's and
        // the processor's, since stepHistory chooses between them. Fade dots leave both alone.
        if (zone == geo::trimStartEdge || zone == geo::trimEndEdge || zone == geo::repeatBar)
        {
            pushTrimUndo (selectedRow);
            trimRedo[(size_t) selectedRow].clear();
            processorRef.clearWaveformRedo (lane);
        }
        repaint();
        return;
    }

    const double top = geo::stripTop (juce::jlimit (0, 8, selectedRow));
    const bool onSelectedStrip = inRange (design.x, geo::stripX, geo::stripX + geo::stripWidth)
                                 && inRange (design.y, top, top + geo::stripHeight);
    if (! onSelectedStrip || activeView.frames <= 0)
        return;
    grabKeyboardFocus();
    gestureOrderSeen = processorRef.rowOrderCounter.load();

    const bool shift = e.mods.isShiftDown(), alt = e.mods.isAltDown();
    if (e.mods.isCommandDown() && ! shift && ! alt)
    {
        channelDragMix = false;
        channelDragRow = selectedRow;
        channelDragTarget = -1;
        channelDragPointer = p;
        selecting = false;
        repaint();
        return;
    }
    // The split point travels through selectionStart, which performWaveEdit reads for a split, so
    // it must be set before the call. The selecting flag isn't raised, so this press starts no
    // selection or slide.
    if (alt)
    {
        const double q = snapFraction (f);
        waveCursor = selectionStart = selectionEnd = q;
        performWaveEdit (QuorvelAudioProcessor::WaveEditType::split);
        return;
    }

    // The top 32% of the strip arms a slide, even over an existing selection. The selection can be
    // grabbed only below that band.
    const bool upper = design.y < top + 0.32 * geo::stripHeight;
    const double lo = std::min (selectionStart, selectionEnd), hi = std::max (selectionStart, selectionEnd);
    if (! shift && ! upper && selectionValid() && f >= lo && f <= hi)
    {
        // Nothing moves yet: stripMouseDrag waits for more than 4 pixels of travel. The bounds are
        // kept as they were at the press because every later offset is applied to them.
        selecting = selectionGrabbed = true;
        selectionMoving = slipArmed = slipping = false;
        selectionAtPress = { lo, hi };
        pressPoint = p;
        pressFraction = f;
        return;
    }

    selecting = true;
    const double q = snapFraction (f);
    selectionStart = selectionEnd = waveCursor = q;
    // With moveMode off, a plain drag selects and a Shift drag slides; with it on, the two swap.
    // In the upper band both slide.
    slipArmed = (shift != moveMode) || upper;
    slipping = false;
    pressPoint = p;
    pressFraction = f;
    repaint();
}

void QuorvelAudioProcessorEditor::mouseDrag (const juce::MouseEvent& event)
{
    const auto e = event.getEventRelativeTo (this);
    if (stripGestureRunning() && gestureLaneMoved())
        return;
    const EditorCanvas canvas (getWidth(), getHeight());
    const float s = canvas.scale;
    const auto p = e.position;
    const double py = p.y - canvas.originY;
    const double f = waveformFractionAt (e.getPosition());

    if (channelDragRow >= 0)
    {
        handleChannelDrag (channelDragRow, p, false);
        return;
    }
    const double rowTop = EditorCanvas::rowTop (juce::jlimit (0, 8, selectedRow));
    // A selection being drawn becomes a channel drag once the pointer leaves the row far enough.
    // At scale 1 with a row top of 200, that is above 188 or below 266. Slides and grabbed
    // selections are left out, so vertical drift doesn't end them here.
    if (selecting && ! slipping && ! selectionMoving && ! slipArmed && ! selectionGrabbed && activeView.frames > 0
        && (py < (rowTop - 12.0) * s || py > (rowTop + 66.0) * s))
    {
        selecting = selectionGrabbed = channelDragMix = false;
        channelDragRow = selectedRow;
        setMouseCursor (juce::MouseCursor::UpDownLeftRightResizeCursor);
        handleChannelDrag (channelDragRow, p, false);
        return;
    }
    stripMouseDrag (e, f);
}

void QuorvelAudioProcessorEditor::stripMouseDrag (const juce::MouseEvent& e, double f)
{
    const int lane = uiToEngineLane (selectedRow);
    const auto p = e.position;
    if (dragZone != 0)
    {
        const double ts = activeView.trimStart, te = activeView.trimEnd;
        // The floor keeps the fade divisions below from dividing by zero on an empty trim.
        const double len = std::max (te - ts, 0.001);
        double line = -1.0, start = trimAtPress[0], end = trimAtPress[1];
        switch (dragZone)
        {
            case geo::fadeInDot:
                // Fades are fractions of the trimmed length: with a trim of 0.2..0.8, a pointer at
                // 0.35 gives 0.15 / 0.6 = 0.25. The 0.49 limit on both sides keeps the two fades
                // from meeting.
                fadeInKnob.setValue (juce::jlimit (0.0, 0.49, (f - ts) / len), juce::sendNotificationAsync);
                break;
            case geo::fadeOutDot:
                fadeOutKnob.setValue (juce::jlimit (0.0, 0.49, (te - f) / len), juce::sendNotificationAsync);
                break;
            case geo::trimStartEdge:
                // The other edge stays where it was at the press: a view missed
                // while the lane lock was busy never moves it.
                start = std::max (0.0, std::min (snapMagnet (f, &line), end - 0.01));
                break;
            case geo::trimEndEdge:
                end = std::min (1.0, std::max (snapMagnet (f, &line), start + 0.01));
                break;
            case geo::repeatBar:
            {
                // The width comes from the press and never changes while dragging. A trim of
                // 0.25..0.5 pulled right by 0.6 would start at 0.85, so it is held at 0.75..1.0.
                const double w = trimAtPress[1] - trimAtPress[0];
                start = snapMagnet (trimAtPress[0] + f - pressFraction, &line);
                start = start < 0.0 ? 0.0 : std::min (start, 1.0 - w);
                end = start + w;
                break;
            }
            default:
                break;
        }
        if (dragZone == geo::trimStartEdge || dragZone == geo::trimEndEdge || dragZone == geo::repeatBar)
        {
            magnetLine = line;
            processorRef.setChannelTrim (lane, (float) start, (float) end);
            reloadActiveView();
        }
        repaint();
        return;
    }
    if (! selecting)
        return;

    if (selectionGrabbed)
    {
        if (! selectionMoving)
        {
            if (p.getDistanceFrom (pressPoint) <= 4.0f)
                return;
            const auto moved = p - pressPoint;
            // The direction is judged once, when the pointer first passes 4 pixels. A move of (3,
            // 5) takes the selected range towards another row, while (5, 3) moves it within this
            // one.
            if (std::abs (moved.y) > std::abs (moved.x))
            {
                selectionGrabbed = selecting = false;
                channelDragMix = true;
                channelDragRange = selectionAtPress;
                channelDragRow = selectedRow;
                channelDragPointer = p;
                setMouseCursor (juce::MouseCursor::UpDownLeftRightResizeCursor);
                handleChannelDrag (channelDragRow, p, false);
                return;
            }
            selectionMoving = true;
            // Runs once per move, ahead of the first parked offset, so the processor gets its
            // begin call before any regionMoveSet of this gesture.
            processorRef.regionMoveBegin (lane);
            setMouseCursor (juce::MouseCursor::UpDownLeftRightResizeCursor);
        }
        const double lo = selectionAtPress[0], hi = selectionAtPress[1];
        double d = f - pressFraction;
        magnetLine = -1.0;
        if (snapButton.getToggleState())
        {
            double lineA = -1.0, lineB = -1.0;
            const double a = snapMagnet (lo + d, &lineA), b = snapMagnet (hi + d, &lineB);
            // Both edges look for a magnet line and the closer catch wins, the start edge on a
            // tie. If the start is 0.01 from its line and the end 0.005 from its own, the end
            // decides and d becomes b - hi.
            const bool useA = lineA >= 0.0 && (lineB < 0.0 || std::abs (a - (lo + d)) <= std::abs (b - (hi + d)));
            if (useA)
            {
                d = a - lo;
                magnetLine = lineA;
            }
            else if (lineB >= 0.0)
            {
                d = b - hi;
                magnetLine = lineB;
            }
        }
        // Limited after snapping, so a catch can't push the range outside the loop: for 0.2..0.5,
        // d stays within -0.2..0.5.
        d = juce::jlimit (-lo, 1.0 - hi, d);
        pendingDragSend = { true, true, (float) lo, (float) hi, (float) d };
        selectionStart = lo + d;
        selectionEnd = hi + d;
        repaint();
        return;
    }

    if (slipArmed)
    {
        if (! slipping)
        {
            if (p.getDistanceFrom (pressPoint) <= 4.0f)
                return;
            slipping = true;
            selectionStart = selectionEnd = -1.0;
            slipAtPress = processorRef.getChannelSlip (lane);
            processorRef.slipBegin (lane);
            setMouseCursor (juce::MouseCursor::UpDownLeftRightResizeCursor);
        }
        double d = f - pressFraction;
        magnetLine = -1.0;
        const double x = slipAtPress + d;
        double line = -1.0;
        // The total slide can be negative, so its size is snapped and the sign put back. With 0.1
        // at the press and d = -0.34, x is -0.24; a catch at 0.25 makes it -0.25, and d becomes
        // -0.35.
        const double q = snapMagnet (std::abs (x), &line);
        if (line >= 0.0)
            d = std::copysign (q, x) - slipAtPress;
        pendingDragSend = { true, false, 0.0f, 0.0f, (float) d };
        return;
    }

    // The end may lie before the start when dragging left, so readers of the selection must order
    // the two with min and max.
    selectionEnd = snapFraction (f);
    repaint();
}

void QuorvelAudioProcessorEditor::mouseUp (const juce::MouseEvent& event)
{
    const auto e = event.getEventRelativeTo (this);
    if (magnetLine >= 0.0)
    {
        magnetLine = -1.0;
        repaint();
    }
    if (stripGestureRunning() && gestureLaneMoved())
    {
        pendingDragSend.due = false;
        selecting = selectionGrabbed = selectionMoving = slipArmed = slipping = channelDragMix = false;
        channelDragRow = channelDragTarget = -1;
        dragZone = 0;
        setMouseCursor (juce::MouseCursor::NormalCursor);
        repaint();
        return;
    }
    if (channelDragRow >= 0)
    {
        setMouseCursor (juce::MouseCursor::NormalCursor);
        handleChannelDrag (channelDragRow, e.position, true);
        selecting = selectionGrabbed = selectionMoving = slipArmed = slipping = false;
        return;
    }
    if (dragZone != 0)
    {
        dragZone = 0;
        updateTrimButtons();
        repaint();
        return;
    }
    if (! selecting)
        return;
    // The last drag offset may still be parked. It has to go out before the gesture ends, or the
    // audio would stop short of where the pointer let go.
    flushDragSend();
    if (selectionGrabbed || selectionMoving)
    {
        selectionGrabbed = selectionMoving = selecting = false;
        setMouseCursor (juce::MouseCursor::NormalCursor);
        updateTrimButtons();
    }
    else if (slipping)
    {
        slipArmed = slipping = selecting = false;
        setMouseCursor (juce::MouseCursor::NormalCursor);
        updateTrimButtons();
    }
    else
    {
        slipArmed = false;
        selectionEnd = snapFraction (waveformFractionAt (e.getPosition()));
        selecting = false;
    }
    repaint();
}

void QuorvelAudioProcessorEditor::mouseDoubleClick (const juce::MouseEvent& event)
{
    const auto e = event.getEventRelativeTo (this);
    const EditorCanvas canvas (getWidth(), getHeight());
    const double x = (e.position.x - canvas.originX) / canvas.scale, y = (e.position.y - canvas.originY) / canvas.scale;
    const double top = geo::stripTop (juce::jlimit (0, 8, selectedRow));
    const bool onStrip = inRange (x, geo::stripX, geo::stripX + geo::stripWidth) && inRange (y, top, top + geo::stripHeight);
    // Requires two frames, as performWaveEdit does. Handles and presses with the popup or command
    // modifier go to the base class instead of splitting.
    if (activeView.frames < 2 || ! onStrip || waveHitTest (e.position) != geo::none || e.mods.isPopupMenu()
        || e.mods.isCommandDown())
    {
        Component::mouseDoubleClick (event);
        return;
    }
    // The presses of a double click also pass through mouseDown and may have begun a selection or
    // armed a slide, so those flags are dropped before the split.
    slipArmed = slipping = selecting = false;
    const double q = snapFraction (waveformFractionAt (e.getPosition()));
    waveCursor = selectionStart = selectionEnd = q;
    performWaveEdit (QuorvelAudioProcessor::WaveEditType::split);
}
