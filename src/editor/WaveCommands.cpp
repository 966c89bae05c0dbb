#include "editor/PluginEditor.h"

#include "editor/EditorClock.h"

// The selected strip's edit commands, shared by the hidden edit buttons, the
// wave menu, the keys and the gestures, and the per-row trim history.
//
// Trims are the editor's own history; waveform edits are the processor's. Both
// are stamped from the processor's one edit counter, so UNDO and REDO step the
// newer of the two. Every change of audio is a processor call on the selected
// row's lane, after which the strip reloads its view.

namespace
{
constexpr size_t trimUndoLimit = 32;

juce::uint32 counterNow()
{
    return (juce::uint32) (juce::int64) QuorvelEditorClock::nowMs();
}

void pushCapped (std::vector<QuorvelAudioProcessorEditor::TrimRange>& history,
                 const QuorvelAudioProcessorEditor::TrimRange& entry)
{
    history.push_back (entry);
    if (history.size() > trimUndoLimit)
        history.erase (history.begin());
}
} // namespace

int64_t QuorvelAudioProcessorEditor::nextEditNumber()
{
    return processorRef.editSequence.fetch_add (1) + 1;
}

void QuorvelAudioProcessorEditor::pushTrimUndo (int r)
{
    // A view without frames holds no trim of the lane's audio: nothing to restore.
    if (activeView.frames <= 0)
        return;
    pushCapped (trimUndo[(size_t) juce::jlimit (0, 8, r)],
                { activeView.trimStart, activeView.trimEnd, nextEditNumber() });
}

void QuorvelAudioProcessorEditor::performWaveEdit (int type)
{
    using Edit = QuorvelAudioProcessor::WaveEditType;
    if (activeView.frames < 2)
        return;
    // Cut and delete silence audio: they need a real selection, never the whole loop.
    if ((type == Edit::cut || type == Edit::remove) && ! selectionValid())
        return;
    const int lane = uiToEngineLane (selectedRow);
    const double lo = selectionStart < 0.0 ? 0.0 : std::min (selectionStart, selectionEnd);
    const double hi = selectionEnd < 0.0 ? 1.0 : std::max (selectionStart, selectionEnd);
    if (type != Edit::split && type != Edit::paste && hi - lo < 0.001)
        return;

    bool done = false;
    if (type == Edit::split)
    {
        const double x = selectionStart < 0.0 ? 0.5 : selectionStart;
        done = processorRef.editWaveform (lane, type, (float) x, (float) x, (float) waveCursor);
    }
    else
    {
        done = processorRef.editWaveform (lane, type, (float) lo, (float) hi, (float) waveCursor);
    }
    if (! done)
        return;
    reloadActiveView();

    if (type == Edit::copy)
    {
        toastText = "COPIADO";
        toastUntilMs = counterNow() + 900;
        repaint();
        return;
    }

    trimRedo[(size_t) selectedRow].clear();
    if (type == Edit::paste || type == Edit::duplicate)
    {
        const double anchor = type == Edit::paste ? waveCursor : hi;
        const double end = std::min (1.0, anchor + processorRef.getEditClipboardFraction (lane));
        if (end - anchor > 0.001)
        {
            selectionStart = anchor;
            selectionEnd = end;
            waveCursor = end;
            toastText.clear();
            toastUntilMs = 0;
            toastGainTotal = 0.0f;
        }
        else
        {
            selectionStart = selectionEnd = -1.0;
        }
    }
    else
    {
        selectionStart = selectionEnd = -1.0;
    }
    updateTrimButtons();
    repaint();
}

void QuorvelAudioProcessorEditor::commitTrim (float start, float end)
{
    if (activeView.frames <= 0 || ! (end - start >= 0.001f))
        return;
    const int lane = uiToEngineLane (selectedRow);
    pushTrimUndo (selectedRow);
    trimRedo[(size_t) selectedRow].clear();
    processorRef.clearWaveformRedo (lane);
    processorRef.setChannelTrim (lane, start, end);
    reloadActiveView();
    selectionStart = selectionEnd = -1.0;
    updateTrimButtons();
    repaint();
}

void QuorvelAudioProcessorEditor::cropToBar (int n)
{
    if (activeView.frames <= 0)
        return;
    const int known = knownBarsOfRow (selectedRow);
    if (known < 0)
        return; // never read: a crop to the wrong bar would be worse than none
    const int bars = known >= 2 ? known : 1;
    if (n <= 0 || bars < 2)
    {
        commitTrim (0.0f, 1.0f);
        return;
    }
    const int m = std::min (n, bars);
    commitTrim ((float) (m - 1) / (float) bars, (float) m / (float) bars);
}

void QuorvelAudioProcessorEditor::stepHistory (int row, bool redo)
{
    const int r = juce::jlimit (0, 8, row);
    if (r != selectedRow)
        selectVisualChannel (r);
    const int lane = uiToEngineLane (r);
    auto& src = redo ? trimRedo[(size_t) r] : trimUndo[(size_t) r];
    auto& dst = redo ? trimUndo[(size_t) r] : trimRedo[(size_t) r];
    const int64_t e = processorRef.getEditSeq (lane, redo);
    const int64_t t = src.empty() ? 0 : src.back().seq;
    if (e == 0 && t == 0)
        return;

    if (e < t)
    {
        const auto popped = src.back();
        src.pop_back();
        if (activeView.frames > 0)
            pushCapped (dst, { activeView.trimStart, activeView.trimEnd, nextEditNumber() });
        processorRef.setChannelTrim (lane, popped.start, popped.end);
    }
    else
    {
        processorRef.undoWaveform (lane, redo);
        if (processorRef.consumeSampleSwap (lane))
        {
            trimUndo[(size_t) r].clear();
            trimRedo[(size_t) r].clear();
            refreshSampleNames();
        }
    }
    reloadActiveView();
    selectionStart = selectionEnd = -1.0;
    updateTrimButtons();
    repaint();
}

void QuorvelAudioProcessorEditor::changeSelectionGain (float dB)
{
    if (activeView.frames < 2 || ! selectionValid())
        return;
    const int lane = uiToEngineLane (selectedRow);
    const auto lo = (float) std::min (selectionStart, selectionEnd), hi = (float) std::max (selectionStart, selectionEnd);
    if (! processorRef.editRegionGain (lane, lo, hi, dB))
        return;
    trimRedo[(size_t) selectedRow].clear();
    reloadActiveView();

    const auto now = counterNow();
    if ((int32_t) (toastUntilMs - now) <= 0)
        toastGainTotal = 0.0f;
    toastGainTotal += dB;
    const juce::String amount = dB < -40.0f ? juce::String ("MUDO")
                                            : (toastGainTotal > 0.0f ? "+" : "") + juce::String (toastGainTotal, 1) + " dB";
    toastText = amount + "  (selecao)";
    toastUntilMs = now + 1400;
    repaint();
}

void QuorvelAudioProcessorEditor::nudgeLane (int n)
{
    if (n == 0 || activeView.frames <= 0)
        return;
    const int known = knownBarsOfRow (selectedRow);
    if (known < 0)
        return; // the step size depends on the bar count, never read yet
    const int sixteenths = known > 0 ? 16 * (known >= 2 ? known : 1) : 16;
    const int lane = uiToEngineLane (selectedRow);
    processorRef.slipBegin (lane);
    processorRef.slipSet (lane, (float) n / (float) sixteenths);
    reloadActiveView();
    repaint();
}
