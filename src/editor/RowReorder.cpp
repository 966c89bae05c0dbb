#include "editor/PluginEditor.h"

// Drags across the nine rows: a row's category button dragged onto another row
// moves the row there (the processor keeps the order, so it is saved with the
// state); audio dragged from the selected strip onto another row copies the
// whole sample over that row's, or mixes the selected piece into it.

void QuorvelAudioProcessorEditor::RowMoveListener::mouseDrag (const juce::MouseEvent& e)
{
    editor.rowMoveDrag (row, e, false);
}

void QuorvelAudioProcessorEditor::RowMoveListener::mouseUp (const juce::MouseEvent& e)
{
    if (editor.rowDragSource >= 0)
        editor.rowMoveDrag (row, e, true);
}

int QuorvelAudioProcessorEditor::rowAtPoint (juce::Point<float> p) const
{
    const EditorCanvas canvas (getWidth(), getHeight());
    const float x = (p.x - canvas.originX) / canvas.scale, y = (p.y - canvas.originY) / canvas.scale;
    if (x < 12.0f || x >= 1520.0f)
        return -1;
    for (int i = 0; i < rowCount; ++i)
        if (y >= 145.0f + 56.0f * (float) i && y < 201.0f + 56.0f * (float) i)
            return i;
    return -1;
}

void QuorvelAudioProcessorEditor::rowMoveDrag (int r, const juce::MouseEvent& e, bool release)
{
    const auto p = e.getEventRelativeTo (this).getPosition();
    if (rowDragSource < 0)
    {
        if (release || e.getDistanceFromDragStart() < 8)
            return;
        rowDragSource = r;
    }
    rowDragTarget = rowAtPoint (p.toFloat());
    rowDragPosition = p;
    // A row move is never also a click of the button it started on: keeping the
    // button up means its release does not open the category menu.
    row (rowDragSource).categoryButton.setState (juce::Button::buttonNormal);
    if (! release)
    {
        repaint();
        return;
    }

    const int source = rowDragSource, target = rowDragTarget;
    rowDragSource = rowDragTarget = -1;
    if (target < 0 || target == source || source < 0 || source >= rowCount)
    {
        repaint();
        return;
    }
    moveRow (source, target);
}

void QuorvelAudioProcessorEditor::moveRow (int from, int to)
{
    if (from == to || from < 0 || from >= rowCount || to < 0 || to >= rowCount)
        return;
    std::vector<int> order (rowOrder.begin(), rowOrder.end());
    const int lane = order[(size_t) from];
    order.erase (order.begin() + from);
    order.insert (order.begin() + to, lane);
    std::array<int, 9> next {};
    std::copy (order.begin(), order.end(), next.begin());
    processorRef.setRowOrder (next);
    applyRowOrder();
    selectVisualChannel (to);
    repaint();
}

void QuorvelAudioProcessorEditor::handleChannelDrag (int sourceRow, juce::Point<float> p, bool drop)
{
    const int target = rowAtPoint (p);
    channelDragRow = drop ? -1 : sourceRow;
    channelDragTarget = (drop || target == sourceRow) ? -1 : target;
    channelDragPointer = p;
    if (drop && target >= 0 && target != sourceRow && sourceRow >= 0 && sourceRow < rowCount)
    {
        const int src = rowOrder[(size_t) sourceRow], dst = rowOrder[(size_t) target];
        const bool done = channelDragMix
                              ? processorRef.mixChannelPiece (src, dst, (float) channelDragRange[0],
                                                              (float) channelDragRange[1])
                              : processorRef.copyChannelSample (src, dst);
        if (done)
        {
            trimUndo[(size_t) target].clear();
            trimRedo[(size_t) target].clear();
            refreshSampleNames();
            selectVisualChannel (target);
            refreshTuneControls();
        }
    }
    if (drop)
        channelDragMix = false;
    repaint();
}
